#include "video/cga_renderer.h"

#include "video/register_file.h"
#include "video/video_frame.h"
#include "video/video_rom_font.h"

#include <algorithm>

const uint32_t rgbi_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr uint32_t memory_mask = 0x3FFF;

uint8_t* frame_row(video_frame_t& frame, unsigned y)
{
    return frame.pixels.data() + size_t(y + 8) * frame.pitch + 8;
}

void draw_text(video_frame_t& frame, unsigned columns, uint32_t start, const uint8_t* memory)
{
    frame.set_palette(0, rgbi_colours, 16);
    // 25 rows of 8 lines whatever the CRTC made the frame: keep to its rows.
    for (unsigned r = 0; r < 25 && r * 8 < frame.height; r++) {
        const unsigned lines = std::min(8u, frame.height - r * 8);
        const uint32_t row = start + r * columns * 2;
        for (unsigned c = 0; c < columns; c++) {
            const uint8_t character = memory[(row + 2 * c) & memory_mask];
            const uint8_t attribute = memory[(row + 2 * c + 1) & memory_mask];
            const uint8_t fg = attribute & 0x0F, bg = attribute >> 4;
            for (unsigned l = 0; l < lines; l++) {
                const uint8_t bits = video_rom_font_8x8[character * 8 + l];
                uint8_t* out = frame_row(frame, r * 8 + l) + c * 8;
                for (unsigned x = 0; x < 8; x++)
                    out[x] = bits & (0x80 >> x) ? fg : bg;
            }
        }
    }
}

void draw_four_colour(video_frame_t& frame, uint8_t color_select, uint32_t start, const uint8_t* memory)
{
    const unsigned base = (color_select & 0x20 ? 1 : 0) + (color_select & 0x10 ? 8 : 0);
    const uint32_t palette[4] = {rgbi_colours[color_select & 0x0F], rgbi_colours[base + 2], rgbi_colours[base + 4],
                                 rgbi_colours[base + 6]};
    frame.set_palette(0, palette, 4);
    const unsigned width = frame.width, height = frame.height;
    const unsigned banks = (height * width / 4 + 8191) / 8192;
    for (unsigned y = 0; y < height; y++) {
        const uint32_t row = (y / banks) * (width / 4) + (y % banks) * 8192 + start;
        uint8_t* out = frame_row(frame, y);
        for (unsigned b = 0; b < width / 4; b++) {
            const uint8_t byte = memory[(row + b) & memory_mask];
            for (unsigned p = 0; p < 4; p++)
                out[4 * b + p] = (byte >> (6 - 2 * p)) & 3;
        }
    }
}

void draw_two_colour(video_frame_t& frame, uint8_t color_select, uint32_t start, const uint8_t* memory)
{
    const uint32_t palette[2] = {0x000000, rgbi_colours[color_select & 0x0F]};
    frame.set_palette(0, palette, 2);
    const unsigned width = frame.width, height = frame.height;
    const unsigned banks = (height * width / 8 + 8191) / 8192;
    for (unsigned y = 0; y < height; y++) {
        const uint32_t row = (y / banks) * (width / 8) + (y % banks) * 8192 + start;
        uint8_t* out = frame_row(frame, y);
        for (unsigned b = 0; b < width / 8; b++) {
            const uint8_t byte = memory[(row + b) & memory_mask];
            for (unsigned p = 0; p < 8; p++)
                out[8 * b + p] = (byte >> (7 - p)) & 1;
        }
    }
}

} // namespace

void render_cga(video_frame_t& frame, indexed_registers_t& crtc, uint8_t mode_select, uint8_t color_select,
                const uint8_t* memory)
{
    const unsigned columns = crtc.read(1);
    const unsigned height = (crtc.read(6) & 0x7Fu) * ((crtc.read(9) & 0x1Fu) + 1);
    const uint32_t start = ((crtc.read(12) & 0x3Fu) * 256 + crtc.read(13)) * 2;
    if (!(mode_select & 0x02)) {
        frame.set_format(uint16_t(columns * 8), uint16_t(height), 4);
        if (columns)
            draw_text(frame, columns, start, memory);
    } else if (!(mode_select & 0x10)) {
        frame.set_format(uint16_t(columns * 8), uint16_t(height), 2);
        if (columns && height)
            draw_four_colour(frame, color_select, start, memory);
    } else {
        frame.set_format(uint16_t(columns * 16), uint16_t(height), 1);
        if (columns && height)
            draw_two_colour(frame, color_select, start, memory);
    }
}
