/*
 * Checks the tables and arithmetic behind the VESA BIOS replies: the 256-byte information blocks,
 * the lookup of modes by number, and the line length limits and replies. The expected page, line
 * and pixel counts follow from 4 MiB of video memory. Everything is called as plain functions,
 * without a machine or an adapter.
 */
#include "video/vesa_modes.h"

#include <gtest/gtest.h>

namespace {

// Reads a little-endian 16-bit field; at + 1 must still lie inside the block.
uint32_t word(const vesa_block_t& block, unsigned at) { return block[at] | block[at + 1] << 8; }

TEST(vesa_modes, information_block_points_into_the_rom)
{
    const vesa_block_t block = vbe_info_block();
    // Fields are little-endian: 00 40 00 C0 is offset 4000h in segment C000h, and the final 40 00
    // is 64 blocks of 64 KiB, or 4 MiB.
    const uint8_t head[20] = {'V', 'E', 'S', 'A', 0x00, 0x02, 0x00, 0x40, 0x00, 0xC0,
                              0x01, 0x00, 0x00, 0x00, 0x10, 0x40, 0x00, 0xC0, 0x40, 0x00};
    for (unsigned i = 0; i < 20; ++i)
        EXPECT_EQ(block[i], head[i]) << i;
    for (unsigned i = 20; i < 256; ++i)
        ASSERT_EQ(block[i], 0) << i;
}

TEST(vesa_modes, mode_information_per_record)
{
    // The page count is 4 MiB / (bytes_per_line * height), rounded down. For mode 101h 4194304 /
    // 307200 gives 13, stored as 12.
    struct case_t {
        uint16_t mode;
        uint32_t bytes_per_line, width, height, bits, pages_minus_one;
    } const cases[] = {
        {0x101, 640, 640, 480, 8, 12},  {0x110, 1280, 640, 480, 16, 5}, {0x11B, 3840, 1280, 1024, 24, 0},
        {0x102, 400, 800, 600, 4, 16},  {0x10D, 640, 320, 200, 16, 31},
    };
    for (const case_t& c : cases) {
        const vesa_mode_t* mode = find_vesa_mode(c.mode);
        ASSERT_NE(mode, nullptr) << std::hex << c.mode;
        const vesa_block_t block = vbe_mode_info_block(*mode);
        EXPECT_EQ(word(block, 0x00), 0x00BBu);
        EXPECT_EQ(word(block, 0x02), 0x0707u);
        EXPECT_EQ(word(block, 0x04), 0x40u);
        EXPECT_EQ(word(block, 0x06), 0x40u);
        EXPECT_EQ(word(block, 0x08), 0xA000u);
        EXPECT_EQ(word(block, 0x0A), 0xB000u);
        EXPECT_EQ(word(block, 0x10), c.bytes_per_line) << std::hex << c.mode;
        EXPECT_EQ(word(block, 0x12), c.width);
        EXPECT_EQ(word(block, 0x14), c.height);
        EXPECT_EQ(word(block, 0x16), 0x0808u);
        EXPECT_EQ(block[0x18], 1);
        EXPECT_EQ(block[0x19], c.bits);
        EXPECT_EQ(block[0x1A], 1);
        EXPECT_EQ(block[0x1B], 4);
        EXPECT_EQ(block[0x1D], c.pages_minus_one) << std::hex << c.mode;
        for (unsigned i = 0x1E; i < 256; ++i)
            ASSERT_EQ(block[i], 0);
    }
    // Flag bits, numbers past the table and the empty records are refused.
    for (const uint16_t refused : {0x4101, 0x8101, 0x11C, 0xFF, 0x108, 0x10C})
        EXPECT_EQ(find_vesa_mode(refused), nullptr) << std::hex << refused;
}

TEST(vesa_modes, logical_line_limits_and_replies)
{
    EXPECT_EQ(vbe_line_limit(480, 8), 4096u);
    // 4 MiB over 1024 lines leaves 4096 bytes, or 1365 whole pixels of 3 bytes. The 480 lines
    // above would have room for 8738, so 4096 is a cap there.
    EXPECT_EQ(vbe_line_limit(1024, 24), 1365u);
    EXPECT_EQ(vbe_line_limit(0, 8), 0u);
    EXPECT_EQ(vbe_line_limit(480, 0), 0u);
    const vbe_line_reply_t reply = vbe_line_reply(1024, 8);
    EXPECT_EQ(reply.bytes_per_line, 1024);
    EXPECT_EQ(reply.pixels, 1024);
    EXPECT_EQ(reply.lines, 4096);
    // 15 bits take two whole bytes per pixel.
    EXPECT_EQ(vbe_line_reply(1024, 15).bytes_per_line, 2048);
    // Short lines: the line count stops at what DX holds instead of wrapping.
    EXPECT_EQ(vbe_line_reply(128, 8).lines, 32768);
    // 4 MiB / 64 is 65536, which 16 bits would wrap to 0; the 48 bytes below give 87381, which
    // would wrap to 21845.
    EXPECT_EQ(vbe_line_reply(64, 8).lines, 0xFFFF);
    EXPECT_EQ(vbe_line_reply(48, 8).lines, 0xFFFF);
    // After a standard mode set the line is 0 pixels: no division by zero.
    EXPECT_EQ(vbe_line_reply(0, 0).lines, 0);
}

} // namespace
