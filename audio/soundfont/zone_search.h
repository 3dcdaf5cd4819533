#pragma once

// Which preset and instrument zones answer a key and velocity.

#include <cstdint>

#include "audio/soundfont/records.h"

namespace zul::soundfont {
class reader_t;
}

namespace zul::soundfont::internal {

struct zone_match_t {
    const zone_t* preset_zone = nullptr;
    const prinst_t* instrument = nullptr;
    const zone_t* instrument_zone = nullptr;
    const sample_t* sample = nullptr;
};

inline constexpr uint32_t max_zone_matches = 16;

// Writes up to `capacity` matches in zone order and returns their number. A
// zone that names a sample beyond the sample headers cancels the whole note:
// the result is then 0.
uint32_t find_zones(const reader_t& reader, zone_match_t* matches, uint32_t capacity, const prinst_t& preset,
                    uint32_t key, uint32_t velocity);

} // namespace zul::soundfont::internal
