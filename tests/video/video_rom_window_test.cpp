#include "video/video_rom_window.h"

#include "video/video_rom_font.h"

#include <gtest/gtest.h>

namespace {

// `size` bytes from `address`, low byte first, each offset wrapping within
// the ROM, as the CPU's wide reads split them.
uint32_t video_rom_read(uint32_t address, unsigned size)
{
    uint32_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value |= uint32_t{video_rom_byte(address + i)} << 8 * i;
    return value;
}

TEST(video_rom_window, fonts_vesa_strings_and_filler)
{
    struct case_t {
        uint32_t address;
        unsigned size;
        uint32_t value;
    } const cases[] = {
        {0xC1041, 1, video_rom_font_8x8[8 * 8 + 1]},
        {0xC0FFF, 2, 0xFFu | uint32_t{video_rom_font_8x8[0]} << 8},
        {0xC1000 + 0x41 * 8, 4, 0xCCCC7830},
        {0xC2000 + 0x41 * 14 + 2, 2, 0x3810},
        {0xC3000 + 0x41 * 16 + 10, 2, 0xC6C6},
        {0xC4000, 1, 0x56},
        {0xC400A, 4, 0x00000041},
        {0xC4010, 2, 0x0100},
        {0xC401E, 4, 0x010D0107},
        {0xC403C, 4, 0xFFFF011B},
        {0xC4040, 4, 0},
        {0xC40FF, 2, 0xFF00},
        {0xCFFFF, 2, 0xFFu | uint32_t{video_rom_font_area()[0]} << 8},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(video_rom_read(c.address, c.size), c.value) << std::hex << c.address;
}

} // namespace
