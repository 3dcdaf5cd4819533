// The fills' exact cases: pixel values per depth, the word-wise run, the
// gradient's ends, the dither's phase, the focus dots and the frame corners.

#include "tests/windows/gdi/surface_fixture.h"
#include "windows/gdi/pixel_depth.h"

#include <set>
#include <utility>

namespace windows_test {
namespace {

using points_t = std::set<std::pair<int32_t, int32_t>>;

// Pins down the exact pixels that the fills, frames, dithers, gradients, focus rectangles and
// nibble images leave on small surfaces. A test creates a bitmap, passes it to draw_on() to get a
// DC, and calls a primitive through the member pointers in the DC's ops, which match the bitmap's
// depth. The bitmap member is the shared state: the helpers read whichever bitmap it holds at that
// moment. Results are compared as raw bytes, as single pixels, or as the set of points that are
// not 0.
class fill_cases_test : public surface_fixture_t {
protected:
    // A zeroed 32-bpp top-down surface.
    dc_t& surface32(int32_t width, int32_t height)
    {
        // A negative height means top-down, so y counts from the start of the memory. At 4 bytes a
        // pixel the rows need no padding.
        bitmap = make_bitmap(width, -height, 32, {}, std::vector<uint8_t>(size_t(width) * height * 4, 0));
        return draw_on(bitmap);
    }
    uint32_t pixel(int32_t x, int32_t y) const
    {
        // Reads 32-bit pixels whatever the bitmap's depth, so pixel() and marked() are meant for
        // surfaces from surface32().
        return windows::depth_t<32>::load(bitmap->bits.host + bitmap->row_offset(uint32_t(y)), uint32_t(x));
    }
    // The pixels that are not 0.
    points_t marked() const
    {
        points_t points;
        for (int32_t y = 0; y < int32_t(bitmap->height()); ++y)
            for (int32_t x = 0; x < bitmap->header.biWidth; ++x)
                if (pixel(x, y) != 0)
                    points.insert({x, y});
        return points;
    }
    // The pixel memory from its first stored row. The pointer must be fetched again once the
    // bitmap member has been replaced.
    const uint8_t* bytes() const { return bitmap->bits.host; }

    live_handle_t<bitmap_t> bitmap;
};

TEST_F(fill_cases_test, pixel_values_by_depth)
{
    struct row_t {
        uint32_t color;
        // Channels are cut, not rounded: 0x80 becomes 16 in five bits and 32 in six, and 16 << 11
        // | 32 << 5 | 16 is 0x8410.
        uint32_t rgb565;
    } rows[] = {{0xFFFFFFFF, 0xFFFF}, {0xFF808080, 0x8410}, {0xFF0000FF, 0x001F}, {0xFFFF0000, 0xF800}};
    for (const row_t& row : rows)
        EXPECT_EQ(windows::depth_t<16>::value(row.color, {}), row.rgb565) << std::hex << row.color;
    const std::vector<uint32_t> black_white = {0xFF000000, 0xFFFFFFFF};
    // Grey 0x80 is 128 away from black but 127 from white in each channel, so white wins by one
    // step.
    EXPECT_EQ(windows::nearest_color_index(0xFF808080, black_white), 1u);
    EXPECT_EQ(windows::nearest_color_index(0xFF404040, black_white), 0u);
    // The top byte takes no part in the distance. Entries 1 and 2 therefore match equally well,
    // and the first of them is chosen.
    EXPECT_EQ(windows::nearest_color_index(0x00FFFFFF, {0xFF000000, 0x11FFFFFF, 0x22FFFFFF}), 1u);
    EXPECT_EQ(windows::nearest_color_index(0xFF123456, {}), 0u);
}

TEST_F(fill_cases_test, runs_change_only_their_pixels)
{
    // 1 bpp, pixels 3 to 69 of one row: bits 4-0 of byte 0, bytes 1-7, bits
    // 7-2 of byte 8.
    bitmap = make_bitmap(80, -1, 1, {0xFF000000, 0xFFFFFFFF}, std::vector<uint8_t>(12, 0));
    dc_t& mono = draw_on(bitmap);
    (mono.*mono.ops->fill_rect)({3, 0, 70, 1}, 0xFFFFFFFF);
    // 80 pixels fill 10 bytes, and the row is padded to 12 for its 4-byte alignment. Pixels 3 to 7
    // give 0x1F, and 64 to 69 give 0xFC.
    const std::vector<uint8_t> expected = {0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes(), bytes() + 12), expected);

