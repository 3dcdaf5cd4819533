#pragma once

// Register fields and guest memory as the video BIOS services use them.

#include "cpu/i386.h"
#include "lib/register_parts.h"

#include <cstdint>

namespace video_bios_access {

inline uint8_t low(const i386::i386_t& cpu, unsigned reg) { return uint8_t(cpu.regs[reg]); }
inline uint8_t high(const i386::i386_t& cpu, unsigned reg) { return uint8_t(cpu.regs[reg] >> 8); }
inline uint16_t word(const i386::i386_t& cpu, unsigned reg) { return uint16_t(cpu.regs[reg]); }
inline void set_low(i386::i386_t& cpu, unsigned reg, uint8_t value) { zul::set_low_byte(cpu.regs[reg], value); }
inline void set_high(i386::i386_t& cpu, unsigned reg, uint8_t value) { zul::set_high_byte(cpu.regs[reg], value); }
inline void set_word(i386::i386_t& cpu, unsigned reg, uint16_t value) { zul::set_low_word(cpu.regs[reg], value); }

// Guest memory through the CPU's accessors of its memory mode, so that the
// adapters' windows see every access.
template <unsigned bits>
uint32_t read(i386::i386_t& cpu, uint32_t linear)
{
    return cpu.flat ? cpu.memory_read<4, bits>(linear) : cpu.memory_read<0, bits>(linear);
}
template <unsigned bits>
void write(i386::i386_t& cpu, uint32_t linear, uint32_t value)
{
    if (cpu.flat)
        cpu.memory_write<4, bits>(linear, value);
    else
        cpu.memory_write<0, bits>(linear, value);
}

// ES:(offset + i), the offset wrapping at 64 KiB.
inline uint32_t es_address(const i386::i386_t& cpu, uint16_t offset, uint32_t i)
{
    return cpu.seg[i386::ES].base + uint16_t(offset + i);
}

} // namespace video_bios_access
