#pragma once

#include <array>
#include <cstdint>

// PC keyboard codes (scan-code set 1) by the low byte of the SDL scan code.
// A code with bit 7 set is an extended key, sent as E0h and its low 7 bits;
// 0 means the key has no entry (PRINTSCREEN, PAUSE, the GUI keys, APPLICATION,
// the non-US keys).
using scancode_table_t = std::array<uint8_t, 256>;

const scancode_table_t& scancode_table();

// The code for an SDL scan code; scan codes of 256 and above (media keys such
// as AUDIOSTOP) have no entry, whatever their low byte.
inline uint8_t pc_scancode(int sdl_scancode)
{
    return sdl_scancode >= 0 && sdl_scancode < 256 ? scancode_table()[static_cast<uint8_t>(sdl_scancode)] : 0;
}
