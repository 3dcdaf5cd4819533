// Slot 11 against a reference renderer written pixel by pixel from the
// text primitive's rules, at every depth and in both row orders, on the
// fixture font; then the rules' literal cases.

#include "tests/windows/gdi/fixture_font.h"
#include "tests/windows/gdi/surface_fixture.h"
#include "tests/windows/gdi/text_reference.h"

#include "windows/gdi/font.h"
#include "windows/gdi/pixel_depth.h"

#include <algorithm>
#include <string>

namespace windows_test {
namespace {

using windows::depth_t;
using windows::font_t;
using namespace windows::draw_text_flags;

// At 1 bit a pixel, 61 pixels fill 7 bytes and 5 bits of an eighth, so rows end inside a byte at
// the low depths.
constexpr int32_t width = 61, height = 40;

// One drawing to be made twice, by the reference and by the primitive, from the same text, rows
// and flags.
struct text_case_t {
    const char* name;
    std::u16string text;
    rect_t rect;
    uint32_t flags;
    // 2 paints the background, as check tests for it; the other cases use 1 and leave the
    // background alone.
    uint32_t bk_mode;
    // Rows of the layout for the rectangle's width unless given.
    std::vector<row_t> rows = {};
    // Index of the layout row that drawing starts with: 2 in "ab\ncd\nef\ngh" starts at "ef".
    uint32_t first_row = 0;
    // Given to the DC and to the reference separately from rect; it is not added to rect
    // beforehand.
    point_t origin = {};
    // Swaps the whole-surface clip for three rectangles: rows 0 to 14 keep two spans, x 0 to 19
    // and 24 to 60, and rows 15 to 39 keep x 3 to 49.
    bool two_bands = false;
};

// Draws a case on a patterned surface through the DC's draw_text entry, draws it again with
// text_reference_t on a copy of the starting pixels, and compares the two pixel by pixel.
class text_primitive_test : public surface_fixture_t {
protected:
    text_primitive_test() { add_stock_objects(); }
    ~text_primitive_test() override { font = {}; }

    // The depth's colour table: text and background colours that stay apart
    // at every depth.
    static std::vector<uint32_t> table_for(int depth)
    {
        // Above 8 bits a pixel there is no colour table.
        if (depth > 8)
            return {};
        std::vector<uint32_t> colors(size_t(1) << depth);
        // Filler entries: only the low 24 bits of the shifted product matter, as the top byte is
        // set to FF. Entry 4 becomes 0xFF78DDE6.
        for (size_t k = 0; k < colors.size(); ++k)
            colors[k] = 0xFF000000 | uint32_t(k * 0x9E3779B1u >> 8);
        colors[0] = 0xFF000000;
        colors[1] = 0xFFFFFFFF;
        // A 1-bit table has only the black and white entries. From 2 bits up, entries 2 and 3 are
        // exactly the red and blue that check uses for text and background, so both colours have
        // an exact match.
        if (colors.size() > 2) {
            colors[2] = 0xFFFF0000;
            colors[3] = 0xFF0000FF;
        }
        return colors;
    }

    template <int D>
    void check(const text_case_t& c, bool bottom_up)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(D) + (bottom_up ? " bottom-up" : " top-down"));
        const uint32_t stride = windows::row_stride(width, D);
        std::vector<uint8_t> start(size_t(stride) * height);
        // The bytes vary (7, 138, 13 and so on), so a write to a pixel that should stay untouched
        // is likely to change its value and be noticed.
        for (size_t k = 0; k < start.size(); ++k)
            start[k] = uint8_t(k * 131 + 7);
        const std::vector<uint32_t> colors = table_for(D);
        // A negative height makes the surface top-down, a positive one bottom-up.
        const live_handle_t<bitmap_t> surface = make_bitmap(width, bottom_up ? height : -height, D, colors, start);
        dc_t& target = draw_on(surface);
        target.set_font(font);
        // At 1 bit the table holds just black and white, so those two stand in for red and blue.
        target.text_color = D == 1 ? 0xFFFFFFFF : 0xFFFF0000;
        target.bk_color = D == 1 ? 0xFF000000 : 0xFF0000FF;
        target.bk_mode = c.bk_mode;
        target.origin = c.origin;
        std::vector<rect_t> clip{{0, 0, width, height}};
        if (c.two_bands) {
            clip = {{0, 0, 20, 15}, {24, 0, width, 15}, {3, 15, 50, height}};
            // Builds in the DC the same region as the clip vector given to the reference. The two
            // must stay equal, or the comparison fails for reasons unrelated to drawing.
            target.clip.object()->set_rect(clip[0]);
            target.clip.object()->union_rect(clip[1]).union_rect(clip[2]);
        }
        std::vector<row_t> rows = c.rows;
        // An empty list means "lay the text out here". Cases that need rows a layout would not
        // give, such as a last index of 4 for the two units of "ab", supply their own.
        if (rows.empty())
            font->layout_text(c.text, rows, c.rect.right - c.rect.left, c.flags);

