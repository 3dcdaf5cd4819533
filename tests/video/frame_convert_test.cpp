/*
 * Tests the conversion of indexed and true-colour frames to output pixels: the size chosen for a
 * mode, replication, the 6:5 vertical stretch and the hand-off from video_system_t. Most cases
 * build a test picture, run a converter by constructing a test_output_t, then compare colours and
 * check the guard areas around the output. The stretch turns groups of five rows into six by
 * adding weighted shares of neighbouring rows, so many cases concern rounding, leftover rows and
 * the extra row that an incomplete group writes below the picture. The last tests go through the
 * video system, where a frame must be marked ready before it is converted.
 */
#include "video/frame_convert.h"

#include "tests/video/frame_convert_test_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct depth_case_t {
    uint8_t bpp;
    uint32_t value;
};
// Each value fills the range of its depth, so a converter that cuts values short shows a wrong
// colour.
constexpr depth_case_t depths[] = {{8, 0x2D}, {16, 0xB3C5}, {32, 0x12345678}};

// The second 4x pass sees the scratch picture's zero border, not the frame's
// margin, so its corner sub-pixels may take value 0; the epx tests check them.
bool mode_6_corner_column(uint32_t mode, const test_picture_t& picture, const test_output_t& out, uint32_t x)
{
    // Excuses the whole first and last columns, which is wider than the corners themselves. 32-bit
    // frames are exempt from this because mode 6 copies them without scaling.
    return mode == 6 && picture.bpp != 32 && (x == 0 || x + 1 == out.width);
}

TEST(frame_convert, output_size_per_mode_and_stretch)
{
    // Stretched heights are the scaled height * 6 / 5 rounded down: 203 gives 243, and 201 doubled
    // is 402 and gives 482. The side limit is 16384: 4096 * 4 just fits, while 4100 * 4 = 16400
    // falls back to a copy that is still stretched.
    struct case_t {
        uint32_t mode;
        bool stretch;
        uint8_t bpp;
        uint32_t w, h, out_w, out_h;
    } const cases[] = {
        {0, true, 8, 320, 200, 320, 240},     {1, true, 8, 320, 200, 640, 480},
        {3, true, 8, 320, 200, 960, 720},     {5, true, 8, 320, 200, 1280, 960},
        {2, false, 16, 320, 200, 640, 400},   {6, false, 8, 320, 200, 1280, 800},
        {6, true, 32, 640, 480, 640, 480},    {7, true, 8, 320, 200, 320, 240},
        {0, true, 8, 320, 203, 320, 243},     {2, true, 8, 320, 201, 640, 482},
        // Past the largest texture side the copy is taken, stretch kept.
        {6, false, 8, 4608, 2048, 4608, 2048}, {6, true, 8, 4100, 2048, 4100, 2457},
        {5, false, 8, 4096, 100, 16384, 400},
    };
    for (const case_t& c : cases) {
        const output_choice_t choice = choose_output(c.mode, c.stretch, c.bpp, c.w, c.h);
        EXPECT_EQ(choice.width, c.out_w) << c.mode << " " << c.w;
        EXPECT_EQ(choice.height, c.out_h) << c.mode << " " << c.w;
    }
    // The fallback is reported as mode 0, so a caller that looks up a converter must use the
    // returned mode and not the one it asked for.
    EXPECT_EQ(choose_output(6, false, 8, 4608, 2048).mode, 0u);
    EXPECT_EQ(choose_output(5, false, 8, 4096, 100).mode, 5u);
}

TEST(frame_convert, one_value_everywhere_stays_its_colour_in_every_mode)
{
    for (const depth_case_t& depth : depths)
        for (uint32_t mode = 0; mode <= 6; ++mode)
            for (const bool stretch : {false, true}) {
                // The margin holds the same value, so the scalers find no edge. In stretched rows
                // the shares of two equal rows must add up to exactly the original colour.
                const test_picture_t picture(7, 10, depth.bpp, depth.value);
                const test_output_t out(picture, mode, stretch);
                SCOPED_TRACE(testing::Message() << int{depth.bpp} << " mode " << mode << " stretch " << stretch);
                ASSERT_TRUE(out.fences_intact());
                for (uint32_t y = 0; y < out.height; ++y)
                    for (uint32_t x = 0; x < out.width; ++x)
                        if (!mode_6_corner_column(mode, picture, out, x))
                            ASSERT_EQ(out.at(x, y), picture.colour(depth.value)) << x << "," << y;
            }
}

TEST(frame_convert, tiny_and_empty_frames_stay_inside_their_fences)
{
    // Heights of 1 and 4 have no complete group of five, 7 has one with two rows left, and a zero
    // side has no pixels. The checks cover just the guard areas, not the colours.
    for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{1u, 7u}, std::pair{9u, 1u}, std::pair{0u, 4u},
                               std::pair{4u, 0u}})
        for (const uint8_t bpp : {uint8_t{8}, uint8_t{16}, uint8_t{32}})
            for (uint32_t mode = 0; mode <= 6; ++mode)
                for (const bool stretch : {false, true}) {
                    test_picture_t picture(w, h, bpp, 3);
                    const test_output_t out(picture, mode, stretch);
                    EXPECT_TRUE(out.fences_intact()) << w << "x" << h << " mode " << mode;
                }
}

