#pragma once

// The bus of the chips with two ports, the OPL, OPL2, Y8950 and OPLL: an
// even offset latches the register address, busy for the chip's
// `address_busy_clocks()`, and an odd one is the chip's `write_data`.
//
// A chip derives from it with itself as chip_t and supplies
// address_busy_clocks and write_data; it may hide reset.

#include "audio/fm/fm_engine.h"

#include <cstdint>

namespace vorn {

template <class chip_t, class registers_t>
class two_port_bus {
public:
    using fm_engine = fm_engine_base<registers_t>;

    void reset() { fm.reset(); }
    uint32_t sample_rate(uint32_t input_clock) const { return fm.sample_rate(input_clock); }

    void write_address(uint8_t data) {
        fm.intf().set_busy_end(chip().address_busy_clocks());
        address = data;
    }
    void write(uint32_t offset, uint8_t data) {
        if (offset & 1)
            chip().write_data(data);
        else
            write_address(data);
    }

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }

protected:
    explicit two_port_bus(vorn_interface& intf) : fm(intf) {}

    uint8_t address = 0;
    fm_engine fm;

private:
    chip_t& chip() { return static_cast<chip_t&>(*this); }
};

} // namespace vorn
