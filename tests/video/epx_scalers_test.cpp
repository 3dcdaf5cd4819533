/*
 * Checks the two-, three- and four-times pixel scalers, chosen by modes 2, 4 and 6, against slow
 * reference functions that compute a single output pixel from its source neighbourhood. A test
 * picture holds values, a palette and a margin around the frame; building a test_output_t from it
 * runs the converter, and its pixels and guard areas are then inspected. The rules compare values
 * and not colours, so a reference result goes through the palette only at the end. Four times is
 * two passes of the two-times rule with a scratch picture between them, and that scratch and its
 * zero border have tests of their own.
 */
#include "video/epx_scalers.h"

#include "tests/video/frame_convert_test_picture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using value_at_t = std::function<uint32_t(int64_t, int64_t)>;

// The published two- and three-times rules, one output pixel at a time.
uint32_t scale2x_reference(const value_at_t& p, int64_t ox, int64_t oy)
{
    const int64_t x = ox / 2, y = oy / 2;
    const uint32_t b = p(x, y - 1), d = p(x - 1, y), e = p(x, y), f = p(x + 1, y), h = p(x, y + 1);
    // Equal neighbours on opposite sides mean no corner passes through this pixel, so all of its
    // sub-pixels keep the centre value.
    if (b == h || d == f)
        return e;
    // The position in the 2×2 cell picks the two neighbours to compare. Output (5, 2) belongs to
    // source (2, 1), upper right, so it compares b with f.
    const bool right = ox % 2, low = oy % 2;
    if (!low && !right) return d == b ? d : e;
    if (!low && right) return b == f ? f : e;
    if (low && !right) return d == h ? d : e;
    return h == f ? f : e;
}

uint32_t scale3x_reference(const value_at_t& p, int64_t ox, int64_t oy)
{
    const int64_t x = ox / 3, y = oy / 3;
    const uint32_t a = p(x - 1, y - 1), b = p(x, y - 1), c = p(x + 1, y - 1), d = p(x - 1, y), e = p(x, y),
                   f = p(x + 1, y), g = p(x - 1, y + 1), h = p(x, y + 1), i = p(x + 1, y + 1);
    if (b == h || d == f)
        return e;
    // Numbers the 3×3 cell row by row: output (7, 3) belongs to source (2, 1) and has number 0 * 3
    // + 1 = 1, the top middle.
    switch (oy % 3 * 3 + ox % 3) {
    case 0: return d == b ? d : e;
    // An edge cell follows its neighbour if a corner beside it does and the diagonal at the other
    // end of that edge differs from the centre.
    case 1: return (d == b && e != c) || (b == f && e != a) ? b : e;
    case 2: return b == f ? f : e;
    case 3: return (d == b && e != g) || (d == h && e != a) ? d : e;
    case 4: return e;
    case 5: return (b == f && e != i) || (h == f && e != c) ? f : e;
    case 6: return d == h ? d : e;
    case 7: return (d == h && e != i) || (h == f && e != g) ? h : e;
    default: return h == f ? f : e;
    }
}

// A 5×5 picture of three values (so that edges meet) inside a margin of
// others, including values that repeat the picture's.
test_picture_t patterned(uint8_t bpp)
{
    test_picture_t picture(5, 5, bpp);
    // The 16-bit values lie above 255, so a scaler that handled only their low byte would fail.
    const uint32_t base = bpp == 16 ? 0x4200 : 0x20;
    // Covers eight margin pixels on each side. The sum falls to -100 at x = -8, y = 12, so adding
    // 400 keeps the remainder within 0 to 3.
    for (int64_t y = -8; y < 13; ++y)
        for (int64_t x = -8; x < 13; ++x)
            picture.set(x, y, base + static_cast<uint32_t>((x * 5 + y * 3 + x * y + 400) % 4));
    return picture;
}

TEST(epx_scalers, match_the_published_rules_with_margin_neighbours)
{
    for (const uint8_t bpp : {uint8_t{8}, uint8_t{16}}) {
        const test_picture_t picture = patterned(bpp);
        // Coordinates outside the 5×5 frame are valid here and return the margin, which the
        // scalers also read at the frame's edges.
        const value_at_t frame_value = [&](int64_t x, int64_t y) { return picture.get(x, y); };

        const test_output_t two(picture, 2, false);
        ASSERT_TRUE(two.fences_intact());
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t x = 0; x < 10; ++x)
                ASSERT_EQ(two.at(x, y), picture.colour(scale2x_reference(frame_value, x, y))) << x << "," << y;

        const test_output_t three(picture, 4, false);
        ASSERT_TRUE(three.fences_intact());
        for (uint32_t y = 0; y < 15; ++y)
            for (uint32_t x = 0; x < 15; ++x)
                ASSERT_EQ(three.at(x, y), picture.colour(scale3x_reference(frame_value, x, y))) << x << "," << y;

        // Four times: the two-times rule over the 10×10 result, zero outside.
        const value_at_t doubled = [&](int64_t x, int64_t y) {
            return x < 0 || y < 0 || x >= 10 || y >= 10 ? 0u : scale2x_reference(frame_value, x, y);
        };
        const test_output_t four(picture, 6, false);
        ASSERT_TRUE(four.fences_intact());
        for (uint32_t y = 0; y < 20; ++y)
            for (uint32_t x = 0; x < 20; ++x)
                ASSERT_EQ(four.at(x, y), picture.colour(scale2x_reference(doubled, x, y))) << x << "," << y;
    }
}

