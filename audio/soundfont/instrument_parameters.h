#pragma once

// A voice's generator values: what its zones set (`zone_values`), what its
// modulators add (`modulator_values`) and what NRPN messages add
// (`nrpn_values`). Every use takes the sum of the three, clamped to the
// generator's range.

#include <cstdint>

#include "audio/soundfont/generator_info.h"
#include "audio/soundfont/modulator_pool.h"
#include "audio/soundfont/records.h"

namespace zul::soundfont::internal {

struct zone_match_t;

struct instrument_parameters_t {
    const prinst_t* preset = nullptr;
    const zone_t* preset_zone = nullptr;
    const prinst_t* instrument = nullptr;
    const zone_t* instrument_zone = nullptr;
    const sample_t* sample = nullptr;
    int16_t key_offset = 0;  // note-on key - 60
    int16_t zone_values[generator_count] = {};
    int16_t modulator_values[generator_count] = {};
    int16_t nrpn_values[generator_count] = {};
    modulator_pool_t modulators;

    // Records the match, sums the zones' generators over the defaults,
    // builds and evaluates the modulators and sets the note's pitch from the
    // key in controller byte 3. Always true.
    bool init(const reader_t& reader, const prinst_t& preset, const zone_match_t& match, const uint8_t* controllers);

    int32_t value(uint8_t generator) const
    {
        const generator_info_t& info = s_generator_info[generator];
        int32_t sum = int32_t(zone_values[generator]) + modulator_values[generator] + nrpn_values[generator];
        return sum < info.minimum ? info.minimum : (sum > info.maximum ? info.maximum : sum);
    }
};

} // namespace zul::soundfont::internal
