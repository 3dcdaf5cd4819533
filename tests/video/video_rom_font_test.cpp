#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "video/video_rom_font.h"

namespace {

struct font_case_t {
    const char* name;
    const uint8_t* glyphs;
    unsigned height;
    std::vector<uint8_t> letter_a;
};

const font_case_t fonts[] = {
    {"8x8", video_rom_font_8x8, 8, {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
    {"8x14", video_rom_font_8x14, 14, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
    {"8x16", video_rom_font_8x16, 16,
     {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
};

TEST(video_rom_font, glyph_a_and_full_character_set)
{
    for (const font_case_t& font : fonts) {
        SCOPED_TRACE(font.name);
        EXPECT_EQ(std::vector<uint8_t>(font.glyphs + 0x41 * font.height, font.glyphs + 0x42 * font.height),
                  font.letter_a);
        // Only NUL, space and the no-break space are blank; a glyph missing
        // from the source would show as another blank cell.
        for (unsigned g = 0; g < 256; g++) {
            const uint8_t* rows = font.glyphs + g * font.height;
            const bool blank = std::all_of(rows, rows + font.height, [](uint8_t r) { return r == 0; });
            EXPECT_EQ(blank, g == 0x00 || g == 0x20 || g == 0xFF) << std::hex << g;
        }
        const uint8_t* block = font.glyphs + 0xDB * font.height;
        EXPECT_TRUE(std::all_of(block, block + font.height, [](uint8_t r) { return r == 0xFF; })) << "full block";
    }
}

} // namespace
