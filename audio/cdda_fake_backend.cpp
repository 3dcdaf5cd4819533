/*
 * Gives the base class a fixed two-entry track list at construction and stops its worker before
 * the object goes away.
 */
#include "audio/cdda_fake_backend.h"

cdda_fake_backend_t::cdda_fake_backend_t(system_t* machine) : cdda_backend_t(machine) { load_track_list(); }

cdda_fake_backend_t::~cdda_fake_backend_t() { stop_worker(); }

void cdda_fake_backend_t::load_track_list()
{
    tracks.push_back({.start = 0, .offset = 0, .sector_bytes = sector_size, .path = {}});
    tracks.push_back({.start = lead_out, .offset = 0, .sector_bytes = sector_size, .path = {}});
}
