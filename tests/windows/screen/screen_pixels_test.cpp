// The screen's pixel work on plain buffers: the surface conversions, the
// crop rectangle, the cursor and the input mappings.

#include "windows/screen/input_mapping.h"
#include "windows/screen/screen_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using windows::frame_rows_t;
using windows::screen_surface_t;
using wintypes::point_t;
using wintypes::rect_t;

// A frame of w x h pixels with a guard column on the right, filled with
// `fill`, so that a write past the row shows.
struct test_frame_t {
    // The stride is one more than the width: a 3 x 2 frame holds 8 values, and at(3, y) reads the
    // guard.
    test_frame_t(int32_t w, int32_t h, uint32_t fill)
        : pixels(size_t(w + 1) * h, fill), rows{pixels.data(), size_t(w + 1), w, h}
    {
    }
    uint32_t at(int32_t x, int32_t y) const { return rows.row(y)[x]; }
    // Declared before `rows` because members are initialised in this order and `rows` takes the
    // address of this data. A copied frame would still have its rows in the source's pixels.
    std::vector<uint32_t> pixels;
    frame_rows_t rows;
};

TEST(screen_pixels, rgb565_widening)
{
    const std::vector<uint32_t> table = windows::make_rgb565_table();
    ASSERT_EQ(table.size(), 65536u);
    EXPECT_EQ(table[0xF800], 0xFF0000u);
    EXPECT_EQ(table[0x07E0], 0x00FF00u);
    EXPECT_EQ(table[0x001F], 0x0000FFu);
    EXPECT_EQ(table[0xFFFF], 0xFFFFFFu);
    EXPECT_EQ(table[0], 0u);
    for (uint32_t v = 0; v < 65536; ++v) {
        const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // The top bits of each channel are repeated below it, so that full intensity reaches 255:
        // 31 gives 248 + 7 and, for the six bits of green, 63 gives 252 + 3.
        const uint32_t plain = (r * 8 + r / 4) << 16 | (g * 4 + g / 16) << 8 | (b * 8 + b / 4);
        ASSERT_EQ(table[v], plain) << std::hex << v;
    }
}

TEST(screen_pixels, surfaces_at_each_depth_fill_the_frame_row_by_row)
{
    const std::vector<uint32_t> rgb565 = windows::make_rgb565_table();
    // Two rows of three pixels at a pitch of 16 bytes.
    std::vector<uint8_t> memory(32, 0xEE);
    const uint8_t indexes[2][3] = {{0, 7, 255}, {1, 2, 3}};
    // 0x0841 has red 1, green 2 and blue 1, which all widen to 8 and give the grey 0x080808.
    const uint16_t words[2][3] = {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0, 0x0841}};
    const uint32_t dwords[2][3] = {{0x123456, 0xABCDEF, 0}, {1, 2, 3}};
    std::vector<uint32_t> palette(256);
    // The top byte is set to show that it does not reach the frame: entry 7 is 0x04000700 and must
    // appear as 0x0700. Without a palette the index itself becomes a grey, 7 giving 0x070707.
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0x04000000 | i << 8;
    struct {
        uint32_t bpp;
        const void* rows;
        size_t bytes;
        const uint32_t* palette;
        uint32_t expected[2][3];
    } const cases[] = {
        {8, indexes, 3, nullptr, {{0, 0x070707, 0xFFFFFF}, {0x010101, 0x020202, 0x030303}}},
        {8, indexes, 3, palette.data(), {{0, 0x0700, 0xFF00}, {0x0100, 0x0200, 0x0300}}},
        {16, words, 6, nullptr, {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0, 0x080808}}},
        {32, dwords, 12, nullptr, {{0x123456, 0xABCDEF, 0}, {1, 2, 3}}},
        // Other depths show nothing.
        {24, dwords, 12, nullptr, {{0x55, 0x55, 0x55}, {0x55, 0x55, 0x55}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpp);
        // Only the pixel bytes of each row are replaced. The rest of the 16-byte pitch keeps other
        // values, so a copy that ignores the pitch reads a wrong second row.
        for (int y = 0; y < 2; ++y)
            std::memcpy(memory.data() + 16 * y, static_cast<const uint8_t*>(c.rows) + c.bytes * y, c.bytes);
        test_frame_t frame(3, 2, 0x55);
        windows::copy_surface(frame.rows, screen_surface_t{memory.data(), 16, c.palette}, c.bpp, rgb565.data());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(frame.at(x, y), c.expected[y][x]) << x << "," << y;
            EXPECT_EQ(frame.at(3, y), 0x55u);
        }
    }
}

