/*
 * Builds the font part of the ROM image on the first call and returns the same static array from
 * then on, so the pointer stays valid for callers to keep.
 */
#include "video/video_rom_font.h"

#include <array>
#include <cstring>

const uint8_t* video_rom_font_area()
{
    static const std::array<uint8_t, video_rom_font_area_size> area = [] {
        std::array<uint8_t, video_rom_font_area_size> image;
        image.fill(0xFF);
        std::memcpy(&image[video_rom_font_8x8_offset], video_rom_font_8x8, sizeof video_rom_font_8x8);
        std::memcpy(&image[video_rom_font_8x14_offset], video_rom_font_8x14, sizeof video_rom_font_8x14);
        std::memcpy(&image[video_rom_font_8x16_offset], video_rom_font_8x16, sizeof video_rom_font_8x16);
        return image;
    }();
    return area.data();
}
