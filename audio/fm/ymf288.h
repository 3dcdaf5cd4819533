#pragma once

// Yamaha YMF288 (OPN3-L): the YM2608 without ADPCM-B, I/O ports or
// prescaler. Output frames come at input clock / 16. With bit 1 of FM
// register 20h set (YMF288 mode) busy periods are short, address writes
// report one too, and FM registers read back. CSM mode cannot be selected.

#include "audio/fm/opna_rhythm.h"

#include <cstdint>

namespace vorn {

class ymf288 : public opna_rhythm_chip<ymf288, 0x03> {
public:
    explicit ymf288(vorn_interface& intf);

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 16; }

    uint8_t read_data();
    uint8_t read_status_hi();
    uint8_t read_data_hi() { return 0; }
    void write_address(uint8_t data);
    void write_data(uint8_t data);
    void write_address_hi(uint8_t data);
    void write_data_hi(uint8_t data);

private:
    friend opn_family_chip;
    bool ymf288_mode() const { return (fm.regs().read(0x20) & 0x02) != 0; }
    uint32_t data_busy_clocks() const { return ymf288_mode() ? 16 : 32 * fm.clock_prescale(); }
    void clock_fm();

};

} // namespace vorn
