#pragma once

#include <cstdint>

// The parts of a 32-bit x86 register that 8- and 16-bit code names, as AL,
// AH and AX are parts of EAX. Writing a part leaves the rest of the register.
namespace zul {

constexpr uint8_t high_byte(uint32_t reg) { return uint8_t(reg >> 8); }

constexpr void set_low_byte(uint32_t& reg, uint8_t value) { reg = (reg & 0xFFFFFF00) | value; }
constexpr void set_high_byte(uint32_t& reg, uint8_t value) { reg = (reg & 0xFFFF00FF) | uint32_t(value) << 8; }
constexpr void set_low_word(uint32_t& reg, uint16_t value) { reg = (reg & 0xFFFF0000) | value; }

} // namespace zul
