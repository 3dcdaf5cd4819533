#pragma once

// Helpers shared by the OPN-family front ends that carry an SSG.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opn_registers.h"

#include <cstdint>

namespace vorn {

// Output frames per FM sample and the SSG ratio for a prescale of 6, 3 or 2.
struct opn_output_config {
    uint8_t fm_repeat;
    uint8_t ssg_outputs, ssg_sources;
};

inline opn_output_config opn_output_config_for(uint32_t prescale) {
    switch (prescale) {
    case 3: return {9, 2, 1};
    case 2: return {6, 1, 1};
    default: return {18, 4, 1};
    }
}

// The prescaler addresses of the YM2203 and YM2608: 2Dh selects 6, 2Eh 3
// (only from 6), 2Fh 2. Returns the new prescale, or 0 for no change.
inline uint32_t opn_prescale_select(uint32_t address, uint32_t current) {
    switch (address) {
    case 0x2D: return 6;
    case 0x2E: return current == 6 ? 3 : 0;
    case 0x2F: return 2;
    default: return 0;
    }
}

// The ADPCM-A layout of the built-in rhythm samples (YM2608, YMF288).
template <class adpcm_t>
void opn_rhythm_layout(adpcm_t& adpcm) {
    static constexpr uint16_t layout[6][2] = {
        {0x0000, 0x01BF}, {0x01C0, 0x043F}, {0x0440, 0x1B7F}, {0x1B80, 0x1CFF}, {0x1D00, 0x1F7F}, {0x1F80, 0x1FFF},
    };
    for (uint32_t c = 0; c < 6; c++) {
        adpcm.write(0x10 + c, uint8_t(layout[c][0]));
        adpcm.write(0x18 + c, uint8_t(layout[c][0] >> 8));
        adpcm.write(0x20 + c, uint8_t(layout[c][1]));
        adpcm.write(0x28 + c, uint8_t(layout[c][1] >> 8));
    }
}

} // namespace vorn
