/*
 * Picks one of four picture formats from the mode select byte and gate-array register 3, then sets
 * the frame's size and palette before drawing. The CRTC supplies the width in character columns
 * and the start address, and the gate array supplies the colours. Both text and graphics wrap
 * within the 32 KiB of memory.
 */
#include "video/tandy_renderer.h"

#include "video/cga_drawing.h"
#include "video/tandy_gate_array.h"
#include "video/video_frame.h"

namespace {

constexpr uint32_t memory_mask = 0x7FFF;
constexpr unsigned height = 200;

void draw_text(video_frame_t& frame, unsigned columns, uint32_t start_words, const uint8_t* memory)
{
    for (unsigned r = 0; r < 25; r++) {
        // Wraps in words before doubling to bytes: with 80 columns and start 3FFFh, row 1 begins
        // at word 4Fh, byte 9Eh.
        const uint32_t row = ((start_words + r * columns) & 0x3FFF) * 2;
        for (unsigned k = 0; k < columns; k++)
            draw_text_cell(frame, 8 * k, 8 * r, memory[(row + 2 * k) & memory_mask],
                           memory[(row + 2 * k + 1) & memory_mask]);
    }
}

} // namespace

void render_tandy(video_frame_t& frame, indexed_registers_t& crtc, const tandy_gate_array_t& gate_array,
                  uint8_t mode_select, uint8_t color_select, const uint8_t* memory)
{
    const unsigned columns = crtc.read(1);
    // The CRTC counts the start in words of character and attribute, 14 bits wide; graphics need
    // it in bytes.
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
        // Two pixels per byte: 80 columns give 320 pixels from 160 bytes a line.
        frame.set_format(uint16_t(columns * 4), height, 4);
        frame.set_palette(0, palette, 16);
        draw_banked_graphics(frame, height, 2 * columns, 4, start, memory, memory_mask);
    } else if ((mode_select & 0x10) && !(mode & 0x08)) {
        // Eight pixels per byte, so a line is `columns` bytes long. Colour 0 is fixed black and
        // the colour select byte picks the other one.
        frame.set_format(uint16_t(columns * 8), height, 1);
        const uint32_t two[2] = {0x000000, gate_array.colour(color_select & 0x0F)};
        frame.set_palette(0, two, 2);
        draw_banked_graphics(frame, height, columns, 1, start, memory, memory_mask);
    } else {
        frame.set_format(uint16_t(columns * 8), height, 2);
        // At 640 pixels (80 columns) the first four palette registers serve directly. Other widths
        // take their four colour numbers from the colour select byte, looked up in the gate array
        // again because `palette` is being overwritten.
        if (frame.width != 640) {
            const auto numbers = four_colour_numbers(color_select);
            for (unsigned i = 0; i < 4; i++)
                palette[i] = gate_array.colour(numbers[i]);
        }
        frame.set_palette(0, palette, 4);
        draw_banked_graphics(frame, height, 2 * columns, 2, start, memory, memory_mask);
    }
}
