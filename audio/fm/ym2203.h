#pragma once

// Yamaha YM2203 (OPN): three FM channels (mono) and the SSG's three
// channels as separate outputs. Output frames come at input clock / 4
// whatever the prescaler (addresses 2Dh-2Fh) selects: each FM sample is
// repeated over 18, 9 or 6 frames and the SSG is resampled 4:1, 2:1 or 1:1.
// The FM sum passes through the chip's 10.3 floating-point DAC format.

#include "audio/fm/opn_family.h"

#include <cstdint>

namespace vorn {

// Output slots: FM, then SSG A, B, C.
class ym2203 : public opn_family_chip<ym2203, false, 1, 3> {
public:
    explicit ym2203(vorn_interface& intf);

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 4; }

    uint8_t read_data();
    void write_address(uint8_t data);
    void write_data(uint8_t data);

    // 10 significant bits, sign included; clamps to 16 bits.
    static int32_t dac_format(int32_t value);

private:
    friend opn_family_chip;
    void clock_fm();
};

} // namespace vorn