        // Goes through row_offset, so y counts from the top in both row orders and one expected
        // grid serves both.
        auto load = [&](int32_t x, int32_t y) {
            return depth_t<D>::load(surface->bits.host + surface->row_offset(uint32_t(y)), uint32_t(x));
        };
        // Taken before the primitive runs. The reference draws over this copy, so pixels outside
        // the text are expected to keep their starting pattern.
        std::vector<uint32_t> expected(size_t(width) * height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                expected[size_t(y) * width + size_t(x)] = load(x, y);
        const bool opaque = c.bk_mode == 2;
        // Colours become pixel values of the depth here, through the same table the surface was
        // made with, because the grid holds raw pixel values.
        text_reference_t reference{*font.object(), expected, width, depth_t<D>::value(target.text_color, colors),
                                   opaque ? depth_t<D>::value(target.bk_color, colors) : 0, opaque};
        // Changes only the expected grid. The primitive is then called on the surface with the
        // same rectangle, rows, first row and flags.
        reference.draw(c.text, c.rect, c.flags, rows, c.first_row, c.origin, clip);

        (target.*target.ops->draw_text)(c.rect, zul::string_t<char16_t>(c.text), rows, c.first_row, c.flags);
        // Counts the wrong pixels but reports only the first five, so one bad case does not flood
        // the output.
        size_t wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (load(x, y) != expected[size_t(y) * width + size_t(x)] && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << load(x, y) << ", not "
                                  << expected[size_t(y) * width + size_t(x)];
        // The guard bytes at the end of the bitmap's memory must still hold their fill value; a
        // write past the last row would change them.
        const std::vector<uint8_t> memory = memory_of(*surface.object());
        EXPECT_TRUE(std::all_of(memory.end() - guard_size, memory.end(), [](uint8_t b) { return b == guard; }));
        // One call counts as one change, even for the case whose rectangle is empty.
        EXPECT_EQ(surface->changed, 1);
    }

    live_handle_t<font_t> font = table.create<font_t>(u"Fixture", 0, 0, false, false, false, fixture_font().fonts);
};

TEST_F(text_primitive_test, every_depth_draws_as_the_reference)
{
    // The rows {0, 2, 30, 1} draw "abc" and dots without depending on the layout. The empty
    // rectangle is 0 wide, which the layout takes as no limit, so a row does reach the primitive
    // and the rectangle has to keep it from drawing.
    const text_case_t cases[] = {
        {"transparent", u"Hello World!", {2, 3, 60, 30}, 0, 1},
        {"opaque", u"Hello World!", {2, 3, 60, 30}, 0, 2},
        {"short glyph, two-byte glyph, offset glyph", u"gWM g", {0, 0, 61, 40}, 0, 2},
        {"centred", u"Mix", {0, 0, 61, 12}, dt_center, 2},
        {"right", u"Mix", {0, 0, 55, 12}, dt_right, 1},
        {"right, wider than the box", u"WWWWWW", {10, 0, 40, 12}, dt_right | dt_singleline, 2},
        {"right, wider, no clip", u"WWWWWW", {10, 0, 40, 12}, dt_right | dt_singleline | dt_noclip, 2},
        {"vertically centred", u"Ab", {0, 5, 61, 35}, dt_vcenter | dt_singleline, 2},
        {"bottom", u"Ab", {0, 5, 61, 35}, dt_bottom | dt_singleline, 1},
        {"three rows of five fit, no clip", u"a\nb\nc\nd\ne", {0, 0, 61, 25}, dt_noclip, 2},
        {"three rows in a cut box", u"ab\ncd\nef\ngh", {0, 0, 61, 25}, 0, 2},
        {"first row 2", u"ab\ncd\nef\ngh", {0, 0, 61, 40}, 0, 1, {}, 2},
        {"ellipsis", u"abcdef", {0, 0, 61, 12}, 0, 2, {{0, 2, 30, 1}}},
        {"past the text", u"ab", {0, 0, 61, 12}, 0, 1, {{0, 4, 30, 0}}},
        {"A&bc", u"A&bc", {1, 1, 61, 12}, 0, 2},
        {"A&&b", u"A&&b", {1, 1, 61, 12}, 0, 1},
        {"trailing &", u"Ab&", {1, 1, 61, 12}, 0, 1},
        {"& B", u"& B", {1, 1, 61, 12}, 0, 1},
        {"hidden prefix", u"&File", {1, 1, 61, 12}, dt_hideprefix, 1},
        {"no prefix", u"A&b", {1, 1, 61, 12}, dt_noprefix, 1},
        {"breaks draw nothing", u"a\r\nb", {1, 1, 61, 12}, dt_singleline, 2},
        {"two bands, two spans", u"WMWgMW&Wa\nline two & more", {0, 8, 61, 40}, 0, 2, {}, 0, {}, true},
        {"two bands, transparent", u"&WMWgMW", {0, 8, 61, 40}, 0, 1, {}, 0, {}, true},
        {"origin", u"Moved &text", {0, 0, 61, 30}, 0, 2, {}, 0, {5, -2}},
        {"origin off the left", u"Moved text", {-10, 0, 30, 30}, 0, 2, {}, 0, {5, -2}},
        {"empty rectangle", u"ab", {10, 10, 10, 20}, 0, 2},
    };
    for (const text_case_t& c : cases)
        for (const bool bottom_up : {false, true}) {
            // The depth is a template argument, so it can't come from a loop and each one is
            // written out.
            check<1>(c, bottom_up);
            check<2>(c, bottom_up);
            check<4>(c, bottom_up);
            check<8>(c, bottom_up);
            check<16>(c, bottom_up);
            check<24>(c, bottom_up);
            check<32>(c, bottom_up);
        }
}

// Checks literal pixels instead of the reference, so a rule misread in both the reference and the
// primitive can still show up.
class text_cases_test : public text_primitive_test {
protected:
    // A zeroed top-down surface of the depth, its pixels as values.
    template <int D>
    dc_t& zeroed(int32_t w, int32_t h)
    {
        // Kept in the member because at reads its pixels after the drawing. No colour table is
        // passed, which suits the 16 and 32 bits used here.
        surface = make_bitmap(w, -h, D, {}, std::vector<uint8_t>(size_t(windows::row_stride(w, D)) * h, 0));
        dc_t& target = draw_on(surface);
        target.set_font(font);
        return target;
    }
    template <int D>
    uint32_t at(int32_t x, int32_t y) const
    {
        return depth_t<D>::load(surface->bits.host + surface->row_offset(uint32_t(y)), uint32_t(x));
    }
    void draw(dc_t& target, std::u16string text, rect_t rect, uint32_t flags)
    {
        std::vector<row_t> rows;
        // Lays out with the font the DC holds, not the fixture's, so a test that selects another
        // font gets rows measured with it.
        target.font.object()->layout_text(text, rows, rect.right - rect.left, flags);
        (target.*target.ops->draw_text)(rect, zul::string_t<char16_t>(text), rows, 0, flags);
    }