// Five-row bands: the stretch of a band is exact, so replication of any
// factor shows each band as 6·s rows of its own colour.
TEST(frame_convert, five_row_bands_stretch_to_six_rows)
{
    for (const uint8_t bpp : {uint8_t{8}, uint8_t{16}})
        for (const uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
            test_picture_t picture(3, 15, bpp);
            for (uint32_t y = 0; y < 15; ++y)
                for (uint32_t x = 0; x < 3; ++x)
                    picture.set(x, y, 40 + y / 5);
            // The margin continues the bands, so the EPX rules see flat areas.
            for (int64_t x = -1; x <= 3; ++x) {
                picture.set(x, -1, 40);
                picture.set(x, 15, 42);
            }
            for (uint32_t y = 0; y < 15; ++y) {
                picture.set(-1, y, 40 + y / 5);
                picture.set(3, y, 40 + y / 5);
            }
            const test_output_t out(picture, mode, true);
            // The scale factor is recovered from the width. With s = 2 the height is 36, and
            // output rows 0 to 11 belong to the first band.
            const uint32_t s = out.width / 3;
            ASSERT_EQ(out.height, 18 * s);
            // Within a group the six rows sample source rows 0 to 4 in steps of 0.8, so no output
            // row mixes two bands.
            for (uint32_t y = 0; y < out.height; ++y)
                for (uint32_t x = 0; x < out.width; ++x)
                    if (!mode_6_corner_column(mode, picture, out, x))
                        ASSERT_EQ(out.at(x, y), picture.colour(40 + y / (6 * s))) << "mode " << mode << " " << x << "," << y;
        }
}

uint32_t channel(uint32_t colour, int shift) { return colour >> shift & 0xFF; }

// Output row k of a run shows source rows at 0.8·k by linear interpolation;
// the packed sums round by at most a step per channel.
TEST(frame_convert, stretch_rows_interpolate_between_source_rows)
{
    test_picture_t picture(2, 5, 8);
    const uint32_t values[5] = {0xFF, 0x00, 0xC3, 0x3C, 0x81};
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            picture.set(x, y, values[y]);
    // Red runs against green and blue: index C3h becomes 3CC3C3h. A carry or mix-up between packed
    // channels then changes the result visibly.
    for (uint32_t i = 0; i < 256; ++i) {
        picture.palette[i] = (i * 0x010101u) ^ 0x00FF0000u;
        // The upper half holds the dimmed copy of each colour that the blend uses, so it must be
        // recomputed whenever the lower half changes.
        picture.palette[256 + i] = video_frame_t::dimmed(picture.palette[i]);
    }
    const test_output_t out(picture, 0, true);
    ASSERT_EQ(out.height, 6u);
    for (uint32_t k = 0; k < 6; ++k) {
        const double at = k * 0.8;
        const uint32_t lower = static_cast<uint32_t>(at);
        // Row 5 falls exactly on source row 4 with weight 0; the limit keeps the index inside the
        // array.
        const uint32_t upper = std::min(lower + 1, 4u);
        const double w = at - lower;
        for (const int shift : {0, 8, 16}) {
            // For k = 3 the position is 2.4, so the result is 0.6 of row 2 plus 0.4 of row 3. In
            // blue that is 0.6 * 195 + 0.4 * 60 = 141.
            const double expected = (1 - w) * channel(picture.palette[values[lower]], shift) +
                                    w * channel(picture.palette[values[upper]], shift);
            EXPECT_LE(std::abs(channel(out.at(1, k), shift) - expected), 2.0) << "row " << k << " shift " << shift;
        }
    }
    EXPECT_EQ(out.at(0, 0), picture.palette[0xFF]);
    EXPECT_EQ(out.at(0, 5), picture.palette[0x81]);
}

TEST(frame_convert, incomplete_last_group_leaves_one_partial_row_below)
{
    test_picture_t picture(4, 203, 8, 0x11);
    picture.set(2, 202, 0x77);
    const test_output_t out(picture, 0, true);
    ASSERT_EQ(out.height, 243u);
    EXPECT_TRUE(out.fences_intact());
    // 200 rows fill 240, and three rows remain. Output row 243 would mix row 202 with a row 203
    // that does not exist, so it holds only the share of row 202. It lies below the reported
    // height, so the output buffer needs room for it.
    EXPECT_EQ(out.at(2, 243), picture.palette[0x77] - picture.palette[256 + 0x77]);
    // The last visible row is complete: a dimmed share of row 201 plus the remaining share of row
    // 202.
    EXPECT_EQ(out.at(2, 242), picture.palette[256 + 0x11] + picture.palette[0x77] - picture.palette[256 + 0x77]);

    test_picture_t epx(4, 201, 8, 0x11);
    const test_output_t doubled(epx, 2, true);
    ASSERT_EQ(doubled.height, 482u);
    EXPECT_TRUE(doubled.fences_intact());
    // Doubling gives 402 rows, two past a full group. Row 482 mixes row 401 with a missing row and
    // is left with the dimmed share alone.
    EXPECT_EQ(doubled.at(5, 482), epx.palette[256 + 0x11]);
}

