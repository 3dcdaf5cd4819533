#pragma once

// Yamaha YM2610 (OPNB): the OPNA map with only the FM channels of the
// creator's mask, the SSG mixed into one output (no I/O ports), ADPCM-A and
// ADPCM-B with an address shift of 8, and end-of-sample flags on port 2.
// Output frames come at input clock / 16; there is no prescaler.

#include "audio/fm/adpcm_a.h"
#include "audio/fm/adpcm_b.h"
#include "audio/fm/opn_family.h"

#include <cstdint>

namespace vorn {

// Output slots: left, right, SSG mix.
class ym2610 : public opn_family_chip<ym2610, true, 2, 1> {
public:
    // The YM2610 itself has FM channels 2, 3, 5 and 6 (mask 36h).
    ym2610(vorn_interface& intf, uint8_t channel_mask);

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 16; }

    uint8_t read_data();
    uint8_t read_status_hi() { return eos_status & flag_mask; }
    uint8_t read_data_hi() { return 0; }
    void write_address(uint8_t data) { address = data; }
    void write_data(uint8_t data);
    void write_data_hi(uint8_t data);

private:
    friend opn_family_chip;
    void clock_fm();

    const uint8_t fm_mask;
    uint8_t eos_status = 0; // bits 0-5 ADPCM-A ends, 7 ADPCM-B end, 6 its live copy
    uint8_t flag_mask = 0xBF;
    adpcm_a_engine adpcm_a;
    adpcm_b_engine adpcm_b;
};

} // namespace vorn
