/*
 * Checks the lists of port writes that a mode parameter entry is turned into, without a machine to
 * run them on. A write is a port, a value and a width in bits; a 16-bit write to an index port
 * carries the index in its low byte and the data in its high byte. The order of the writes is part
 * of the result, so most checks address them by position.
 */
#include "video/video_bios_programming.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// For checks where the position of a write does not matter.
bool contains(const std::vector<port_write_t>& writes, port_write_t write)
{
    return std::find(writes.begin(), writes.end(), write) != writes.end();
}

TEST(video_bios_programming, cga_mode_control_and_colour_select)
{
    const mode_programming_t out = program_cga(cga_mode_parameters()[6], 0x06, 0x3D4);
    EXPECT_EQ(out.mode_control, 0x1E);
    EXPECT_EQ(out.colour_select, 0x3F);
    EXPECT_EQ(out.clear_size, 0x4000u);
    // Twenty-five CRTC registers come first, then mode control at position 25 and colour select at
    // 26.
    ASSERT_EQ(out.writes.size(), 25u + 2u);
    EXPECT_EQ(out.writes[0], (port_write_t{0x3D4, 0x3800, 16}));
    EXPECT_EQ(out.writes[25], (port_write_t{0x3D8, 0x1E, 8}));
    EXPECT_EQ(out.writes[26], (port_write_t{0x3D9, 0x3F, 8}));
    // The mode control port follows the CRTC port, four above it: 3D8h for 3D4h and 3B8h for 3B4h.
    EXPECT_EQ(program_cga(cga_mode_parameters()[7], 0x07, 0x3B4).writes[25], (port_write_t{0x3B8, 0x29, 8}));
}

TEST(video_bios_programming, tandy_gate_array)
{
    const mode_programming_t nine = program_tandy(tandy_mode_parameters()[9], 0x09, 0x3D4);
    EXPECT_EQ(nine.clear_size, 0x8000u);
    // The gate array takes an index at 3DAh and then data at 3DEh, so the last two writes put 14h
    // into register 03h.
    const std::vector<port_write_t> tail(nine.writes.end() - 2, nine.writes.end());
    EXPECT_EQ(tail, (std::vector<port_write_t>{{0x3DA, 0x03, 8}, {0x3DE, 0x14, 8}}));

    const mode_programming_t ten = program_tandy(tandy_mode_parameters()[0x0A], 0x0A, 0x3D4);
    EXPECT_EQ(ten.colour_select, 0x00);
    // The identity palette 10h-1Fh, then 11h-13h rewritten.
    const size_t palette_end = 25 + 2 + 32;
    // Sixteen index and data pairs make the 32 writes after the first 27, so the palette ends at
    // position 59 and its last pair puts 0Fh into register 1Fh.
    EXPECT_EQ(ten.writes[palette_end - 2], (port_write_t{0x3DA, 0x1F, 8}));
    EXPECT_EQ(ten.writes[palette_end - 1], (port_write_t{0x3DE, 0x0F, 8}));
    const std::vector<port_write_t> rewrite(ten.writes.begin() + palette_end, ten.writes.begin() + palette_end + 6);
    EXPECT_EQ(rewrite, (std::vector<port_write_t>{{0x3DA, 0x11, 8}, {0x3DE, 0x03, 8}, {0x3DA, 0x12, 8},
                                                  {0x3DE, 0x05, 8}, {0x3DA, 0x13, 8}, {0x3DE, 0x0F, 8}}));
    EXPECT_EQ(program_tandy(tandy_mode_parameters()[7], 0x07, 0x3B4).clear_size, 0x1000u);
}

TEST(video_bios_programming, vga_order_and_cursor)
{
    const mode_programming_t out = program_ega_vga(vga_mode_parameters()[3], 0x3D4, false);
    // Made from CRTC registers 0Ah and 0Bh, with the start line in the high byte.
    EXPECT_EQ(out.cursor_shape, 0x0B0C);
    EXPECT_EQ(out.clear_size, 0x8000u);
    // The first write puts the sequencer in reset, which must last until the clocking and the
    // miscellaneous output are set; 0300h releases it. The last one writes zero to CRTC 11h, which
    // lifts the write protection of CRTC 00h to 07h before the 25 CRTC writes follow.
    const std::vector<port_write_t> head(out.writes.begin(), out.writes.begin() + 8);
    EXPECT_EQ(head, (std::vector<port_write_t>{{0x3C4, 0x0100, 16},
                                               {0x3C4, 0x0101, 16},
                                               {0x3C4, 0x0302, 16},
                                               {0x3C4, 0x0003, 16},
                                               {0x3C4, 0x0204, 16},
                                               {0x3C2, 0xA3, 8},
                                               {0x3C4, 0x0300, 16},
                                               {0x3D4, 0x0011, 16}}));
    // The eight writes above, 25 CRTC, 20 attribute and 9 graphics registers.
    EXPECT_EQ(out.writes.size(), 8u + 25u + 20u + 9u);
    // Attribute register 10h gets 08h, at position 8 + 25 + 16 = 49.
    EXPECT_EQ(out.writes[8 + 25 + 0x10], (port_write_t{0x3C0, 0x0810, 16}));
    EXPECT_TRUE(contains(out.writes, {0x3D4, 0x0B0A, 16}));
    EXPECT_EQ(out.writes.back(), (port_write_t{0x3CE, 0xFF08, 16}));
    EXPECT_EQ(program_ega_vga(vga_mode_parameters()[0x13], 0x3D4, true).clear_size, 0x10000u);

    std::vector<port_write_t> dac;
    append_dac_writes(dac, default_dac(0x03, 0));
    // Each of the 64 entries takes three writes. The first is 16 bits wide and covers two ports:
    // 2A07h puts index 7 in 3C8h and red 2Ah in 3C9h; green and blue follow as bytes.
    ASSERT_EQ(dac.size(), 64u * 3u);
    EXPECT_EQ(dac[7 * 3], (port_write_t{0x3C8, 0x2A07, 16}));
    EXPECT_EQ(dac[7 * 3 + 1], (port_write_t{0x3C9, 0x2A, 8}));
}

} // namespace
