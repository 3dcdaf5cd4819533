/*
 * Decodes the CRTC and mode registers into a picture size and start address, then chooses a
 * drawing path. Mode bit 1 clear means text; with it set, bit 4 chooses two colours over four.
 * Each path sets the frame's format first, and a zero column count stops there.
 */
#include "video/cga_renderer.h"

#include "video/cga_drawing.h"
#include "video/register_file.h"
#include "video/video_frame.h"

#include <algorithm>

const uint32_t rgbi_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr uint32_t memory_mask = 0x3FFF;

void draw_text(video_frame_t& frame, unsigned columns, uint32_t start, const uint8_t* memory)
{
    frame.set_palette(0, rgbi_colours, 16);
    // 25 rows of 8 lines whatever the CRTC made the frame: keep to its rows.
    for (unsigned r = 0; r < 25 && r * 8 < frame.height; r++) {
        // A 196-line frame leaves only 4 lines for row 24, so its cells are cut short.
        const unsigned lines = std::min(8u, frame.height - r * 8);
        // Two bytes a cell, character then attribute, each masked separately, so a row may wrap
        // round the end of the 16 KiB.
        const uint32_t row = start + r * columns * 2;
        for (unsigned c = 0; c < columns; c++)
            draw_text_cell(frame, c * 8, r * 8, memory[(row + 2 * c) & memory_mask],
                           memory[(row + 2 * c + 1) & memory_mask], lines);
    }
}

} // namespace

void render_cga(video_frame_t& frame, indexed_registers_t& crtc, uint8_t mode_select, uint8_t color_select,
                const uint8_t* memory)
{
    const unsigned columns = crtc.read(1);
    // R6 counts rows and R9 holds the lines per row less one: 100 rows with R9 = 1 give 200 lines.
    const unsigned height = (crtc.read(6) & 0x7Fu) * ((crtc.read(9) & 0x1Fu) + 1);
    // The 14-bit start counts 2-byte words, so it is doubled into a byte offset.
    const uint32_t start = ((crtc.read(12) & 0x3Fu) * 256 + crtc.read(13)) * 2;
    if (!(mode_select & 0x02)) {
        frame.set_format(uint16_t(columns * 8), uint16_t(height), 4);
        if (columns)
            draw_text(frame, columns, start, memory);
    } else if (!(mode_select & 0x10)) {
        frame.set_format(uint16_t(columns * 8), uint16_t(height), 2);
        if (columns && height) {
            uint32_t palette[4];
            const auto numbers = four_colour_numbers(color_select);
            for (unsigned i = 0; i < 4; i++)
                palette[i] = rgbi_colours[numbers[i]];
            frame.set_palette(0, palette, 4);
            // Each column stands for 2 bytes: 40 columns are 80 bytes, or 320 pixels at 4 a byte.
            draw_banked_graphics(frame, height, 2 * columns, 2, start, memory, memory_mask);
        }
    } else {
        frame.set_format(uint16_t(columns * 16), uint16_t(height), 1);
        if (columns && height) {
            const uint32_t palette[2] = {0x000000, rgbi_colours[color_select & 0x0F]};
            frame.set_palette(0, palette, 2);
            draw_banked_graphics(frame, height, 2 * columns, 1, start, memory, memory_mask);
        }
    }
}
