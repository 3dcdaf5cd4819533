#pragma once

// Yamaha YM3812 (OPL2): nine two-operator channels, four waveforms, rhythm
// mode, a mono output through a floating-point DAC with a 10-bit mantissa.
// Timers run on the host; busy periods are reported through set_busy_end and
// never enforced.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opl_registers.h"

#include <cstdint>

namespace vorn {

class ym3812 {
public:
    using fm_engine = fm_engine_base<opl_registers_base<2>>;
    using output_data = vorn_output<1>;
    static constexpr uint32_t OUTPUTS = 1;

    explicit ym3812(vorn_interface& intf) : fm(intf) {}

    void reset() { fm.reset(); }
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return fm.sample_rate(input_clock); }

    uint8_t read_status() { return fm.status() | 0x06; }
    uint8_t read(uint32_t offset) { return (offset & 1) ? 0xFF : read_status(); }
    void write_address(uint8_t data);
    void write_data(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    // The DAC keeps a 10-bit mantissa: magnitudes from 512 up lose low bits,
    // negative values rounding towards minus infinity.
    static int32_t dac_format(int32_t value);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }

private:
    uint8_t address = 0;
    fm_engine fm;
};

} // namespace vorn
