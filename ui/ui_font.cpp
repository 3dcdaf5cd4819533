/*
 * Maps code points to glyph records and unpacks the run-length coded rows of their images.
 */
#include "ui/ui_font.h"

uint16_t ui_font_index[65536];

void build_ui_font_index()
{
    // Record numbers start at 1, so a zero entry for the space means the table is not filled yet.
    if (ui_font_index[uint32_t{' '}] != 0)
        return;
    // Record 1 goes in everywhere first; the loop below must come second to overwrite it for code
    // points with a glyph.
    for (uint16_t& entry : ui_font_index)
        entry = 1;
    for (int32_t k = 1; k <= ui_font_glyph_count; ++k)
        ui_font_index[ui_font.glyphs[k - 1].code_point] = uint16_t(k);
}

const ui_font_glyph_t& ui_font_record(uint16_t number)
{
    return ui_font.glyphs[number - 1];
}

const uint8_t* decode_ui_font_row(const uint8_t* data, int32_t width, uint8_t* coverage)
{
    for (int32_t x = 0; x < width;) {
        uint8_t code = *data++;
        if (code < 0x80) {
            coverage[x++] = code;
            continue;
        }
        // The bytes C0h 05h give five pixels of 40h; a run is cut off at the end of the row.
        uint8_t count = *data++;
        for (uint8_t n = 0; n < count && x < width; ++n)
            coverage[x++] = code & 0x7F;
    }
    return data;
}
