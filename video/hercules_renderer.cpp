/*
 * Draws a fixed 720 x 352 picture from card memory in one of three ways: blank when display mode
 * bit 3 is clear, graphics when both the configuration switch and the mode select it, otherwise
 * text. The text and graphics paths load their own palette, then take the start address from CRTC
 * registers 12 and 13.
 */
#include "video/hercules_renderer.h"

#include "video/register_file.h"
#include "video/video_frame.h"
#include "video/video_rom_font.h"

#include <cstring>

// Indexed by monitor, then by pixel value: 0 is the background, 2 normal text, 3 bright.
const uint32_t hercules_shades[3][4] = {
    {0x020D03, 0x148023, 0x21CD38, 0x28FF40},
    {0x0D0900, 0x805A00, 0xCD8F00, 0xFFB000},
    {0x0B0D0D, 0x718080, 0xB4CDCD, 0xE0FFFF},
};

namespace {

constexpr unsigned width = 720, height = 352;

void draw_text(video_frame_t& frame, indexed_registers_t& crtc, uint8_t display_mode, const uint32_t* shades,
               const uint8_t* memory)
{
    frame.set_palette(0, shades, 4);
    const uint32_t start = crtc.read(12) * 512u + crtc.read(13) * 2u;
    for (unsigned r = 0; r < 25; r++) {
        // Only the row's start wraps within 32 KiB; its 160 bytes may run past, so `memory` must
        // extend beyond 8000h.
        const uint8_t* cells = memory + ((start + 160 * r) & 0x7FFE);
        for (unsigned c = 0; c < 80; c++) {
            const uint8_t character = cells[2 * c], attribute = cells[2 * c + 1];
            uint8_t fg = uint8_t(2 + ((attribute >> 3) & 1)), bg = 0;
            // Reverse video: 70h gives 0 on 2, and F0h gives 0 on 3 unless display mode bit 5 is
            // set, which keeps 2.
            if ((attribute & 0x70) == 0x70) {
                fg = (attribute >> 3) & 1;
                bg = uint8_t(display_mode & 0x20 ? 2 : 2 + (attribute >> 7));
            }
            // Attributes 00h, 08h, 80h and 88h show no dots.
            const bool blank = !(attribute & 0x77);
            const bool ninth = character >= 0xC0 && character <= 0xDF;
            for (unsigned l = 0; l < 14; l++) {
                const uint8_t bits = blank ? 0 : video_rom_font_8x14[character * 14 + l];
                uint8_t* out = frame.row(14 * r + l) + 9 * c;
                for (unsigned x = 0; x < 8; x++)
                    out[x] = bits & (0x80 >> x) ? fg : bg;
                // The font is 8 dots wide in a 9-dot cell; C0h to DFh repeat the eighth so that
                // horizontal lines join.
                out[8] = ninth && (bits & 1) ? fg : bg;
            }
        }
    }
}

void draw_graphics(video_frame_t& frame, indexed_registers_t& crtc, const uint32_t* shades, const uint8_t* memory)
{
    const uint32_t palette[2] = {shades[0], shades[3]};
    frame.set_palette(0, palette, 2);
    const uint32_t start = (crtc.read(12) & 0x3Fu) * 512 + crtc.read(13) * 2u;
    for (unsigned y = 0; y < height; y++) {
        const uint8_t* bytes = memory + (y / 4) * 90 + (y % 4) * 0x2000 + start;
        uint8_t* out = frame.row(y);
        for (unsigned b = 0; b < 90; b++)
            for (unsigned x = 0; x < 8; x++)
                out[8 * b + x] = (bytes[b] >> (7 - x)) & 1;
    }
}

} // namespace

void render_hercules(video_frame_t& frame, indexed_registers_t& crtc, uint8_t display_mode,
                     uint8_t configuration_switch, uint8_t monitor, const uint8_t* memory)
{
    frame.set_format(width, height, 2);
    const uint32_t* shades = hercules_shades[monitor < 3 ? monitor : 0];
    if (!(display_mode & 0x08)) {
        for (unsigned y = 0; y < height; y++)
            std::memset(frame.row(y), 0, width);
    } else if ((configuration_switch & 1) && (display_mode & 2)) {
        draw_graphics(frame, crtc, shades, memory);
    } else {
        draw_text(frame, crtc, display_mode, shades, memory);
    }
}
