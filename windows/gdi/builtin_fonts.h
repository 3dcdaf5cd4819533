#pragma once

// The fourteen bitmap fonts every font request of the emulated Windows is
// answered with ("VELMOX GDI fonts", rendered by tools/make_gdi_fonts.cpp
// into builtin_fonts_<family>.cpp; licences in builtin_fonts.LICENSE).
//
// A font's metrics block is u32 words: 999999, height | average width << 16,
// descent | ascent << 16, external | internal leading << 16, the style word
// (weight, bit 16 italic, 17 underline, 18 strike-out), break | default
// character << 16, 0, then the glyph records of seven words and a word 0.
// Its bits hold each drawable glyph's rows, top first, ceil(width / 8) bytes
// a row, the leftmost pixel in the top bit.

#include <cstdint>

namespace windows {

// One glyph record of a metrics block.
struct glyph_t {
    uint32_t code;
    int32_t advance;
    // Below 1 in either, the glyph draws nothing.
    int32_t width;
    int32_t height;
    // From the pen to the image's left column.
    int32_t x_offset;
    int32_t descent;
    // Of the image in the font's bits.
    uint32_t offset;
};
static_assert(sizeof(glyph_t) == 28);

struct font_description_t {
    // The requested heights and weights served without penalty.
    uint16_t min_height;
    uint16_t max_height;
    uint16_t min_weight;
    uint16_t max_weight;
    const char16_t* face;
    const uint32_t* metrics;
    const uint8_t* bits;
};

// Words of the metrics block's header, and where the records start.
namespace font_metrics {
constexpr uint32_t size_word = 1;
constexpr uint32_t ascent_word = 2;
constexpr uint32_t leading_word = 3;
constexpr uint32_t style_word = 4;
constexpr uint32_t character_word = 5;
constexpr uint32_t first_record = 7;
constexpr uint32_t record_words = 7;
} // namespace font_metrics

// The fourteen fonts in scoring order, then a row of zeros.
extern const font_description_t builtin_fonts[15];

} // namespace windows
