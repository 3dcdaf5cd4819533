/*
 * Builds a 17-register file in which all eight bits of each register notify.
 */
#include "video/crtc.h"

m6845_crtc_t::m6845_crtc_t(video_system_t& video, zul::logger_t* logger) : indexed_registers_t(video, 17, "CRTC", logger)
{
    for (indexed_register_t& r : registers)
        r.notify_mask = 0xFF;
}
