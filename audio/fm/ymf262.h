#pragma once

// Yamaha YMF262 (OPL3): eighteen channels that pair into four-operator
// channels, eight waveforms and four outputs (A-D) once NEW is set; with NEW
// clear it behaves as an OPL2 on outputs A and B. The high address port
// reaches bank 1 only with NEW set, except for 05h, through which software
// sets NEW.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opl_registers.h"

#include <cstdint>

namespace vorn {

class ymf262 {
public:
    using fm_engine = fm_engine_base<opl_registers_base<3>>;
    using output_data = vorn_output<4>;
    static constexpr uint32_t OUTPUTS = 4;

    explicit ymf262(vorn_interface& intf) : fm(intf) {}

    void reset() { fm.reset(); }
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return fm.sample_rate(input_clock); }

    uint8_t read_status() { return fm.status(); }
    uint8_t read(uint32_t offset) { return (offset & 3) == 0 ? read_status() : 0xFF; }
    void write_address(uint8_t data);
    void write_address_hi(uint8_t data);
    void write_data(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }

private:
    uint16_t address = 0; // bit 8 selects bank 1
    fm_engine fm;
};

} // namespace vorn
