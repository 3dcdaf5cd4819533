/*
 * Sizes the pixel buffer, margins included, and fills the colour tables used to turn its elements
 * into host colours.
 */
#include "video/video_frame.h"

video_frame_t::video_frame_t()
{
    palette.assign(512, 0);
    set_format(320, 200, 4);
}

void video_frame_t::set_format(uint16_t new_width, uint16_t new_height, uint8_t new_bpp)
{
    if (new_width == width && new_height == height && new_bpp == format_bpp && !pixels.empty())
        return;
    width = new_width;
    height = new_height;
    format_bpp = new_bpp;
    // Format 15 is stored in 16-bit elements; only the colour table tells it from format 16.
    bpp = new_bpp == 15 ? 16 : new_bpp;
    pitch = width + 16u;
    const size_t element = bpp <= 8 ? 1 : bpp / 8;
    pixels.resize(size_t(pitch) * (height + 16u) * element);
    redraw_requested.exchange(true);
    if (bpp != 16)
        return;
    palette.resize(65536);
    // The top bits are repeated at the bottom so that full intensity stays full: 31 becomes 248 |
    // 7 = 255.
    auto five = [](uint32_t c) { return (c << 3) | (c >> 2); };
    auto six = [](uint32_t c) { return (c << 2) | (c >> 4); };
    if (format_bpp == 16) {
        for (uint32_t v = 0; v < 65536; v++)
            palette[v] = five(v >> 11) << 16 | six((v >> 5) & 0x3F) << 8 | five(v & 0x1F);
    } else {
        // The top bit of x:5:5:5 carries no colour, so both halves of the table are the same.
        for (uint32_t v = 0; v < 32768; v++)
            palette[v] = palette[v + 32768] = five(v >> 10) << 16 | five((v >> 5) & 0x1F) << 8 | five(v & 0x1F);
    }
}

void video_frame_t::set_palette(uint8_t first, const uint32_t* colours, uint16_t count)
{
    for (uint16_t k = 0; k < count; ++k) {
        // The cast wraps the index: first = 250 with k = 10 lands on entry 4.
        const uint8_t i = uint8_t(first + k);
        palette[i] = colours[k];
        palette[256 + i] = dimmed(colours[k]);
    }
}
