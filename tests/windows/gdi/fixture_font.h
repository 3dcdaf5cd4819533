#pragma once

// A small font built by the tests, so that measurement, layout and drawing
// cases do not move when the built-in data is regenerated: cell 10 rows,
// ascent 8, default character 1Fh. Printable ASCII, '.', NBSP and 1Fh have
// glyphs; their advances, offsets and images follow from their codes, with
// a few shaped for the cases: 'M' is 6 wide at offset 1 in an advance of 8,
// 'g' only 7 rows high, 'W' 12 wide (two bytes a row), space and NBSP have
// no image.

#include "windows/gdi/builtin_fonts.h"

#include <cstdint>
#include <vector>

namespace windows_test {

struct fixture_glyph_t {
    uint32_t code;
    int32_t advance, width, height, x_offset;
};

inline fixture_glyph_t fixture_glyph(uint32_t code)
{
    if (code == ' ' || code == 0xA0)
        return {code, 3, 0, 10, 0};
    if (code == 'M')
        return {code, 8, 6, 10, 1};
    if (code == 'g')
        return {code, 6, 5, 7, 0};
    if (code == 'W')
        return {code, 13, 12, 10, 0};
    if (code == '.')
        return {code, 2, 1, 10, 0};
    if (code == 0x1F)
        return {code, 4, 3, 10, 0};
    const int32_t width = 1 + int32_t(code % 7);
    return {code, width + 1 + int32_t(code % 2), width, 10, int32_t(code % 3) - 1};
}

// A pseudo-random image byte, the bits past the width cleared.
inline uint8_t fixture_bits(uint32_t code, int32_t row, int32_t byte, int32_t width)
{
    const uint32_t mixed = (code * 2654435761u) ^ (uint32_t(row) * 40503u) ^ (uint32_t(byte) * 9973u);
    uint8_t bits = uint8_t(mixed >> 13) | uint8_t(row == 3 ? 0xFF : 0);
    const int32_t left = width - 8 * byte;
    return left >= 8 ? bits : uint8_t(bits & (0xFF00 >> left));
}

struct fixture_font_t {
    std::vector<uint32_t> metrics;
    std::vector<uint8_t> bits;
    windows::font_description_t fonts[2] = {};

    fixture_font_t()
    {
        metrics = {999999, 10 | 4u << 16, 2 | 8u << 16, 0 | 2u << 16, 400, 0x20 | 0x1Fu << 16, 0};
        std::vector<uint32_t> codes{'?'};
        for (uint32_t c = 0x20; c <= 0x7E; ++c)
            if (c != '?')
                codes.push_back(c);
        codes.push_back(0xA0);
        codes.push_back(0x1F);
        for (const uint32_t code : codes) {
            const fixture_glyph_t g = fixture_glyph(code);
            const uint32_t record[7] = {code, uint32_t(g.advance), uint32_t(g.width), uint32_t(g.height),
                                        uint32_t(g.x_offset), 2, uint32_t(bits.size())};
            metrics.insert(metrics.end(), std::begin(record), std::end(record));
            for (int32_t y = 0; g.width > 0 && y < g.height; ++y)
                for (int32_t b = 0; b < (g.width + 7) / 8; ++b)
                    bits.push_back(fixture_bits(code, y, b, g.width));
        }
        metrics.push_back(0);
        bits.push_back(0);
        fonts[0] = {0, 100, 0, 999, u"Fixture", metrics.data(), bits.data()};
    }
};

// One for the whole program: fonts share their index by metrics block.
inline const fixture_font_t& fixture_font()
{
    static const fixture_font_t font;
    return font;
}

} // namespace windows_test
