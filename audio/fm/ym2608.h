#pragma once

// Yamaha YM2608 (OPNA): six FM channels in stereo (three until 29h bit 7 is
// set), the SSG mixed into one output, the six ADPCM-A rhythm channels at
// the built-in sample layout, and ADPCM-B. Output frames come at input
// clock / 8; the prescaler works as on the YM2203.

#include "audio/fm/adpcm_a.h"
#include "audio/fm/adpcm_b.h"
#include "audio/fm/opn_family.h"

#include <cstdint>

namespace vorn {

// Output slots: left, right, SSG mix.
class ym2608 : public opn_family_chip<ym2608, true, 2, 1> {
public:
    explicit ym2608(vorn_interface& intf);

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 8; }

    uint8_t read_status() { return with_busy_flag(fm.status() & 0x03); }
    uint8_t read_data();
    uint8_t read_status_hi();
    uint8_t read_data_hi();
    void write_address(uint8_t data);
    void write_data(uint8_t data);
    void write_address_hi(uint8_t data) { address = 0x100 | data; }
    void write_data_hi(uint8_t data);

private:
    friend opn_family_chip;
    void clock_fm();

    uint16_t address = 0; // bit 8: bank 1
    uint8_t irq_enable = 0x1F;
    uint8_t flag_control = 0x1C;
    adpcm_a_engine adpcm_a;
    adpcm_b_engine adpcm_b;
};

} // namespace vorn
