#include "video/tandy_renderer.h"

#include "video/tandy_gate_array.h"
#include "video/video_frame.h"
#include "video/video_rom_font.h"

namespace {

constexpr uint32_t memory_mask = 0x7FFF;
constexpr unsigned height = 200;

uint8_t* frame_row(video_frame_t& frame, unsigned y)
{
    return frame.pixels.data() + size_t(y + 8) * frame.pitch + 8;
}

void draw_text(video_frame_t& frame, unsigned columns, uint32_t start_words, const uint8_t* memory)
{
    for (unsigned r = 0; r < 25; r++) {
        const uint32_t row = ((start_words + r * columns) & 0x3FFF) * 2;
        for (unsigned k = 0; k < columns; k++) {
            const uint8_t character = memory[(row + 2 * k) & memory_mask];
            const uint8_t attribute = memory[(row + 2 * k + 1) & memory_mask];
            const uint8_t fg = attribute & 0x0F, bg = attribute >> 4;
            for (unsigned l = 0; l < 8; l++) {
                const uint8_t bits = video_rom_font_8x8[character * 8 + l];
                uint8_t* out = frame_row(frame, 8 * r + l) + 8 * k;
                for (unsigned x = 0; x < 8; x++)
                    out[x] = bits & (0x80 >> x) ? fg : bg;
            }
        }
    }
}

// `depth` bits per pixel, high bits first.
void draw_graphics(video_frame_t& frame, unsigned line_bytes, unsigned depth, uint32_t start, const uint8_t* memory)
{
    // A zero-width picture (R1 = 0) has no lines to place, and no banks.
    if (line_bytes == 0)
        return;
    const unsigned banks = (height * line_bytes + 8191) / 8192;
    const unsigned per_byte = 8 / depth, mask = (1u << depth) - 1;
    for (unsigned y = 0; y < height; y++) {
        const uint32_t line = (y / banks) * line_bytes + (y % banks) * 0x2000 + start;
        uint8_t* out = frame_row(frame, y);
        for (unsigned b = 0; b < line_bytes; b++) {
            const uint8_t byte = memory[(line + b) & memory_mask];
            for (unsigned p = 0; p < per_byte; p++)
                out[b * per_byte + p] = (byte >> (8 - depth * (p + 1))) & mask;
        }
    }
}

} // namespace

void render_tandy(video_frame_t& frame, indexed_registers_t& crtc, const tandy_gate_array_t& gate_array,
                  uint8_t mode_select, uint8_t color_select, const uint8_t* memory)
{
    const unsigned columns = crtc.read(1);
    const uint32_t start_words = (crtc.read(12) & 0x3Fu) * 256 + crtc.read(13), start = 2 * start_words;
    const uint8_t mode = gate_array.registers[3].value;
    uint32_t palette[16];
    for (unsigned i = 0; i < 16; i++)
        palette[i] = gate_array.colour(i);
    if (!(mode_select & 0x02)) {
        // Text follows the gate array as the 16-colour mode does; the BIOS
        // loads it with the RGBI identity.
        frame.set_format(uint16_t(columns * 8), height, 4);
        frame.set_palette(0, palette, 16);
        draw_text(frame, columns, start_words, memory);
    } else if (mode & 0x10) {
        frame.set_format(uint16_t(columns * 4), height, 4);
        frame.set_palette(0, palette, 16);
        draw_graphics(frame, 2 * columns, 4, start, memory);
    } else if ((mode_select & 0x10) && !(mode & 0x08)) {
        frame.set_format(uint16_t(columns * 8), height, 1);
        const uint32_t two[2] = {0x000000, gate_array.colour(color_select & 0x0F)};
        frame.set_palette(0, two, 2);
        draw_graphics(frame, columns, 1, start, memory);
    } else {
        frame.set_format(uint16_t(columns * 8), height, 2);
        if (frame.width != 640) {
            const unsigned s = (color_select & 0x20 ? 1 : 0) + (color_select & 0x10 ? 8 : 0);
            palette[0] = gate_array.colour(color_select & 0x0F);
            palette[1] = gate_array.colour(2 + s);
            palette[2] = gate_array.colour(4 + s);
            palette[3] = gate_array.colour(6 + s);
        }
        frame.set_palette(0, palette, 4);
        draw_graphics(frame, 2 * columns, 2, start, memory);
    }
}
