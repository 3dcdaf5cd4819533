/*
 * Starts one voice for each zone match of a note's key and velocity, and releases them together;
 * voice_count tells which array positions belong to the current note.
 */
#include "audio/soundfont/note.h"

#include "audio/soundfont/controllers.h"

namespace zul::soundfont::internal {

uint32_t note_t::start_voices(const uint8_t* controllers)
{
    voice_count = 0;
    if (!preset)
        return 0;
    zone_match_t matches[max_zone_matches];
    voice_count = find_zones(*reader, matches, max_zone_matches, *preset, controllers[ctl::note_on_key],
                             controllers[ctl::note_on_velocity]);
    uint32_t exclusive_class = 0;
    for (uint32_t i = 0; i < voice_count; ++i) {
        // Voice objects survive from earlier uses of the record, so only a position never used
        // before allocates.
        if (!voices[i])
            voices[i] = std::make_unique<player_instrument_t>();
        if (uint32_t voice_class = voices[i]->start(*reader, *preset, matches[i], controllers))
            exclusive_class = voice_class;
    }
    return exclusive_class;
}

void note_t::release_voices()
{
    for (uint32_t i = 0; i < voice_count; ++i)
        voices[i]->release();
}

} // namespace zul::soundfont::internal
