#pragma once

#include <cstdint>
#include <vector>

#include "audio/soundfont/controllers.h"

namespace zul::soundfont::internal {

struct note_t;

// One MIDI channel of the player.
struct channel_t {
    // Which parameter number was selected last; never returns to none.
    static constexpr uint8_t no_parameter = 0;
    static constexpr uint8_t nrpn_selected = 99;
    static constexpr uint8_t rpn_selected = 101;

    channel_t() { set_default_controllers(controllers); }

    uint8_t bank_fixed = 0;  // non-zero: presets by program and bank, program changes ignored
    uint8_t program = 0;
    uint16_t bank = 0;
    uint8_t parameter_state = no_parameter;
    uint16_t nrpn_generator = 0;  // generator number assembled from NRPN LSB values
    float gain = 1.0f;
    uint8_t controllers[controller_count];
    std::vector<note_t*> notes;  // oldest first
};

} // namespace zul::soundfont::internal
