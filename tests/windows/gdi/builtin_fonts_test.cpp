// The built-in fonts' data against their table: metrics, repertoire, the
// max advance, and every image inside the bits and the cell.

#include "windows/gdi/builtin_fonts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace windows_test {
namespace {

using windows::builtin_fonts;
using windows::glyph_t;

// Checks the generated font data in builtin_fonts against a hand-kept table with one row per font,
// matched by index. Each font's metrics are one array of 32-bit words: seven header words, then
// seven-word glyph records read as glyph_t, ended by a record whose first word is 0. The tests
// walk that array in steps of seven from word 7, comparing header fields, the order of codes,
// advances and the packing of the images. Image bytes themselves are not looked at, only where
// each image starts and ends.
struct row_t {
    const char16_t* face;
    uint16_t min_height, max_height, min_weight, max_weight;
    int32_t height, ascent, descent, internal, external, average, max_advance, weight;
    uint32_t default_char, glyphs;
};

// The order must follow builtin_fonts. Fonts whose default character is 0x20AC have 233 glyphs
// because the common repertoire already holds it: 95 + 96 + 42 codes. The others add their default
// character and have 234.
const row_t table[14] = {
    {u"System", 0, 28, 0, 999, 16, 13, 3, 3, 0, 7, 16, 700, 0x20AC, 233},
    {u"FixedSys", 0, 26, 0, 550, 15, 12, 3, 3, 0, 8, 15, 400, 0x20AC, 233},
    {u"Courier", 0, 15, 0, 550, 13, 11, 2, 0, 0, 8, 13, 400, 0x20AC, 233},
    {u"MS Sans Serif", 0, 15, 0, 550, 13, 11, 2, 2, 0, 5, 13, 400, 0x0081, 234},
    {u"MS Sans Serif", 0, 15, 551, 999, 13, 11, 2, 2, 0, 6, 13, 700, 0x0081, 234},
    {u"MS Sans Serif", 16, 19, 0, 550, 16, 13, 3, 3, 0, 7, 16, 400, 0x0081, 234},
    {u"Tahoma", 13, 13, 0, 550, 13, 11, 2, 2, 0, 5, 15, 400, 0x001F, 234},
    {u"Tahoma", 13, 13, 551, 999, 13, 11, 2, 2, 0, 6, 18, 700, 0x001F, 234},
    {u"MS Shell Dlg", 13, 13, 0, 550, 13, 11, 2, 2, 0, 5, 13, 400, 0x001F, 234},
    {u"Times Roman", 15, 15, 551, 999, 15, 12, 3, 3, 0, 6, 15, 700, 0x001F, 234},
    {u"Times New Roman", 14, 14, 0, 550, 14, 11, 3, 3, 0, 4, 14, 400, 0x001F, 234},
    {u"Arial", 12, 12, 551, 999, 12, 10, 2, 2, 0, 5, 12, 700, 0x001F, 234},
    {u"Arial", 16, 16, 551, 999, 16, 13, 3, 3, 0, 6, 16, 700, 0x001F, 234},
    {u"Arial", 24, 24, 0, 550, 24, 19, 5, 3, 1, 9, 24, 400, 0x001F, 234},
};

// The repertoire every font has, '?' first, without the default character.
std::vector<uint32_t> common_repertoire()
{
    // Order counts, since the glyph test compares the codes as a sequence: '?' leads and is
    // skipped in the loop below.
    std::vector<uint32_t> codes{'?'};
    for (uint32_t c = 0x20; c <= 0x7E; ++c)
        if (c != '?')
            codes.push_back(c);
    for (uint32_t c = 0xA0; c <= 0xFF; ++c)
        codes.push_back(c);
    const uint32_t others[] = {0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E, 0x0192, 0x02C6, 0x02DC,
                               0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021,
                               0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122, 0x2190, 0x2191, 0x2192,
                               0x2193, 0x21A9, 0x21E7, 0x2261, 0x2303, 0x2318, 0x2325, 0x232B, 0x2610, 0x2611,
                               0xE000, 0xE001};
    codes.insert(codes.end(), std::begin(others), std::end(others));
    return codes;
}

// Bytes of the generated bits arrays, which the table does not carry.
size_t bits_end(const uint32_t* metrics)
{
    // Finds the furthest byte that an image reaches. Rows are whole bytes, so an image 9 wide and
    // 13 high takes 13 * 2 = 26. Glyphs without an image are left out, as their offset and size
    // describe no bytes.
    size_t end = 0;
    for (uint32_t at = 7; metrics[at]; at += 7) {
        const glyph_t& g = *reinterpret_cast<const glyph_t*>(metrics + at);
        if (g.width > 0 && g.height > 0)
            end = std::max(end, size_t(g.offset) + size_t(g.height) * size_t((g.width + 7) / 8));
    }
    return end;
}

TEST(builtin_fonts, descriptions_and_metrics_match_the_table)
{
    // Entry 14 ends the list with null pointers; the loop stays below it because it dereferences
    // both.
    EXPECT_EQ(builtin_fonts[14].face, nullptr);
    EXPECT_EQ(builtin_fonts[14].metrics, nullptr);
    for (int n = 0; n < 14; ++n) {
        SCOPED_TRACE("font " + std::to_string(n));
        const row_t& row = table[n];
        const windows::font_description_t& d = builtin_fonts[n];
        // Wrapped in strings to compare the text; the bare pointers would compare addresses.
        EXPECT_EQ(std::u16string(d.face), std::u16string(row.face));
        EXPECT_EQ(d.min_height, row.min_height);
        EXPECT_EQ(d.max_height, row.max_height);
        EXPECT_EQ(d.min_weight, row.min_weight);
        EXPECT_EQ(d.max_weight, row.max_weight);
        const uint32_t* m = d.metrics;
        EXPECT_EQ(m[0], 999999u);
        // Two 16-bit values share a word, the first in the low half. For System, height 16 and
        // average 7 make 0x00070010, and the next word, descent 3 and ascent 13, makes 0x000D0003.
        EXPECT_EQ(m[1], uint32_t(row.height) | uint32_t(row.average) << 16);
        EXPECT_EQ(m[2], uint32_t(row.descent) | uint32_t(row.ascent) << 16);
        EXPECT_EQ(m[3], uint32_t(row.external) | uint32_t(row.internal) << 16);
        EXPECT_EQ(m[4], uint32_t(row.weight));
        EXPECT_EQ(m[5], 0x20u | row.default_char << 16);
        EXPECT_EQ(m[6], 0u);
        // This one checks the table itself: ascent and descent must add up to the height.
        EXPECT_EQ(row.height, row.ascent + row.descent);
    }
}

TEST(builtin_fonts, glyphs_cover_the_repertoire_inside_their_cells)
{
    for (int n = 0; n < 14; ++n) {
        SCOPED_TRACE("font " + std::to_string(n));
        const row_t& row = table[n];
        const uint32_t* m = builtin_fonts[n].metrics;
        std::vector<uint32_t> expected = common_repertoire();
        // The extra default character, 0x1F or 0x81, comes last in the data although its code is
        // low, so it is appended and not sorted in.
        if (row.default_char < 0x100)
            expected.push_back(row.default_char);
        std::vector<uint32_t> codes;
        int32_t max_advance = 0;
        uint32_t next_offset = 0;
        uint32_t at = 7;
        for (; m[at]; at += 7) {
            const glyph_t& g = *reinterpret_cast<const glyph_t*>(m + at);
            codes.push_back(g.code);
            // Taken before the blank glyphs are skipped, so a space counts towards the widest
            // advance and the code list as well.
            max_advance = std::max(max_advance, g.advance);
            EXPECT_EQ(g.descent, row.descent);
            EXPECT_GT(g.advance, 0) << std::hex << g.code;
            if (g.width < 1)
                continue;
            // Cell-high images, back to back, inside the pen's column.
            EXPECT_EQ(g.height, row.height) << std::hex << g.code;
            // Each image must start where the one before it ended, with no gap or overlap; blank
            // glyphs take no bytes and leave next_offset alone.
            EXPECT_EQ(g.offset, next_offset) << std::hex << g.code;
            EXPECT_GE(g.x_offset, 0) << std::hex << g.code;
            // The limit is the font's widest advance and not the glyph's own, so an image may
            // reach past its own advance.
            EXPECT_LE(g.x_offset + g.width, row.max_advance) << std::hex << g.code;
            next_offset += uint32_t(g.height * ((g.width + 7) / 8));
        }
        EXPECT_EQ(codes, expected);
        EXPECT_EQ(codes.size(), size_t(row.glyphs));
        EXPECT_EQ(max_advance, row.max_advance);
        // Two ways to the size of the bits: the furthest end of an image and the sum of all image
        // sizes. They agree when the images are packed.
        EXPECT_EQ(bits_end(m), size_t(next_offset));
    }
}

TEST(builtin_fonts, spaces_have_no_image_and_the_strikes_pitch_8)
{
    for (int n = 0; n < 14; ++n) {
        const uint32_t* m = builtin_fonts[n].metrics;
        for (uint32_t at = 7; m[at]; at += 7) {
            const glyph_t& g = *reinterpret_cast<const glyph_t*>(m + at);
            // Space and no-break space still have an advance, but their width must be below 1.
            if (g.code == 0x20 || g.code == 0xA0)
                EXPECT_LT(g.width, 1) << n;
            // From 2190h on the repertoire is the symbols and the rings.
            const bool full_column = g.code >= 0x2190;
            // Rows 1 and 2 are FixedSys and Courier. Their codes below 0x100 share one advance of
            // 8, while their symbols from 0x2190 on take the full 15 or 13.
            if ((n == 1 || n == 2) && g.code < 0x100)
                EXPECT_EQ(g.advance, 8) << n << ' ' << std::hex << g.code;
            if (full_column)
                EXPECT_EQ(g.advance, table[n].max_advance) << n << ' ' << std::hex << g.code;
        }
    }
}

// The em sizes fit the table: the mean advance of a-z lies within about a
// pixel of the average width.
TEST(builtin_fonts, lower_case_advances_average_near_the_table)
{
    for (int n = 0; n < 14; ++n) {
        const uint32_t* m = builtin_fonts[n].metrics;
        int32_t total = 0;
        // The first word of a record is the code and the second its advance. All 26 letters are in
        // the repertoire, so the divisor is fixed; an average of 8 accepts means from 6.75 to
        // 9.25.
        for (uint32_t at = 7; m[at]; at += 7)
            if (m[at] >= 'a' && m[at] <= 'z')
                total += int32_t(m[at + 1]);
        EXPECT_NEAR(total / 26.0, table[n].average, 1.25) << n;
    }
}

} // namespace
} // namespace windows_test