// With the stretch the same scaled rows go through the 6:5 blend: compare
// against the plain scaled picture stretched by the copy converter.
TEST(epx_scalers, stretch_blends_the_scaled_rows)
{
    const test_picture_t picture = patterned(8);
    for (const auto& [mode, s] : {std::pair{2u, 2u}, std::pair{4u, 3u}, std::pair{6u, 4u}}) {
        const test_output_t plain(picture, mode, false), stretched(picture, mode, true);
        // Five source rows make 5 * s scaled rows, whole groups of five, so the stretch has no
        // leftover rows in any of these modes.
        test_picture_t scaled(5 * s, 5 * s, 8);
        scaled.palette = picture.palette;
        // Converter output is colours, but a picture holds indices, so each colour is turned back
        // into the first index that has it. Sharing the palette makes both stretches blend the
        // same entries.
        for (uint32_t y = 0; y < 5 * s; ++y)
            for (uint32_t x = 0; x < 5 * s; ++x)
                for (uint32_t v = 0; v < 256; ++v)
                    if (picture.palette[v] == plain.at(x, y)) {
                        scaled.set(x, y, v);
                        break;
                    }
        const test_output_t expected(scaled, 0, true);
        ASSERT_EQ(stretched.height, expected.height);
        EXPECT_TRUE(stretched.fences_intact());
        for (uint32_t y = 0; y < expected.height; ++y)
            for (uint32_t x = 0; x < expected.width; ++x)
                ASSERT_EQ(stretched.at(x, y), expected.at(x, y)) << "mode " << mode << " " << x << "," << y;
    }
}

TEST(epx_scalers, corners_against_a_zero_margin)
{
    test_picture_t picture(3, 2, 8, 0);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            picture.set(x, y, 9);
    const test_output_t out(picture, 2, false);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            // At output (0, 0) the pixels above and to the left are both 0 while the other two are
            // 9, so the rule takes 0. Along an edge only one neighbour is 0 and the centre stays.
            const bool corner = (x == 0 || x == 5) && (y == 0 || y == 3);
            EXPECT_EQ(out.at(x, y), picture.palette[corner ? 0 : 9]) << x << "," << y;
        }

    // The second pass of 4x meets the scratch picture's zero border even
    // where the frame's margin repeats the picture.
    test_picture_t flat(3, 2, 8, 9);
    const test_output_t four(flat, 6, false);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 12; ++x) {
            const bool corner = (x == 0 || x == 11) && (y == 0 || y == 7);
            EXPECT_EQ(four.at(x, y), flat.palette[corner ? 0 : 9]) << x << "," << y;
        }

    // In a picture one pixel wide the left and right neighbours are both margin zeros. They are
    // equal, so even the corners keep their value.
    test_picture_t column(1, 3, 8, 0);
    for (uint32_t y = 0; y < 3; ++y)
        column.set(0, y, 9);
    const test_output_t thin(column, 2, false);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            EXPECT_EQ(thin.at(x, y), column.palette[9]);
}

TEST(epx_scalers, indices_of_one_colour_are_different_values)
{
    test_picture_t picture(1, 1, 8, 7);
    picture.set(0, 0, 1);
    picture.set(0, -1, 5);
    picture.set(-1, 0, 6);
    // Above holds 5 and left holds 6. They now look the same, but the values differ, so the corner
    // must not be filled until left becomes 5 too.
    picture.palette[6] = picture.palette[5];
    const test_output_t out(picture, 2, false);
    EXPECT_EQ(out.at(0, 0), picture.palette[1]);
    picture.set(-1, 0, 5);
    const test_output_t joined(picture, 2, false);
    EXPECT_EQ(joined.at(0, 0), picture.palette[5]);
}

TEST(epx_scalers, four_times_scratch_is_cleared_only_when_its_size_changes)
{
    scale_buffers_t buffers;
    const test_picture_t small(320, 200, 8, 1), large(640, 400, 8, 1);
    test_output_t(small, 6, false, &buffers);
    // The doubled picture is 640×400, and the border adds 8 to each dimension.
    EXPECT_EQ(buffers.scale_scratch.size(), 648u * 408u);
    test_output_t(large, 6, false, &buffers);
    ASSERT_EQ(buffers.scale_scratch.size(), 1288u * 808u);
    EXPECT_EQ(buffers.scale_scratch[0], 0);
    // This byte lies in the border, which the passes do not rewrite. The mark therefore survives a
    // conversion of the same size and disappears once the buffer is cleared.
    buffers.scale_scratch[0] = 0xAB;
    test_output_t(large, 6, true, &buffers);
    EXPECT_EQ(buffers.scale_scratch[0], 0xAB);
    // Two bytes per value double the buffer size for the same picture, which forces a new clear.
    const test_picture_t wide(640, 400, 16, 1);
    test_output_t(wide, 6, false, &buffers);
    EXPECT_EQ(buffers.scale_scratch.size(), 2u * 1288u * 808u);
    EXPECT_EQ(buffers.scale_scratch[0], 0);
}

} // namespace
