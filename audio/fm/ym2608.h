#pragma once

// Yamaha YM2608 (OPNA): six FM channels in stereo (three until 29h bit 7 is
// set), the SSG mixed into one output, the six ADPCM-A rhythm channels at
// the built-in sample layout, and ADPCM-B. Output frames come at input
// clock / 8; the prescaler works as on the YM2203.

#include "audio/fm/adpcm_b.h"
#include "audio/fm/opna_rhythm.h"

#include <cstdint>

namespace vorn {

class ym2608 : public opna_rhythm_chip<ym2608, 0x1F> {
public:
    explicit ym2608(vorn_interface& intf);

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 8; }

    uint8_t read_data();
    uint8_t read_status_hi();
    uint8_t read_data_hi();
    void write_address(uint8_t data);
    void write_data(uint8_t data);
    void write_data_hi(uint8_t data);

private:
    friend opn_family_chip;
    void clock_fm();

    adpcm_b_engine adpcm_b;
};

} // namespace vorn
