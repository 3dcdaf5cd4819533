#pragma once

// Yamaha YMF289B (OPL3L): the OPL3 register set with two outputs, a fixed
// busy time, and in its own mode (105h bit 2) busy bits in the status and
// register read-back. Writing 108h with bit 2 set clears every register.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opl_registers.h"

#include <cstdint>

namespace vorn {

class ymf289b {
public:
    using fm_engine = fm_engine_base<opl_registers_base<3>>;
    using output_data = vorn_output<4>; // slots 0 and 1 are produced
    static constexpr uint32_t OUTPUTS = 2;

    explicit ymf289b(vorn_interface& intf) : fm(intf) {}

    void reset() { fm.reset(); }
    void save_restore(vorn_saved_state& state);
    uint32_t sample_rate(uint32_t input_clock) const { return fm.sample_rate(input_clock); }

    uint8_t read_status();
    uint8_t read_data() { return own_mode() ? fm.regs().read(address) : 0xFF; }
    uint8_t read(uint32_t offset);
    void write_address(uint8_t data);
    void write_address_hi(uint8_t data);
    void write_data(uint8_t data);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }

private:
    static constexpr uint32_t BUSY_CLOCKS = 56;

    bool own_mode() const { return (fm.regs().read(0x105) & 0x04) != 0; }

    uint16_t address = 0; // bit 8 selects bank 1
    fm_engine fm;
};

} // namespace vorn
