// WinG through its thunks: the recommended format, one bitmap's pixel
// selector as WINGCREATEBITMAP, WINGGETDIBPOINTER and GETOBJECT give it,
// pixels written through the huge pointer past 64 KiB, the colour table
// and the SRCCOPY blit.

#include "tests/windows/thunks/bodies16_fixture.h"

#include "windows/gdi/bitmap.h"

namespace windows_test {
namespace {

struct wing16_test : bodies16_fixture_t {};

TEST_F(wing16_test, one_selector_across_three_bodies_and_pixels_past_64_kib)
{
    EXPECT_NE(call("WINGCREATEHALFTONEPALETTE", {}), 0u);
    EXPECT_EQ(call("WINGRECOMMENDDIBFORMAT", {data, 0}), 1u);
    const uint32_t recommended[13] = {40, 1, 0xFFFFFFFF, 0x00080001, 0, 0, 3744, 3744, 0, 0,
                                      0x00FF0000, 0x0000FF00, 0x000000FF};
    EXPECT_EQ(bytes(0, 52), std::string(reinterpret_cast<const char*>(recommended), 52));

    // 320 x 300 top-down, 96,000 bytes: two selectors.
    const int32_t size[2] = {320, -300};
    put(4, size, sizeof size);
    const uint16_t dc = uint16_t(call("WINGCREATEDC", {}));
    ASSERT_NE(dc, 0);
    const uint16_t bitmap = uint16_t(call("WINGCREATEBITMAP", {dc, data, 0, data, 0x100}));
    ASSERT_NE(bitmap, 0);
    const uint32_t far_pixels = get<uint32_t>(0x100);
    const uint16_t selector = uint16_t(far_pixels >> 16);
    EXPECT_NE(selector, 0);
    EXPECT_EQ(far_pixels & 0xFFFF, 0u);

    EXPECT_EQ(call("WINGGETDIBPOINTER", {bitmap, data, 0x200}), far_pixels);
    EXPECT_EQ(dx(), selector);
    EXPECT_EQ(get<int32_t>(0x208), -300);
    EXPECT_EQ(call("WINGGETDIBPOINTER", {0x1234, 0, 0}), 0u);
    EXPECT_EQ(call("GETOBJECT", {bitmap, 14, data, 0x300}), 14u);
    EXPECT_EQ(get<int16_t>(0x302), 320);
    EXPECT_EQ(get<int16_t>(0x304), 300);
    EXPECT_EQ(get<uint16_t>(0x30A), 0u);
    EXPECT_EQ(get<uint16_t>(0x30C), selector);
    EXPECT_NE(call("WINGCREATEBITMAP", {dc, data, 0, 0, 0}), 0u);

    // Byte 65,536 + 256 is row 205, column 192; __AHINCR steps 8.
    const uint8_t index = 7;
    p().cpu->memory_write_block(p().far_to_linear(uint16_t(selector + 8), 0x100), &index, 1, false);
    const uint32_t blue = 0x000000FF;
    put(0x400, &blue, 4);
    call("SELECTOBJECT", {dc, bitmap});
    EXPECT_EQ(call("WINGSETDIBCOLORTABLE", {dc, 7, 1, data, 0x400}), 1u);
    EXPECT_EQ(call("GETPIXEL", {dc, 192, 205}), 0xFF0000u);

    const uint16_t screen = uint16_t(call("CREATECOMPATIBLEDC", {0}));
    call("SELECTOBJECT", {screen, uint16_t(call("CREATEBITMAP", {16, 16, 1, 32, 0, 0}))});
    EXPECT_EQ(call("WINGBITBLT", {screen, 0xFFFF, 0, 4, 1, dc, 191, 205}), 1u);
    EXPECT_EQ(dx(), 0u);
    // x -1 takes column 191: column 192 lands at 0, and the next one shows
    // colour 0 of the recommended table, red.
    EXPECT_EQ(call("GETPIXEL", {screen, 0, 0}), 0xFF0000u);
    EXPECT_EQ(call("GETPIXEL", {screen, 1, 0}), 0x0000FFu);
}

} // namespace
} // namespace windows_test
