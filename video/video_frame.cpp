#include "video/video_frame.h"

video_frame_t::video_frame_t() { set_format(320, 200, 8); }

void video_frame_t::set_format(uint16_t new_width, uint16_t new_height, uint8_t new_bpp)
{
    if (new_width == width && new_height == height && new_bpp == bpp && !pixels.empty())
        return;
    width = new_width;
    height = new_height;
    bpp = format_bpp = new_bpp;
    pitch = width + 16u;
    pixels.assign(static_cast<size_t>(pitch) * (height + 16u), 0);
    palette.assign(512, 0);
}

void video_frame_t::set_palette(uint8_t first, const uint32_t* colours, uint16_t count)
{
    for (uint16_t k = 0; k < count; ++k)
        palette[static_cast<uint8_t>(first + k)] = colours[k];
}
