#pragma once

// Yamaha YM2608 (OPNA): six FM channels in stereo (three until 29h bit 7 is
// set), the SSG mixed into one output, the six ADPCM-A rhythm channels at
// the built-in sample layout, and ADPCM-B. Output frames come at input
// clock / 8; the prescaler works as on the YM2203.

#include "audio/fm/adpcm_a.h"
#include "audio/fm/adpcm_b.h"
#include "audio/fm/fm_engine.h"
#include "audio/fm/opn_registers.h"
#include "audio/fm/ssg.h"

#include <cstdint>

namespace vorn {

class ym2608 {
public:
    using fm_engine = fm_engine_base<opn_registers_base<true>>;
    using output_data = vorn_output<3>; // left, right, SSG mix
    static constexpr uint32_t OUTPUTS = 3;

    explicit ym2608(vorn_interface& intf);

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 8; }

    uint8_t read_status();
    uint8_t read_data();
    uint8_t read_status_hi();
    uint8_t read_data_hi();
    uint8_t read(uint32_t offset);
    void write_address(uint8_t data);
    void write_data(uint8_t data);
    void write_address_hi(uint8_t data) { address = 0x100 | data; }
    void write_data_hi(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }
    uint32_t fm_repeat() const { return fm_samples_per_output; }

private:
    void update_prescale(uint32_t prescale);
    void clock_fm_and_adpcm();

    uint16_t address = 0; // bit 8: bank 1
    uint8_t fm_samples_per_output = 0;
    uint8_t irq_enable = 0x1F;
    uint8_t flag_control = 0x1C;
    vorn_output<2> last_fm = {{0, 0}};
    fm_engine fm;
    ssg_engine ssg;
    ssg_resampler<output_data, 2, true> resampler;
    adpcm_a_engine adpcm_a;
    adpcm_b_engine adpcm_b;
};

} // namespace vorn