TEST(screen_pixels, crop_to_the_inner_window_or_the_whole_screen)
{
    // The frame width comes off every side and a caption takes 19 more rows at the top: the first
    // window gives left 3, top 3 + 19 = 22, right 640 - 3 = 637 and bottom 480 - 3 = 477.
    const rect_t screen{0, 0, 800, 600};
    // A 640 x 480 window with caption and dialog frame at (0, 0).
    EXPECT_EQ(windows::crop_to_window(screen, {0, 0, 640, 480}, 3, true), (rect_t{3, 22, 637, 477}));
    EXPECT_EQ(windows::crop_to_window(screen, {-10, -10, 100, 100}, 0, false), (rect_t{0, 0, 100, 100}));
    // Off the screen, or narrower than its two frames: the whole screen.
    EXPECT_EQ(windows::crop_to_window(screen, {900, 0, 1200, 300}, 3, true), screen);
    // Five pixels wide, less than the two frames of 3.
    EXPECT_EQ(windows::crop_to_window(screen, {10, 10, 15, 100}, 3, false), screen);
    // The top would be 10 + 22 = 32 and the bottom 30 - 3 = 27, so nothing is left inside.
    EXPECT_EQ(windows::crop_to_window(screen, {10, 10, 100, 30}, 3, true), screen);
}

TEST(screen_pixels, cursor_pixels_are_written_or_xored_and_clipped_at_every_edge)
{
    // 3 x 2: opaque red, XOR white, transparent (XOR 0); then opaque blue
    // and two XOR greens.
    zul::argb_bitmap_t image(3, 2);
    const uint32_t pixels[2][3] = {{0xFFFF0000, 0x00FFFFFF, 0}, {0xFF0000FF, 0x0000FF00, 0x0000FF00}};
    for (uint32_t y = 0; y < 2; ++y)
        std::memcpy(image.row(y), pixels[y], sizeof pixels[y]);
    const uint32_t fill = 0x00101010;
    // Opaque pixels lose their alpha byte when written. The others are XORed with what is there,
    // so white over 0x101010 gives 0xEFEFEF.
    const uint32_t shown[2][3] = {{0xFF0000, fill ^ 0xFFFFFF, fill}, {0x0000FF, fill ^ 0xFF00, fill ^ 0xFF00}};
    // Both (-3, 0) and (5, 5) put the 3 x 2 image wholly outside the 5 x 5 frame; (2, 4) cuts its
    // lower row and (-2, -1) leaves a single pixel.
    struct {
        int32_t x, y;
    } const places[] = {{0, 0}, {-1, 0}, {-2, -1}, {3, 3}, {2, 4}, {-3, 0}, {5, 5}, {1, 1}};
    for (const auto& at : places) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        test_frame_t frame(5, 5, fill);
        windows::draw_cursor(frame.rows, image, at.x, at.y);
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 5; ++x) {
                const int32_t ix = x - at.x, iy = y - at.y;
                const bool inside = ix >= 0 && ix < 3 && iy >= 0 && iy < 2;
                EXPECT_EQ(frame.at(x, y), inside ? shown[iy][ix] : fill) << x << "," << y;
            }
            // A row drawn past the right edge would change the guard column.
            EXPECT_EQ(frame.at(5, y), fill);
        }
    }
}

TEST(screen_pixels, key_lparams)
{
    // The repeat count fills the low word, the scan code's low seven bits start at bit 16 and its
    // high bit becomes bit 24. Alt, was_down and release are bits 29, 30 and 31. So scan code 0x9D
    // held for a third count is 0x411D0003.
    struct {
        uint16_t repeat;
        uint8_t scan;
        bool alt, was_down, release;
        uint32_t expected;
    } const cases[] = {
        {1, 0x1E, false, false, false, 0x001E0001}, {2, 0x1E, false, true, false, 0x401E0002},
        {1, 0x1E, false, true, true, 0xC01E0001},   {1, 0xB8, true, false, false, 0x21380001},
        {3, 0x9D, false, true, false, 0x411D0003},  {1, 0x38, true, true, true, 0xE0380001},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows::key_lparam(c.repeat, c.scan, c.alt, c.was_down, c.release), c.expected) << std::hex
                                                                                                    << c.expected;
}

TEST(screen_pixels, host_pointer_maps_through_the_shown_area)
{
    // A frame cropped to a 320 x 200 client area at (100, 50).
    EXPECT_EQ(windows::frame_point({100, 50, 420, 250}, 0.5f, 0.5f), (point_t{260, 150}));
    // The result is not clamped: a fraction of 1 gives 480, one past the last row.
    EXPECT_EQ(windows::frame_point({0, 0, 640, 480}, 0.0f, 1.0f), (point_t{0, 480}));
    // 0.2502 x 640 is 160.128, which rounds to 160.
    EXPECT_EQ(windows::frame_point({0, 0, 640, 480}, 0.2502f, 0.0f), (point_t{160, 0}));
}

} // namespace
