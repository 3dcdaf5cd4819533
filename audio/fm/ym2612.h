#pragma once

// Yamaha YM2612 (OPN2): six FM channels on the OPNA register map, stereo,
// and a 9-bit DAC that takes channel 6's place at the output. Each channel
// goes through its own 9-bit DAC step, which adds the chip's offset around
// zero: -3 below it and +4 from it up, so silence reads 504.
//
// ym2612_linear and ym2612_fullres share everything but the output stage:
// one summed pass without the DAC step, at 9-bit or at full 14-bit channel
// resolution. Data writes through the port of the other bank than the last
// address write are ignored.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opn_registers.h"

#include <cstdint>

namespace vorn {

class ym2612 {
public:
    using fm_engine = fm_engine_base<opn_registers_base<true>>;
    using output_data = vorn_output<2>;
    static constexpr uint32_t OUTPUTS = 2;

    explicit ym2612(vorn_interface& intf) : fm(intf) {}

    void reset() { fm.reset(); }
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return fm.sample_rate(input_clock); }

    uint8_t read_status();
    uint8_t read(uint32_t offset) { return (offset & 3) == 0 ? read_status() : 0; }
    void write_address(uint8_t data) { address = data; }
    void write_data(uint8_t data);
    void write_address_hi(uint8_t data) { address = 0x100 | data; }
    void write_data_hi(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }

protected:
    // The DAC sample as a signed 9-bit value.
    int32_t dac_value() const { return int32_t(uint32_t(dac_data) << 23) >> 23; }
    bool dac_enabled() const { return dac_enable != 0; }
    // Sums of the DAC (when enabled) and the FM channels in one pass.
    void add_linear_output(output_data& sums, uint32_t rshift, int32_t clipmax);

    uint16_t address = 0;  // bit 8: selected through the bank-1 port
    uint16_t dac_data = 0; // 9-bit two's complement
    uint8_t dac_enable = 0;
    fm_engine fm;
};

class ym2612_linear : public ym2612 {
public:
    using ym2612::ym2612;
    void generate(output_data* output, uint32_t numsamples = 1);
};

class ym2612_fullres : public ym2612 {
public:
    using ym2612::ym2612;
    void generate(output_data* output, uint32_t numsamples = 1);
};

} // namespace vorn
