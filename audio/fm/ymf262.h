#pragma once

// Yamaha YMF262 (OPL3): eighteen channels that pair into four-operator
// channels, eight waveforms and four outputs (A-D) once NEW is set; with NEW
// clear it behaves as an OPL2 on outputs A and B. The high address port
// reaches bank 1 only with NEW set, except for 05h, through which software
// sets NEW.

#include "audio/fm/opl3_bus.h"

#include <cstdint>

namespace vorn {

class ymf262 : public opl3_bus<ymf262> {
public:
    using output_data = vorn_output<4>;
    static constexpr uint32_t OUTPUTS = 4;

    explicit ymf262(vorn_interface& intf) : opl3_bus(intf) {}

    uint8_t read_status() { return fm.status(); }
    uint8_t read(uint32_t offset) { return (offset & 3) == 0 ? read_status() : 0xFF; }
    void write_data(uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

private:
    friend opl3_bus;
    uint32_t busy_clocks() const { return 32 * fm.clock_prescale(); }
};

} // namespace vorn
