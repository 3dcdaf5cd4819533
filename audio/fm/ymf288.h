#pragma once

// Yamaha YMF288 (OPN3-L): the YM2608 without ADPCM-B, I/O ports or
// prescaler. Output frames come at input clock / 16. With bit 1 of FM
// register 20h set (YMF288 mode) busy periods are short, address writes
// report one too, and FM registers read back. CSM mode cannot be selected.

#include "audio/fm/adpcm_a.h"
#include "audio/fm/fm_engine.h"
#include "audio/fm/opn_registers.h"
#include "audio/fm/ssg.h"

#include <cstdint>

namespace vorn {

class ymf288 {
public:
    using fm_engine = fm_engine_base<opn_registers_base<true>>;
    using output_data = vorn_output<3>; // left, right, SSG mix
    static constexpr uint32_t OUTPUTS = 3;

    explicit ymf288(vorn_interface& intf);

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 16; }

    uint8_t read_status();
    uint8_t read_data();
    uint8_t read_status_hi();
    uint8_t read_data_hi() { return 0; }
    uint8_t read(uint32_t offset);
    void write_address(uint8_t data);
    void write_data(uint8_t data);
    void write_address_hi(uint8_t data);
    void write_data_hi(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }

private:
    static constexpr uint32_t FM_REPEAT = 9;

    bool ymf288_mode() const { return (fm.regs().read(0x20) & 0x02) != 0; }
    uint32_t data_busy_clocks() const { return ymf288_mode() ? 16 : 32 * fm.clock_prescale(); }
    void clock_fm_and_adpcm();

    uint16_t address = 0; // bit 8: bank 1
    uint8_t irq_enable = 0x03;
    uint8_t flag_control = 0x03;
    vorn_output<2> last_fm = {{0, 0}};
    fm_engine fm;
    ssg_engine ssg;
    ssg_resampler<output_data, 2, true> resampler;
    adpcm_a_engine adpcm_a;
};

} // namespace vorn