    // 16 bpp, red over pixels 0-4 and not 5.
    bitmap = make_bitmap(8, -1, 16, {}, std::vector<uint8_t>(16, 0));
    dc_t& high = draw_on(bitmap);
    (high.*high.ops->fill_rect)({0, 0, 5, 1}, 0xFFFF0000);
    // Five 16-bit pixels are an odd number, so writing by 32-bit words must end with half a word
    // and leave pixel 5 alone.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(windows::depth_t<16>::load(bytes(), x), x < 5 ? 0xF800u : 0u) << x;

    // 24 and 32 bpp: the brush colour's bytes, FF on top only at 32.
    bitmap = make_bitmap(2, -1, 24, {}, std::vector<uint8_t>(8, 0));
    dc_t& true_color = draw_on(bitmap);
    (true_color.*true_color.ops->fill_rect)({0, 0, 1, 1}, 0xFFD4D0C8);
    // Blue is stored first. The second pixel and the two padding bytes of the row must stay 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes(), bytes() + 8), (std::vector<uint8_t>{0xC8, 0xD0, 0xD4, 0, 0, 0, 0, 0}));
    dc_t& deep = surface32(2, 1);
    (deep.*deep.ops->fill_rect)({0, 0, 1, 1}, 0xFFD4D0C8);
    EXPECT_EQ(std::vector<uint8_t>(bytes(), bytes() + 8), (std::vector<uint8_t>{0xC8, 0xD0, 0xD4, 0xFF, 0, 0, 0, 0}));
}

TEST_F(fill_cases_test, gradients_reach_one_step_short_and_fall_evenly)
{
    dc_t& target = surface32(100, 1);
    (target.*target.ops->fill_rect_gradient)({0, 0, 100, 1}, 0x0A246A, 0xA6CAF0);
    EXPECT_EQ(pixel(0, 0), 0x000A246Au);
    // Red goes from 0x0A to 0xA6, 156 over 100 pixels or 1.56 a step. After 99 steps it is 10 +
    // 154.44, cut to 164 or 0xA4, so the right colour itself is not reached.
    EXPECT_EQ(pixel(99, 0), 0x00A4C8EEu);
    (target.*target.ops->fill_rect_gradient)({0, 0, 4, 1}, 0xFFC0C0C0, 0xFF808080);
    // From C0 to 80 over 4 pixels is -16 a step: C0, B0, A0, 90. The top byte of the result is 0
    // although both colours carry FF.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(pixel(x, 0), 0x00C0C0C0u - 0x00101010u * x) << x;
    (target.*target.ops->fill_rect_gradient)({10, 0, 11, 1}, 0x123456, 0xFFFFFF);
    EXPECT_EQ(pixel(10, 0), 0x123456u);
}

TEST_F(fill_cases_test, the_dither_phase_belongs_to_the_surface)
{
    dc_t& target = surface32(4, 2);
    (target.*target.ops->fill_rect_dither)({0, 0, 4, 2}, 0xFF0000AA, 0xFF0000BB, {0, 0});
    // The first colour goes where x + y, less the anchor, is even, and the second where it is odd.
    // Moving the anchor by 1 in x swaps them, and by 1 in both x and y swaps them back.
    EXPECT_EQ(pixel(0, 0), 0xFF0000AAu);
    EXPECT_EQ(pixel(1, 0), 0xFF0000BBu);
    EXPECT_EQ(pixel(0, 1), 0xFF0000BBu);
    (target.*target.ops->fill_rect_dither)({0, 0, 4, 2}, 0xFF0000AA, 0xFF0000BB, {1, 0});
    EXPECT_EQ(pixel(0, 0), 0xFF0000BBu);
    (target.*target.ops->fill_rect_dither)({0, 0, 4, 2}, 0xFF0000AA, 0xFF0000BB, {1, 1});
    EXPECT_EQ(pixel(0, 0), 0xFF0000AAu);
    // The origin moves the rectangle, not the pattern.
    target.origin = {1, 0};
    (target.*target.ops->fill_rect_dither)({0, 0, 1, 1}, 0xFF0000CC, 0xFF0000DD, {0, 0});
    // Logical pixel 0,0 lands on surface pixel 1,0, which is odd and takes the second colour.
    EXPECT_EQ(pixel(1, 0), 0xFF0000DDu);

    // Both colours nearest to white on a black-and-white table.
    bitmap = make_bitmap(8, -1, 1, {0xFF000000, 0xFFFFFFFF}, std::vector<uint8_t>(4, 0));
    dc_t& mono = draw_on(bitmap);
    (mono.*mono.ops->fill_rect_dither)({0, 0, 8, 1}, 0xFFFFFFFF, 0xFFD4D0C8, {0, 0});
    // 0xFFD4D0C8 is nearer to white than to black, so both colours become index 1 and the dither
    // turns solid.
    EXPECT_EQ(bytes()[0], 0xFF);
}

TEST_F(fill_cases_test, focus_dots)
{
    // A dot needs an even distance from the top left corner, and an edge crossing it twice cancels
    // it. In the 3 x 1 case the top and bottom edges coincide and nothing is left. In the 1 x 4
    // case the left and right edges cancel at row 2, so just the top dot remains.
    struct row_t {
        rect_t rect;
        point_t origin;
        points_t dots;
    } rows[] = {
        {{0, 0, 4, 3}, {0, 0}, {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {3, 1}}},
        {{0, 0, 5, 5}, {0, 0}, {{0, 0}, {2, 0}, {4, 0}, {0, 2}, {4, 2}, {0, 4}, {2, 4}, {4, 4}}},
        {{0, 0, 3, 1}, {0, 0}, {}},
        {{0, 0, 1, 3}, {0, 0}, {{0, 0}, {0, 2}}},
        {{0, 0, 1, 4}, {0, 0}, {{0, 0}}},
        {{0, 0, 1, 1}, {0, 0}, {}},
        {{0, 0, 4, 3}, {10, 20}, {{10, 20}, {12, 20}, {10, 22}, {12, 22}, {13, 21}}},
    };
    for (const row_t& row : rows) {
        // Inverting depends on what is already there, so each case starts on a fresh zeroed
        // surface.
        dc_t& target = surface32(16, 24);
        target.origin = row.origin;
        (target.*target.ops->focus_rect)(row.rect);
        EXPECT_EQ(marked(), row.dots) << row.rect.left << "," << row.rect.top << "," << row.rect.right << ","
                                      << row.rect.bottom;
    }
    // A clip that leaves out (3, 3) leaves the other dots where they were.
    dc_t& target = surface32(8, 8);
    target.clip.object()->subtract_rect({3, 3, 4, 4});
    (target.*target.ops->focus_rect)({0, 0, 6, 4});
    EXPECT_EQ(marked(), (points_t{{0, 0}, {2, 0}, {4, 0}, {0, 2}, {5, 1}, {5, 3}, {1, 3}}));

    bitmap = make_bitmap(1, -1, 24, {}, {0x30, 0x20, 0x10, 0});
    dc_t& true_color = draw_on(bitmap);
    (true_color.*true_color.ops->focus_rect)({0, 0, 1, 2});
    // The three colour bytes are inverted and the padding byte is not. The rectangle is 2 high on
    // a surface of one row, because with height 1 its top and bottom edges would cancel.
    EXPECT_EQ(std::vector<uint8_t>(bytes(), bytes() + 4), (std::vector<uint8_t>{0xCF, 0xDF, 0xEF, 0}));
}

TEST_F(fill_cases_test, frame_corners)
{
    constexpr uint32_t a = 0xFF0000AA, b = 0xFF0000BB;
    dc_t& target = surface32(24, 24);
    (target.*target.ops->frame_rect)({10, 10, 20, 20}, a, b);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const bool ring = x >= 10 && x < 20 && y >= 10 && y < 20 && (x == 10 || x == 19 || y == 10 || y == 19);
            // The right and bottom edges win at the shared corners, so 19,10 and 10,19 take the
            // second colour.
            const uint32_t expected = !ring ? 0 : (x == 19 || y == 19) ? b : a;
            ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
        }
    // When a side is one pixel long, the second colour covers the whole line. Inverted and empty
    // rectangles draw nothing.
    struct row_t {
        rect_t rect;
        points_t second;
    } rows[] = {
        {{5, 5, 6, 6}, {{5, 5}}},
        {{5, 5, 6, 9}, {{5, 5}, {5, 6}, {5, 7}, {5, 8}}},
        {{5, 5, 10, 6}, {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}},
        {{20, 10, 10, 20}, {}},
        {{10, 10, 10, 20}, {}},
    };
    for (const row_t& row : rows) {
        dc_t& small = surface32(24, 24);
        (small.*small.ops->frame_rect)(row.rect, a, b);
        EXPECT_EQ(marked(), row.second);
        for (const auto& [x, y] : row.second)
            EXPECT_EQ(pixel(x, y), b);
    }
}

