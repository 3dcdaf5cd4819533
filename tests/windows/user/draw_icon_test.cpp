// DrawIcon through its row: a memory DC over a 32-bpp bitmap and a
// mask-only icon, drawn 32 x 32 whatever its own size.

#include "tests/windows/user/user_rows_fixture.h"

#include "windows/gdi/bitmap.h"
#include "windows/gdi/icon.h"
#include "windows/gdi/pixel_depth.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::bitmap_t;
using windows::icon_t;

// Draws a small icon through the guest's DrawIcon and reads the result straight from the bitmap's
// host memory. The test selects a 32-bpp bitmap into a memory DC, paints it white and draws a
// black icon, so each pixel tells whether the icon covered it. The bitmap and icon are made
// directly in the process's handle table, and their handles go to the guest calls.
class draw_icon_test : public user_rows_fixture_t {
protected:
    windows::handle_table_t& table() { return *process().handles; }
    uint32_t pixel(const live_handle_t<bitmap_t>& b, uint32_t x, uint32_t y)
    {
        return windows::depth_t<32>::load(b->bits.host + b->row_offset(y), x);
    }
};

TEST_F(draw_icon_test, drawn_at_32_by_32_and_refused_for_bad_handles)
{
    const live_handle_t<bitmap_t> surface = bitmap_t::create(table(), 64, 64, 32, windows::guest_block_t(), false);
    const uint32_t dc = call("CreateCompatibleDC", {0}, "gdi32.dll");
    ASSERT_NE(dc, 0u);
    // A new memory DC holds only a 1 x 1 bitmap, so the surface must be selected before drawing.
    ASSERT_NE(call("SelectObject", {dc, surface.handle()}, "gdi32.dll"), 0u);
    // A 16 x 16 icon, black everywhere (AND 0, XOR 0).
    const live_handle_t<bitmap_t> mask = bitmap_t::create(table(), 16, 32, 1, windows::guest_block_t(), false);
    // The mask is 32 high for a 16-high icon: the AND rows, then the XOR rows. The empty first
    // handle means no colour bitmap.
    const live_handle_t<icon_t> icon = table().create<icon_t>(live_handle_t<bitmap_t>(), mask, false, wintypes::point_t{});
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            windows::depth_t<32>::store(surface->bits.host + surface->row_offset(y), x, 0xFFFFFFFF);

    EXPECT_EQ(call("DrawIcon", {dc, 8, 4, icon.handle()}), 1u);
    EXPECT_EQ(pixel(surface, 8, 4) & 0xFFFFFF, 0u);
    // The far corner: 8 + 31 = 39, 4 + 31 = 35. Column 40, row 36 and column 7 lie just outside.
    EXPECT_EQ(pixel(surface, 39, 35) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(surface, 40, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixel(surface, 20, 36) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixel(surface, 7, 4) & 0xFFFFFF, 0xFFFFFFu);

    // Live handles of the wrong kind: an icon as the DC, then a DC as the icon.
    EXPECT_EQ(call("DrawIcon", {icon.handle(), 0, 0, icon.handle()}), 0u);
    EXPECT_EQ(call("DrawIcon", {dc, 0, 0, dc}), 0u);
    // The first draw began at 8, 4, so white here shows the refused calls drew nothing.
    EXPECT_EQ(pixel(surface, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
} // namespace windows_test
