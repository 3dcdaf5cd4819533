#pragma once

// What the YM2608 and the YMF288 build on the OPNA map: the six rhythm
// channels of ADPCM-A at the built-in sample layout, and the IRQ enable (29h)
// and flag control (110h) registers over the status flags in `flags`.

#include "audio/fm/adpcm_a.h"
#include "audio/fm/opn_family.h"

#include <cstdint>

namespace vorn {

// The ADPCM-A layout of the built-in rhythm samples.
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

// Output slots: left, right, SSG mix.
template <class chip_t, uint8_t flags>
class opna_rhythm_chip : public opn_family_chip<chip_t, true, 2, 1> {
    using base = opn_family_chip<chip_t, true, 2, 1>;

protected:
    opna_rhythm_chip(vorn_interface& intf, uint8_t irq_enable, uint8_t flag_control)
        : base(intf), irq_enable(irq_enable), flag_control(flag_control), adpcm_a(intf, 0) {}

    // FM, SSG and ADPCM-A; the rhythm samples back at their places.
    void reset_rhythm_engines() {
        this->fm.reset();
        this->ssg.reset();
        adpcm_a.reset();
        opn_rhythm_layout(adpcm_a);
    }
    // Everything saved ahead of the chip's own engines.
    void save_restore_rhythm_chip(vorn_saved_state& state) {
        state.save_restore(this->address);
        state.save_restore(irq_enable);
        state.save_restore(flag_control);
        state.save_restore(this->last_fm.data);
        this->save_restore_engines(state);
        adpcm_a.save_restore(state);
    }

    void write_irq_enable(uint8_t data) {
        irq_enable = data;
        this->fm.set_irq_mask(irq_enable & ~flag_control & flags);
    }
    // Bit 7 clears every flag; otherwise the byte masks flags out of the IRQ.
    void write_flag_control(uint8_t data) {
        if (data & 0x80) {
            this->fm.set_reset_status(0, 0xFF);
        } else {
            flag_control = data;
            this->fm.set_irq_mask(irq_enable & ~data & flags);
        }
    }

    uint8_t irq_enable;
    uint8_t flag_control;
    adpcm_a_engine adpcm_a;
};

} // namespace vorn