TEST_F(fill_cases_test, nibble_images_skip_index_15)
{
    // One image per row: pixel 1 of row 0 takes index 0, pixel 2 of row 15
    // index 4; everything else is transparent. Only five colours exist.
    uint64_t rows[16];
    for (uint64_t& row : rows)
        row = ~0ull;
    // The highest nibble is the leftmost pixel, so the 0 in second place is pixel 1.
    rows[0] = 0xF0FFFFFFFFFFFFFFull;
    rows[15] = 0xFF4FFFFFFFFFFFFFull;
    // Index 15 must be skipped before the table is consulted, since an entry 15 would lie far past
    // these five.
    const uint32_t colors[5] = {0xFFFF0000, 0xFF808080, 0xFFD4D0C8, 0xFFFFFFFF, 0xFF404040};
    dc_t& target = surface32(20, 20);
    target.origin = {1, 2};
    bitmap->changed = 0;
    target.draw_nibble_image(0, 0, rows, 1, colors);
    // The origin 1,2 moves pixel 1,0 to 2,2 and pixel 2,15 to 3,17.
    EXPECT_EQ(marked(), (points_t{{2, 2}, {3, 17}}));
    EXPECT_EQ(pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(pixel(3, 17), 0xFF404040u);
    EXPECT_EQ(bitmap->changed, 1);
    // Other depths take the colours by their pixel rule.
    bitmap = make_bitmap(4, -1, 16, {}, std::vector<uint8_t>(8, 0));
    dc_t& high = draw_on(bitmap);
    // The surface has a single row of 4 pixels, so the remaining rows of the image have to be
    // clipped away.
    high.draw_nibble_image(0, 0, rows, 1, colors);
    EXPECT_EQ(windows::depth_t<16>::load(bytes(), 1), 0xF800u);
    EXPECT_EQ(windows::depth_t<16>::load(bytes(), 0), 0u);
}

TEST_F(fill_cases_test, empty_rectangles_draw_nothing_but_mark_the_surface)
{
    dc_t& target = surface32(4, 4);
    // The first rectangle has no width, and the second has its bottom above its top.
    for (const rect_t rect : {rect_t{2, 0, 2, 4}, rect_t{0, 3, 4, 1}}) {
        bitmap->changed = 0;
        (target.*target.ops->fill_rect)(rect, 0xFFFFFFFF);
        (target.*target.ops->frame_rect)(rect, 0xFFFFFFFF, 0xFFFFFFFF);
        (target.*target.ops->focus_rect)(rect);
        EXPECT_EQ(bitmap->changed, 1);
        EXPECT_TRUE(marked().empty());
    }
    // With an empty clip even a rectangle covering the whole surface writes nothing.
    target.clip.object()->clear();
    (target.*target.ops->fill_rect)({0, 0, 4, 4}, 0xFFFFFFFF);
    EXPECT_TRUE(marked().empty());
}

} // namespace
} // namespace windows_test
