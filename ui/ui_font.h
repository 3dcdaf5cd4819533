#pragma once

#include <cstdint>

// The one built-in font of the UI, "VELMOX UI font", drawn for a 44-row
// cell: letters stand on row 34, descenders reach row 42. Its glyphs are
// 7-bit coverage images, run-length coded row by row: a byte below 80h is
// one pixel of that coverage; a byte b of 80h or more is followed by a
// count n and stands for n pixels of coverage b - 80h. Coverage c is alpha 2c.
//
// Distances are text units, the texels of a text element's texture.

struct ui_font_glyph_t {
    int32_t code_point;
    int32_t advance;     // how far the pen moves after the glyph
    int32_t width;       // of the coverage image; 0 or less draws nothing
    int32_t height;      // 44 for every glyph
    int32_t x_offset;    // from the pen to the image's first column
    int32_t reserved;    // not read
    int32_t data_offset; // into `coverage`
};

constexpr int32_t ui_font_glyph_count = 235;
constexpr int32_t ui_font_line_height = 44;

struct ui_font_t {
    // The second value is the line height; the others are not read.
    int32_t header[7];
    // Record k (1 to 235) is glyphs[k - 1]; record 1 is '?', the glyph of
    // every code point without one of its own.
    ui_font_glyph_t glyphs[ui_font_glyph_count];
    const uint8_t* coverage;
    uint32_t coverage_size;
};

extern const ui_font_t ui_font;

// The record number of every code point U+0000 to U+FFFF; built by the
// first text element, read-only afterwards.
extern uint16_t ui_font_index[65536];

// Fills `ui_font_index` unless it is built already.
void build_ui_font_index();

const ui_font_glyph_t& ui_font_record(uint16_t number);

// Decodes one row of `width` pixels at `data` into `coverage` and returns
// where the next row starts.
const uint8_t* decode_ui_font_row(const uint8_t* data, int32_t width, uint8_t* coverage);
