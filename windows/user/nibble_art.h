#pragma once

// Built-in 16 x 16 images written as text art, one letter a pixel, for
// dc_t::draw_nibble_image: K black (index 0), G grey (1), F face (2),
// W white (3), D dark grey (4), I the interior colour the picture is drawn
// with, anything else not drawn (15).

#include <array>
#include <cstdint>
#include <string_view>

namespace windows {

constexpr uint8_t nibble_black = 0, nibble_grey = 1, nibble_face = 2, nibble_white = 3, nibble_dark = 4,
                  nibble_clear = 15;

constexpr uint8_t nibble_of(char letter, uint8_t interior = nibble_clear)
{
    switch (letter) {
    case 'K': return nibble_black;
    case 'G': return nibble_grey;
    case 'F': return nibble_face;
    case 'W': return nibble_white;
    case 'D': return nibble_dark;
    case 'I': return interior;
    default: return nibble_clear;
    }
}

// One row of indexes, the leftmost pixel in the top nibble.
constexpr uint64_t pack_nibble_row(const std::array<uint8_t, 16>& row)
{
    uint64_t bits = 0;
    for (uint8_t value : row)
        bits = bits << 4 | value;
    return bits;
}

constexpr std::array<uint8_t, 16> nibble_indexes(std::string_view art)
{
    std::array<uint8_t, 16> row{};
    for (size_t column = 0; column < 16; ++column)
        row[column] = nibble_of(column < art.size() ? art[column] : '.');
    return row;
}

} // namespace windows
