#pragma once

// Yamaha YMF289B (OPL3L): the OPL3 register set with two outputs, a fixed
// busy time, and in its own mode (105h bit 2) busy bits in the status and
// register read-back. Writing 108h with bit 2 set clears every register.

#include "audio/fm/opl3_bus.h"

#include <cstdint>

namespace vorn {

class ymf289b : public opl3_bus<ymf289b> {
public:
    using output_data = vorn_output<4>; // slots 0 and 1 are produced
    static constexpr uint32_t OUTPUTS = 2;

    explicit ymf289b(vorn_interface& intf) : opl3_bus(intf) {}

    uint8_t read_status();
    uint8_t read_data() { return own_mode() ? fm.regs().read(address) : 0xFF; }
    uint8_t read(uint32_t offset);
    void write_data(uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

private:
    friend opl3_bus;
    static uint32_t busy_clocks() { return 56; }
    bool own_mode() const { return (fm.regs().read(0x105) & 0x04) != 0; }
};

} // namespace vorn
