#pragma once

#include <array>
#include <cstdint>
#include <span>

// A mode's register parameter entry. Byte 4 (the page size's high byte)
// shifted right by 5 is also the number of 2000h-byte interleaved banks that
// the graphics services use.
using mode_parameters_t = std::array<uint8_t, 64>;

namespace mode_parameter {
inline constexpr unsigned columns = 0;
inline constexpr unsigned rows_minus_one = 1;
inline constexpr unsigned character_height = 2;
inline constexpr unsigned page_size = 3; // word
inline constexpr unsigned sequencer = 5; // SR01-SR04
inline constexpr unsigned misc_output = 9; // mode control on CGA and Tandy
inline constexpr unsigned crtc = 10; // CR00-CR18
inline constexpr unsigned attribute = 35; // AR00-AR13
inline constexpr unsigned graphics = 55; // GR00-GR08
} // namespace mode_parameter

// Parameter tables by mode number: CGA/MDA 00h-07h (Hercules and CGA),
// Tandy 00h-0Ah, EGA 00h-10h, VGA 00h-13h (also behind every VESA mode).
// The VGA entry of mode 09h is all zero.
std::span<const mode_parameters_t> cga_mode_parameters();
std::span<const mode_parameters_t> tandy_mode_parameters();
std::span<const mode_parameters_t> ega_mode_parameters();
std::span<const mode_parameters_t> vga_mode_parameters();

inline uint16_t page_size_of(const mode_parameters_t& entry)
{
    return static_cast<uint16_t>(entry[mode_parameter::page_size] | entry[mode_parameter::page_size + 1] << 8);
}