TEST(frame_convert, sixteen_bit_frames_blend_like_eight_bit_frames_of_the_same_colours)
{
    test_picture_t narrow(6, 12, 8), wide(6, 12, 16);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            // Both pictures use the same pattern of equal and different neighbours, so the scalers
            // must make the same choices in each.
            const uint32_t index = (x * 7 + y * 13) % 5 + 100;
            narrow.set(x, y, index);
            wide.set(x, y, 0x8000 + index);
            wide.palette[0x8000 + index] = narrow.palette[index];
        }
    for (uint32_t mode = 0; mode <= 6; ++mode) {
        const test_output_t a(narrow, mode, true), b(wide, mode, true);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        // One row past the height is included on purpose: 12 rows leave an incomplete group in
        // each mode, and the partial row must match as well.
        for (uint32_t y = 0; y < a.height + 1; ++y)
            for (uint32_t x = 0; x < a.width; ++x)
                ASSERT_EQ(a.at(x, y), b.at(x, y)) << "mode " << mode << " " << x << "," << y;
    }
}

TEST(frame_convert, true_colour_frames_are_copied_unchanged)
{
    test_picture_t picture(5, 4, 32);
    // The top byte is set to show that it survives, and both the scaling mode and the stretch are
    // expected to have no effect at this depth.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            picture.set(x, y, 0x9F000000u + y * 0x1000 + x);
    const test_output_t out(picture, 6, true);
    ASSERT_EQ(out.width, 5u);
    ASSERT_EQ(out.height, 4u);
    EXPECT_TRUE(out.fences_intact());
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(out.at(x, y), 0x9F000000u + y * 0x1000 + x);
}

TEST(frame_convert, replication_and_missing_converters)
{
    test_picture_t picture(2, 2, 8);
    picture.set(0, 0, 1), picture.set(1, 0, 2), picture.set(0, 1, 3), picture.set(1, 1, 4);
    const test_output_t out(picture, 3, false);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(out.at(x, y), picture.palette[1 + x / 3 + 2 * (y / 3)]);
    // choose_output accepts mode 7 and gives it an unscaled size, but the lookup itself returns
    // null for it, as it does for an unsupported depth.
    EXPECT_EQ(find_frame_converter(7, false, 8), nullptr);
    EXPECT_EQ(find_frame_converter(0, false, 24), nullptr);
}

} // namespace

#include "video/video_system.h"

namespace {

TEST(frame_convert, video_system_hands_off_each_ready_frame_once)
{
    video_system_t video;
    video.frame.set_format(4, 5, 8);
    video.frame.palette[0] = 0x00112233;
    // Five rows stretch to exactly six, so no partial row follows and the buffer needs no spare
    // one.
    std::vector<uint32_t> out(4 * 6, canary);
    // Without a ready frame the call reports false and leaves the output untouched.
    EXPECT_FALSE(video.convert(0, true, out.data(), 4, false));
    EXPECT_EQ(out[0], canary);
    video.frame.frame_ready = true;
    EXPECT_TRUE(video.convert(0, true, out.data(), 4, false));
    EXPECT_EQ(out[0], 0x00112233u);
    EXPECT_FALSE(video.convert(0, true, out.data(), 4, false));
    // A successful conversion clears the flag, so it must be set again before the next one.
    video.frame.frame_ready = true;
    EXPECT_TRUE(video.convert(0, false, out.data(), 4, true));
    EXPECT_FALSE(video.frame.frame_ready);
}

TEST(frame_convert, video_system_converts_an_oversized_picture_unscaled)
{
    video_system_t video;
    // Four times 4097 pixels passes the largest texture side.
    video.frame.set_format(4097, 2, 8);
    video.frame.palette[0] = 0x00ABCDEF;
    // The size is packed into 64 bits, width in the low half and height in the high half.
    ASSERT_EQ(video.output_size(6, false), 4097u | uint64_t{2} << 32);
    // The extra element is a guard: a picture scaled by four, or a stride error, would overwrite
    // it.
    std::vector<uint32_t> out(size_t{4097} * 2 + 1, canary);
    EXPECT_TRUE(video.convert(6, false, out.data(), 4097, true));
    EXPECT_EQ(out[0], 0x00ABCDEFu);
    EXPECT_EQ(out[size_t{4097} * 2 - 1], 0x00ABCDEFu);
    EXPECT_EQ(out.back(), canary);
}

} // namespace
