/*
 * Turns adapter memory into pixel values, one byte a pixel: character cells through the ROM font,
 * packed pixels through interleaved banks. Neither drawing routine sets a palette;
 * four_colour_numbers only computes which RGBI entries a caller can load.
 */
#include "video/cga_drawing.h"

#include "video/video_frame.h"
#include "video/video_rom_font.h"

void draw_text_cell(video_frame_t& frame, unsigned x, unsigned y, uint8_t character, uint8_t attribute,
                    unsigned lines)
{
    const uint8_t fg = attribute & 0x0F, bg = attribute >> 4;
    for (unsigned l = 0; l < lines; l++) {
        const uint8_t bits = video_rom_font_8x8[character * 8 + l];
        uint8_t* out = frame.row(y + l) + x;
        for (unsigned b = 0; b < 8; b++)
            out[b] = bits & (0x80 >> b) ? fg : bg;
    }
}

void draw_banked_graphics(video_frame_t& frame, unsigned height, unsigned line_bytes, unsigned depth,
                          uint32_t start, const uint8_t* memory, uint32_t memory_mask)
{
    // A zero-width picture (R1 = 0) has no lines to place, and no banks.
    if (line_bytes == 0)
        return;
    const unsigned banks = (height * line_bytes + 8191) / 8192;
    const unsigned per_byte = 8 / depth, mask = (1u << depth) - 1;
    for (unsigned y = 0; y < height; y++) {
        const uint32_t line = (y / banks) * line_bytes + (y % banks) * 8192 + start;
        uint8_t* out = frame.row(y);
        for (unsigned b = 0; b < line_bytes; b++) {
            const uint8_t byte = memory[(line + b) & memory_mask];
            // At depth 2 the shifts are 6, 4, 2 and 0, leftmost pixel first.
            for (unsigned p = 0; p < per_byte; p++)
                out[b * per_byte + p] = (byte >> (8 - depth * (p + 1))) & mask;
        }
    }
}

std::array<uint8_t, 4> four_colour_numbers(uint8_t color_select)
{
    // 0x30 gives base 9, hence colours 11, 13 and 15.
    const uint8_t base = (color_select & 0x20 ? 1 : 0) + (color_select & 0x10 ? 8 : 0);
    return {uint8_t(color_select & 0x0F), uint8_t(base + 2), uint8_t(base + 4), uint8_t(base + 6)};
}
