#pragma once

// The bus and output stage shared by the mono OPL chips, the YM3526 (OPL)
// and YM3812 (OPL2): one latched address, status with bits 1 and 2 set, and
// a floating-point DAC with a 10-bit mantissa. Timers run on the host; busy
// periods are reported through set_busy_end and never enforced.

#include "audio/fm/opl_registers.h"
#include "audio/fm/two_port_bus.h"

#include <cstdint>

namespace vorn {

// The DAC keeps a 10-bit mantissa: magnitudes from 512 up lose low bits,
// negative values rounding towards minus infinity.
int32_t opl_dac_format(int32_t value);

template <int revision>
class opl_mono_base : public two_port_bus<opl_mono_base<revision>, opl_registers_base<revision>> {
    using bus = two_port_bus<opl_mono_base, opl_registers_base<revision>>;
    using bus::address;
    using bus::fm;

public:
    using typename bus::fm_engine;
    using output_data = vorn_output<1>;
    static constexpr uint32_t OUTPUTS = 1;

    void save_restore(vorn_saved_state& state);

    uint8_t read_status() { return fm.status() | 0x06; }
    uint8_t read(uint32_t offset) { return (offset & 1) ? 0xFF : read_status(); }
    void write_data(uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    static int32_t dac_format(int32_t value) { return opl_dac_format(value); }

protected:
    explicit opl_mono_base(vorn_interface& intf) : bus(intf) {}

private:
    friend bus;
    uint32_t address_busy_clocks() const { return 12 * fm.clock_prescale(); }
};

} // namespace vorn