    live_handle_t<bitmap_t> surface;
};

TEST_F(text_cases_test, an_opaque_glyph_paints_its_whole_image_bytes)
{
    // The test leaves bk_mode as draw_on gives it, and the background checks below need that to be
    // opaque. Both colours are non-zero, so 0 means untouched.
    dc_t& target = zeroed<32>(20, 12);
    target.text_color = 0xFFFF0000;
    target.bk_color = 0xFF00FF00;
    // 'M': 6 pixels wide at offset 1 from pen 3; the space that follows
    // keeps the row box past the image byte and paints nothing.
    draw(target, u"M ", {3, 0, 20, 12}, 0);
    // The image starts at pen 3 plus offset 1, x 4, and its one byte covers x 4 to 11. The glyph
    // is 6 wide, so x 10 and 11 are padding that still gets the background, while 3 and 12 stay
    // untouched.
    for (int32_t y = 0; y < 10; ++y) {
        EXPECT_EQ(at<32>(3, y), 0u);
        for (int32_t x = 4; x < 12; ++x)
            EXPECT_NE(at<32>(x, y), 0u) << x << ", " << y;
        EXPECT_EQ(at<32>(12, y), 0u);
    }
    EXPECT_EQ(at<32>(4, 3), 0xFFFF0000u); // row 3 of every fixture image is ink
    EXPECT_EQ(at<32>(11, 3), 0xFF00FF00u); // past the width: background
}

TEST_F(text_cases_test, an_underline_at_16_bits_covers_the_advance)
{
    dc_t& target = zeroed<16>(20, 12);
    target.text_color = 0xFFFFFFFF;
    target.bk_mode = 1;
    // 'C' is 5 wide at offset 0 with advance 7.
    draw(target, u"&C", {5, 0, 20, 12}, 0);
    const int32_t row = 8 + 1;
    // From pen 5 an advance of 7 covers x 5 to 11, while the glyph itself ends at 9, so 10 and 11
    // show that the line follows the advance. It starts at 5 because the '&' takes no room.
    for (int32_t x = 5; x <= 11; ++x)
        EXPECT_EQ(at<16>(x, row), 0xFFFFu) << x;
    EXPECT_EQ(at<16>(4, row), 0u);
    EXPECT_EQ(at<16>(12, row), 0u);
}

// The DC-level entry: the text's box cut to the rectangle, DT_VCENTER and
// DT_BOTTOM only for a single line, nothing drawn with DT_CALCRECT.
TEST_F(text_cases_test, draw_text_bounds_and_alignment)
{
    constexpr uint32_t dt_calcrect = 0x400;
    dc_t& target = zeroed<32>(40, 40);
    target.text_color = 0xFFFF0000;
    target.bk_mode = 1;
    const int32_t w = int32_t(font->text_width(u"ab", 2, true)), h = font->height();
    // The rectangle is 30 by 30 at (2, 4). The halves are rounded separately: a width of 13
    // centres at 2 + 15 - 6 = 11, where halving the difference would give 10. DT_BOTTOM without
    // DT_SINGLELINE leaves the box at the top.
    const struct {
        uint32_t flags;
        rect_t bounds;
    } cases[] = {
        {0, {2, 4, 2 + w, 4 + h}},
        {dt_center, {2 + 30 / 2 - w / 2, 4, 2 + 30 / 2 - w / 2 + w, 4 + h}},
        {dt_right, {32 - w, 4, 32, 4 + h}},
        {dt_vcenter | dt_singleline, {2, 4 - h / 2 + 30 / 2, 2 + w, 4 - h / 2 + 30 / 2 + h}},
        {dt_bottom | dt_singleline, {2, 34 - h, 2 + w, 34}},
        {dt_bottom, {2, 4, 2 + w, 4 + h}},
    };
    for (const auto& c : cases) {
        rect_t bounds;
        target.draw_text({2, 4, 32, 34}, zul::string_t<char16_t>(u"ab"), c.flags | dt_calcrect, bounds);
        EXPECT_EQ(bounds, c.bounds) << std::hex << c.flags;
    }
    // The calls above only measured, so the surface must still be zero.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(at<32>(x, y), 0u);
    // The same call without DT_CALCRECT must put text colour inside the bounds it reports, which
    // shows that the zero check above would have noticed drawing.
    rect_t bounds;
    target.draw_text({2, 4, 32, 34}, zul::string_t<char16_t>(u"ab"), dt_bottom | dt_singleline, bounds);
    bool drawn = false;
    for (int32_t y = bounds.top; y < bounds.bottom; ++y)
        for (int32_t x = bounds.left; x < bounds.right; ++x)
            drawn |= at<32>(x, y) == 0xFFFF0000u;
    EXPECT_TRUE(drawn);
}

TEST_F(text_cases_test, builtin_tahoma_draws_three_of_four_lines_in_30_rows)
{
    dc_t& target = zeroed<32>(40, 64);
    const live_handle_t<font_t> tahoma = windows::make_font(table, u"tahoma", 13, 400);
    target.set_font(tahoma);
    target.text_color = 0xFFFF0000;
    target.bk_mode = 1;
    draw(target, u"H\nH\nH\nH", {0, 0, 40, 30}, dt_noclip);
    // Looks for text colour in the 13 rows of one line.
    auto row_has_ink = [&](int32_t top) {
        for (int32_t y = top; y < top + 13; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (at<32>(x, y) == 0xFFFF0000u)
                    return true;
        return false;
    };
    EXPECT_TRUE(row_has_ink(0));
    EXPECT_TRUE(row_has_ink(13));
    EXPECT_TRUE(row_has_ink(26));
    EXPECT_FALSE(row_has_ink(39));
}

} // namespace
} // namespace windows_test
