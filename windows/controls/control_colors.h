#pragma once

#include <cstdint>

namespace windows {

// The built-in controls draw with these fixed colours, not with the system
// colour table, in the form the DC stores (0xFFRRGGBB).
constexpr uint32_t control_black = 0xFF000000;
constexpr uint32_t control_dark_shadow = 0xFF404040;
constexpr uint32_t control_shadow = 0xFF808080;
constexpr uint32_t control_face = 0xFFD4D0C8;
constexpr uint32_t control_white = 0xFFFFFFFF;

// Behind selected text, which is drawn white; a palette mode of 8 bits or
// fewer gets the plain navy its colour table surely holds.
constexpr uint32_t selection_highlight(uint32_t display_bits)
{
    return display_bits <= 8 ? 0xFF000080 : 0xFF0A246A;
}

// A guest COLORREF (0x00BBGGRR) in the stored form and back: red and blue
// change places, the top byte stays.
constexpr uint32_t swap_red_blue(uint32_t color)
{
    return (color & 0xFF00FF00) | ((color >> 16) & 0xFF) | ((color & 0xFF) << 16);
}

} // namespace windows
