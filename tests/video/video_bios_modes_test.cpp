/*
 * Checks the mode parameter tables of the CGA, Tandy, EGA and VGA kinds: their sizes, the entries
 * they share and selected bytes. An entry is a flat array of bytes, and the mode_parameter names
 * are offsets into it, so a CRTC register is found by adding its index to the crtc offset. The
 * tables are read directly, without a machine.
 */
#include "video/video_bios_modes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace mode_parameter;

std::vector<uint8_t> slice(const mode_parameters_t& entry, unsigned from, unsigned count)
{
    // Copies count bytes starting at from; the range must lie within the entry, as nothing checks
    // it.
    return {entry.begin() + from, entry.begin() + from + count};
}

TEST(video_bios_modes, tables_cover_each_kind)
{
    // Tables are indexed by mode number, so the size is the highest mode plus one: 11 for Tandy's
    // 0Ah, 17 for 10h and 20 for 13h.
    EXPECT_EQ(cga_mode_parameters().size(), 8u);
    EXPECT_EQ(tandy_mode_parameters().size(), 11u);
    EXPECT_EQ(ega_mode_parameters().size(), 17u);
    EXPECT_EQ(vga_mode_parameters().size(), 20u);
    for (unsigned mode = 0; mode < 8; ++mode)
        EXPECT_EQ(tandy_mode_parameters()[mode], cga_mode_parameters()[mode]) << mode;
    // VGA has no mode 09h; an entry of zeros holds its place so that later modes keep their index.
    for (const uint8_t byte : vga_mode_parameters()[9])
        EXPECT_EQ(byte, 0);
}

TEST(video_bios_modes, entries_spot_checks)
{
    const mode_parameters_t& cga6 = cga_mode_parameters()[6];
    EXPECT_EQ(cga6[columns], 80);
    EXPECT_EQ(cga6[rows_minus_one], 24);
    EXPECT_EQ(page_size_of(cga6), 0x4000);
    EXPECT_EQ(cga6[misc_output], 0x1E);
    // CRTC registers 00h to 0Ch in order.
    EXPECT_EQ(slice(cga6, crtc, 13), (std::vector<uint8_t>{0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70, 0x02, 0x01,
                                                           0x06, 0x07, 0x00}));
    const mode_parameters_t& tandy9 = tandy_mode_parameters()[9];
    EXPECT_EQ(page_size_of(tandy9), 0x8000);
    EXPECT_EQ(tandy9[misc_output], 0x2B);
    // Counts 8 KiB units: 8000h >> 13 is 4.
    EXPECT_EQ(page_size_of(tandy9) >> 13, 4);

    const mode_parameters_t& ega10 = ega_mode_parameters()[0x10];
    EXPECT_EQ(ega10[character_height], 14);
    // The sequential planar form of a card with more than 64 KiB.
    EXPECT_EQ(slice(ega10, sequencer, 5), (std::vector<uint8_t>{0x01, 0x0F, 0x00, 0x06, 0xA7}));
    EXPECT_EQ(ega10[crtc + 0x13], 0x28);
    EXPECT_EQ(ega10[crtc + 0x17], 0xE3);
    EXPECT_EQ(ega10[crtc + 0x18], 0xFF);
    EXPECT_EQ(slice(ega10, graphics, 9), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x00, 0x05, 0x0F, 0xFF}));

    const mode_parameters_t& vga3 = vga_mode_parameters()[3];
    EXPECT_EQ(vga3[crtc + 0x0A], 0x0B);
    EXPECT_EQ(vga3[crtc + 0x0B], 0x0C);
    EXPECT_EQ(vga3[misc_output], 0xA3);
    const mode_parameters_t& vga12 = vga_mode_parameters()[0x12];
    // The byte holds the rows less one, so 29 means 30 rows.
    EXPECT_EQ(vga12[rows_minus_one], 29);
    EXPECT_EQ(page_size_of(vga12), 0xA000);
    EXPECT_EQ(vga12[misc_output], 0xE3);
    EXPECT_EQ(vga12[crtc + 0x12], 0xDF);
    const mode_parameters_t& vga13 = vga_mode_parameters()[0x13];
    EXPECT_EQ(slice(vga13, sequencer, 4), (std::vector<uint8_t>{0x01, 0x0F, 0x00, 0x0E}));
    EXPECT_EQ(vga13[attribute + 0x10], 0x41);
    EXPECT_EQ(vga13[attribute + 0x0F], 0x0F);
    EXPECT_EQ(vga13[graphics + 5], 0x40);
    EXPECT_EQ(vga13[crtc + 0x14], 0x40);
}

} // namespace
