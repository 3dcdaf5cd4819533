#pragma once

#include "cpu/registers.h"
#include "lib/register_parts.h"

#include <cstdint>

// The 8- and 16-bit views of the guest's general registers that the kernel's
// services read and write; a write leaves the rest of the 32-bit register.
namespace dos_registers {

inline uint16_t word(const i386::i386_registers_t& r, unsigned index) { return uint16_t(r.regs[index]); }
inline uint8_t low(const i386::i386_registers_t& r, unsigned index) { return uint8_t(r.regs[index]); }
inline uint8_t high(const i386::i386_registers_t& r, unsigned index) { return uint8_t(r.regs[index] >> 8); }
inline void set_word(i386::i386_registers_t& r, unsigned index, uint16_t value)
{
    zul::set_low_word(r.regs[index], value);
}
inline void set_low(i386::i386_registers_t& r, unsigned index, uint8_t value)
{
    zul::set_low_byte(r.regs[index], value);
}
inline void set_high(i386::i386_registers_t& r, unsigned index, uint8_t value)
{
    zul::set_high_byte(r.regs[index], value);
}
// A service's failure: AX holds the DOS error code.
inline bool fail(i386::i386_registers_t& r, uint16_t error)
{
    set_word(r, i386::EAX, error);
    return false;
}
inline uint16_t segment(const i386::i386_registers_t& r, unsigned index) { return r.seg[index].selector; }
// A far pointer as the path routines take it: segment low, offset high.
inline uint32_t far_pointer(const i386::i386_registers_t& r, unsigned segment_index, unsigned offset_index)
{
    return uint32_t(r.seg[segment_index].selector) | uint32_t(uint16_t(r.regs[offset_index])) << 16;
}

} // namespace dos_registers
