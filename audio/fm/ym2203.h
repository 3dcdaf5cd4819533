#pragma once

// Yamaha YM2203 (OPN): three FM channels (mono) and the SSG's three
// channels as separate outputs. Output frames come at input clock / 4
// whatever the prescaler (addresses 2Dh-2Fh) selects: each FM sample is
// repeated over 18, 9 or 6 frames and the SSG is resampled 4:1, 2:1 or 1:1.
// The FM sum passes through the chip's 10.3 floating-point DAC format.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opn_registers.h"
#include "audio/fm/ssg.h"

#include <cstdint>

namespace vorn {

class ym2203 {
public:
    using fm_engine = fm_engine_base<opn_registers_base<false>>;
    using output_data = vorn_output<4>; // FM, then SSG A, B, C
    static constexpr uint32_t OUTPUTS = 4;

    explicit ym2203(vorn_interface& intf);

    void reset();
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / 4; }

    uint8_t read_status();
    uint8_t read_data();
    uint8_t read(uint32_t offset) { return (offset & 1) ? read_data() : read_status(); }
    void write_address(uint8_t data);
    void write_data(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    // 10 significant bits, sign included; clamps to 16 bits.
    static int32_t dac_format(int32_t value);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }
    uint32_t fm_repeat() const { return fm_samples_per_output; }

private:
    void update_prescale(uint32_t prescale);
    void clock_fm();

    uint8_t address = 0;
    uint8_t fm_samples_per_output = 0;
    vorn_output<1> last_fm = {{0}};
    fm_engine fm;
    ssg_engine ssg;
    ssg_resampler<output_data, 1, false> resampler;
};

} // namespace vorn
