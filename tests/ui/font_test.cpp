/*
 * Compares the built-in font with a written-out list of code points and advances, then checks its
 * compressed pixel data and the lookups on top of it. The list follows the order of the font's
 * records, so record k is compared with entry k. The data test walks each glyph's codes from the
 * first to the last byte, while the lookup test goes through the index and the text element's
 * measuring functions. That index has to be built before it is read.
 */
#include "ui/ui_font.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/ui_images.h"
#include "ui/ui_text_element.h"
#include "tests/ui/ui_test_support.h"

namespace {

struct expected_glyph_t {
    uint32_t code_point;
    int32_t advance;
};

// The repertoire in record order with its advances.
std::vector<expected_glyph_t> repertoire()
{
    // Indexed by code point minus 0x20. The entry for '?' is present to keep the positions right,
    // but the loop below skips it.
    const int32_t ascii[] = {
        7,  11, 17, 18, 18, 29, 22, 10, 11, 11, 15, 18, 10, 11, 10, 12, 18, 18, 18, 18, 18, 18, 18, 18,
        18, 18, 10, 10, 18, 18, 18, 16, 31, 20, 21, 20, 22, 19, 18, 22, 23, 10, 17, 21, 18, 26, 23, 24,
        20, 24, 21, 19, 19, 23, 19, 28, 19, 18, 19, 11, 12, 11, 18, 18, 19, 18, 20, 16, 20, 18, 11, 18,
        20, 9,  9,  18, 10, 30, 20, 19, 20, 20, 13, 15, 13, 19, 17, 26, 17, 17, 16, 11, 9,  11, 18,
    };
    // Indexed by code point minus 0xA0, with 96 entries up to 0xFF.
    const int32_t latin1[] = {
        7,  11, 18, 18, 18, 18, 9,  18, 19, 26, 12, 16, 18, 11, 16, 19, 12, 18, 13, 13, 19, 20, 21, 10,
        19, 13, 13, 16, 28, 29, 28, 16, 20, 20, 20, 20, 20, 20, 29, 20, 19, 19, 19, 19, 10, 10, 10, 10,
        23, 23, 24, 24, 24, 24, 24, 18, 24, 23, 23, 23, 23, 18, 21, 21, 18, 18, 18, 18, 18, 18, 28, 16,
        18, 18, 18, 18, 9,  9,  9,  9,  19, 20, 19, 19, 19, 19, 19, 18, 19, 19, 19, 19, 19, 17, 20, 17,
    };
    // Listed in record order, not by code point: 0x2190 comes after 0x2611. Sorting these would
    // break the comparison by position.
    const expected_glyph_t others[] = {
        {0x2013, 17}, {0x2014, 28}, {0x2018, 10}, {0x2019, 10}, {0x201C, 17}, {0x201D, 17}, {0x201E, 17},
        {0x2261, 24}, {0x2610, 28}, {0x2611, 28}, {0x2190, 22}, {0x2191, 22}, {0x2192, 22}, {0x2193, 22},
        {0x2026, 34}, {0x20AC, 18}, {0x201A, 10}, {0x0192, 18}, {0x2020, 17}, {0x2021, 17}, {0x02C6, 19},
        {0x2030, 43}, {0x0160, 19}, {0x2039, 10}, {0x0152, 30}, {0x017D, 19}, {0x2022, 11}, {0x02DC, 19},
        {0x2122, 23}, {0x0161, 15}, {0x203A, 10}, {0x0153, 29}, {0x017E, 16}, {0x0178, 18}, {0x2318, 26},
        {0x21E7, 24}, {0x2325, 33}, {0x2303, 18}, {0x21A9, 24}, {0x232B, 33}, {0xE000, 44}, {0xE001, 44},
        {0x0001, 24}, {0x0002, 24},
    };
    // '?' is record 0, ahead of the space, and serves as the fallback glyph. The total is 1 + 94 +
    // 96 + 44 = 235 entries.
    std::vector<expected_glyph_t> list{{'?', 16}};
    for (uint32_t c = 0x20; c <= 0x7E; ++c)
        if (c != '?')
            list.push_back({c, ascii[c - 0x20]});
    for (uint32_t c = 0xA0; c <= 0xFF; ++c)
        list.push_back({c, latin1[c - 0xA0]});
    list.insert(list.end(), std::begin(others), std::end(others));
    return list;
}

// Decodes row by row, as each call returns where the next row's codes begin, and stops at the
// first pixel with coverage. A glyph of zero width gives empty rows and so has no ink.
bool has_ink(const ui_font_glyph_t& glyph)
{
    std::vector<uint8_t> row(size_t(std::max(glyph.width, 0)));
    const uint8_t* data = ui_font.coverage + glyph.data_offset;
    for (int32_t r = 0; r < glyph.height; ++r) {
        data = decode_ui_font_row(data, glyph.width, row.data());
        for (uint8_t c : row)
            if (c)
                return true;
    }
    return false;
}

TEST(ui_font, records_in_order_with_their_advances)
{
    EXPECT_EQ(ui_font.header[1], 44);
    std::vector<expected_glyph_t> expected = repertoire();
    // Stops the test on a mismatch, since the loop below indexes the font's records by the list's
    // size.
    ASSERT_EQ(expected.size(), size_t(ui_font_glyph_count));
    for (size_t k = 0; k < expected.size(); ++k) {
        const ui_font_glyph_t& glyph = ui_font.glyphs[k];
        SCOPED_TRACE(glyph.code_point);
        EXPECT_EQ(uint32_t(glyph.code_point), expected[k].code_point);
        EXPECT_EQ(glyph.advance, expected[k].advance);
        EXPECT_EQ(glyph.height, 44);
        EXPECT_GE(glyph.x_offset, -1);
        EXPECT_LE(glyph.x_offset, 9);
    }
}

TEST(ui_font, glyphs_decode_to_their_cells_back_to_back)
{
    int32_t offset = 0;
    // Each glyph must start exactly where the one before it ended. One without width takes no
    // bytes, so the next glyph has the same offset.
    for (const ui_font_glyph_t& glyph : ui_font.glyphs) {
        SCOPED_TRACE(glyph.code_point);
        ASSERT_EQ(glyph.data_offset, offset);
        // Count the pixels each row's codes stand for.
        const uint8_t* data = ui_font.coverage + offset;
        // A width of zero or less has no codes to read.
        for (int32_t r = 0; r < glyph.height && glyph.width > 0; ++r) {
            int32_t pixels = 0;
            while (pixels < glyph.width) {
                uint8_t code = *data++;
                // A code below 0x80 stands for one pixel, and any other is followed by a byte with
                // the length of its run. For a width of 20, five single codes and one run of 15
                // fill the row with seven bytes.
                pixels += code < 0x80 ? 1 : *data++;
            }
            ASSERT_EQ(pixels, glyph.width) << "row " << r; // no run crosses a row
        }
        offset = int32_t(data - ui_font.coverage);
    }
    // The last glyph has to end at the end of the data, with no bytes left over.
    EXPECT_EQ(uint32_t(offset), ui_font.coverage_size);
}

TEST(ui_font, empty_glyphs_and_lookups)
{
    // The lookups below read ui_font_index directly, so it has to be filled first.
    build_ui_font_index();
    // These have records and advances of their own but draw nothing, which is different from
    // falling back to '?'.
    for (uint32_t c : {0x20u, 0xA0u, 0x02u})
        EXPECT_FALSE(has_ink(ui_font_record(ui_font_index[c]))) << c;
    for (uint32_t c : {uint32_t('A'), 0x2611u, 0xE001u, 0x01u})
        EXPECT_TRUE(has_ink(ui_font_record(ui_font_index[c]))) << c;

    // No glyph of their own, or an empty image slot: the '?' record.
    for (uint32_t c : {0x09u, 0x0Du, 0x100u, 0x3042u, 0xE80Cu, 0xE80Fu, 0xE810u, 0xF000u}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(ui_text_element_t::glyph_advance(c), 16);
        EXPECT_EQ(ui_text_element_t::glyph_height(c), 44);
    }
    // Past 16 bits there is no fallback to '?', and the glyph measures zero.
    EXPECT_EQ(ui_text_element_t::glyph_advance(0x10000), 0);
    EXPECT_EQ(ui_text_element_t::glyph_height(0x10000), 0);
    EXPECT_EQ(ui_text_element_t::glyph_advance(0x02), 24);
    // The underline flag travels in the same integer as the character and must be removed before
    // the lookup, which then finds the space's 7.
    EXPECT_EQ(ui_text_element_t::glyph_advance(' ' | ui_text_element_t::underline_bit), 7);

    // An image slot draws its image at the image's own size.
    std::vector<uint8_t> png = png_bytes(solid_image(110, 24, 0xFFFFFFFF));
    // Code points from 0xE800 name image slots, so 0xE801 is slot 1. While the slot is filled, the
    // image's 110 by 24 replaces the measures of '?'.
    ui_images[1] = std::make_unique<zul::png_bitmap_t>(zul::safe_buffer_t(png.data(), png.size()));
    EXPECT_EQ(ui_text_element_t::glyph_advance(0xE801), 110);
    EXPECT_EQ(ui_text_element_t::glyph_width(0xE801), 110);
    EXPECT_EQ(ui_text_element_t::glyph_height(0xE801), 24);
    // Emptying the slot brings the fallback back and leaves the global array as other tests expect
    // it.
    ui_images[1].reset();
    EXPECT_EQ(ui_text_element_t::glyph_advance(0xE801), 16);
}

} // namespace
