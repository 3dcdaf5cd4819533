#pragma once

// The bus of the OPL3 register set, shared by the YMF262 and the YMF289B:
// one address latch over both banks, set through port 0 (bank 0) or port 2
// (bank 1, reached only with NEW set, except for 05h, through which software
// sets NEW), and ports 1 and 3 the data. Every address write is busy for the
// chip's `busy_clocks()`.
//
// A chip derives from it with itself as chip_t and supplies busy_clocks and
// write_data.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opl_registers.h"

#include <cstdint>

namespace vorn {

template <class chip_t>
class opl3_bus {
public:
    using fm_engine = fm_engine_base<opl_registers_base<3>>;

    void reset() { fm.reset(); }
    void save_restore(vorn_saved_state& state) {
        state.save_restore(address);
        fm.save_restore(state);
        // The latch indexes the 512 register bytes.
        address &= 0x1FF;
    }
    uint32_t sample_rate(uint32_t input_clock) const { return fm.sample_rate(input_clock); }

    void write_address(uint8_t data) {
        address = data;
        fm.intf().set_busy_end(chip().busy_clocks());
    }
    void write_address_hi(uint8_t data) {
        address = fm.regs().high_address(data);
        fm.intf().set_busy_end(chip().busy_clocks());
    }
    void write(uint32_t offset, uint8_t data) {
        switch (offset & 3) {
        case 0: write_address(data); break;
        case 2: write_address_hi(data); break;
        default: chip().write_data(data); break;
        }
    }

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }

protected:
    explicit opl3_bus(vorn_interface& intf) : fm(intf) {}

    uint16_t address = 0; // bit 8 selects bank 1
    fm_engine fm;

private:
    chip_t& chip() { return static_cast<chip_t&>(*this); }
};

} // namespace vorn
