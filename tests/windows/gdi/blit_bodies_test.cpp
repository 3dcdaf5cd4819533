// BitBlt, StretchBlt and ScrollDC as a program calls them: the fills of
// WHITENESS and BLACKNESS, the source clamps, the job above 32 pixels, and
// ScrollDC's rectangles and update region.

#include "tests/windows/gdi/gdi_fixture.h"

namespace windows_test {
namespace {

using wintypes::rect_t;

// Checks BitBlt, StretchBlt and ScrollDC through their guest calls, reading results back from the
// memory DCs' pixels and from guest memory. Sources come from numbered(), where a pixel's value
// names its own position, so an expected pixel can be written down from the source coordinate
// alone. A test that must prove nothing was drawn takes a copy with pixels() and compares it after
// the call. SetUp clears the calling thread before a test body runs, so even a blit that makes a
// job has finished when the call returns.
class blit_bodies_test : public gdi_fixture_t {
protected:
    // Without a calling thread a BitBlt job runs at once, in the call: the
    // parked caller and the host thread are the job test's.
    void SetUp() override
    {
        gdi_fixture_t::SetUp();
        process().calling_thread = {};
    }
    // A 32-bpp memory DC whose pixel (x, y) holds y << 8 | x.
    uint32_t numbered(int32_t width, int32_t height)
    {
        // The values are written straight to host memory, so no blit code is needed to make a
        // source. Pixel (3, 2) holds 0x203. Values stay distinct only while the width is at most
        // 256, and pixel (0, 0) holds 0, the same as an untouched pixel.
        const uint32_t dc = memory_dc(width, height, 32);
        bitmap_t& bitmap = surface(dc);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                windows::depth_t<32>::store(bitmap.bits.host + bitmap.row_offset(uint32_t(y)), uint32_t(x),
                                            uint32_t(y << 8 | x));
        return dc;
    }
    // Both steps are dereferenced without a check, so dc must name a live DC that has a bitmap.
    bitmap_t& surface(uint32_t dc) { return *object<dc_t>(dc)->bitmap.object(); }
    std::vector<uint8_t> pixels(uint32_t dc)
    {
        // Returns a copy of the whole bits block, so a later blit cannot alter a snapshot taken
        // before it.
        const bitmap_t& bitmap = surface(dc);
        return {bitmap.bits.host, bitmap.bits.host + bitmap.bits.size};
    }
    rect_t rect_read(uint32_t address)
    {
        rect_t rect;
        std::memcpy(&rect, host(address), sizeof(rect));
        return rect;
    }
};

TEST_F(blit_bodies_test, whiteness_and_blackness_fill_without_a_source)
{
    const uint32_t dc = memory_dc(8, 8, 32);
    // Three columns from 1 and two rows from 1 make (3, 2) the last pixel filled and (4, 2) the
    // first one outside.
    EXPECT_EQ(gdi("BitBlt", {dc, 1, 1, 3, 2, 0, 0, 0, 0x00FF0062}), 1u);
    EXPECT_EQ(pixel32(dc, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pixel32(dc, 3, 2), 0xFFFFFFFFu);
    EXPECT_EQ(pixel32(dc, 4, 2), 0u);
    // The black fill still leaves FF in the top byte, so the expected pixel is 0xFF000000 and not
    // 0.
    EXPECT_EQ(gdi("BitBlt", {dc, 2, 1, 1, 1, 0, 0, 0, 0x42}), 1u);
    EXPECT_EQ(pixel32(dc, 2, 1), 0xFF000000u);
    const std::vector<uint8_t> before = pixels(dc);
    // SRCCOPY needs a source: with handle 0 the call answers 0, as it does for an unknown
    // destination, and neither may touch a pixel.
    EXPECT_EQ(gdi("BitBlt", {dc, 0, 0, 8, 8, 0, 0, 0, 0x00CC0020}), 0u);
    EXPECT_EQ(gdi("BitBlt", {0x1234, 0, 0, 8, 8, dc, 0, 0, 0x00CC0020}), 0u);
    EXPECT_EQ(pixels(dc), before);
}

TEST_F(blit_bodies_test, source_clamps_move_the_destination)
{
    const uint32_t from = numbered(20, 4), into = memory_dc(40, 4, 32);
    // Source columns -5 to 14 lose the five left of the bitmap, and the destination start moves by
    // the same five, from 10 to 15. Columns 15-29 then read 0-14, and column 10 stays clear.
    EXPECT_EQ(gdi("BitBlt", {into, 10, 0, 20, 1, from, uint32_t(-5), 0, 0x00CC0020}), 1u);
    for (int32_t x = 0; x < 40; ++x)
        EXPECT_EQ(pixel32(into, x, 0), x >= 15 && x < 30 ? uint32_t(x - 15) : 0u) << x;
    // Past the right edge: only the part inside; wholly outside: nothing,
    // and TRUE all the same (the negative width makes a job).
    EXPECT_EQ(gdi("BitBlt", {into, 0, 1, 10, 1, from, 15, 1, 0x00CC0020}), 1u);
    // Source columns 15-19 exist, so five pixels are copied; the last is column 19 of row 1, 1 <<
    // 8 | 19 = 0x113.
    EXPECT_EQ(pixel32(into, 4, 1), 0x113u);
    EXPECT_EQ(pixel32(into, 5, 1), 0u);
    const std::vector<uint8_t> before = pixels(into);
    EXPECT_EQ(gdi("BitBlt", {into, 0, 2, 5, 1, from, 30, 0, 0x00CC0020}), 1u);
    EXPECT_EQ(gdi("BitBlt", {into, 0, 2, 5, 1, from, uint32_t(-50), 0, 0x00CC0020}), 1u);
    EXPECT_EQ(pixels(into), before);
}

TEST_F(blit_bodies_test, a_job_and_an_inline_blit_leave_the_same_pixels)
{
    const uint32_t from = numbered(40, 40);
    // The origin shifts the source coordinates by (2, 1). The 40 x 40 source is large enough that
    // both areas read below, up to column 36 and row 35, need no clamp.
    object<dc_t>(from)->origin = {2, 1};
    const uint32_t inline_dc = memory_dc(40, 40, 32), job_dc = memory_dc(40, 40, 32);
    for (const uint32_t rop : {0x00CC0020u, 0x00660046u}) {
        // One 33 x 32 call is set against the same area drawn as 32 single rows; the 32 x 32 pair
        // after it makes identical calls on both DCs.
        for (int32_t y = 0; y < 32; ++y)
            gdi("BitBlt", {inline_dc, 1, uint32_t(y + 3), 33, 1, from, 0, uint32_t(y), rop});
        gdi("BitBlt", {job_dc, 1, 3, 33, 32, from, 0, 0, rop});
        EXPECT_EQ(pixels(inline_dc), pixels(job_dc)) << std::hex << rop;
        gdi("BitBlt", {inline_dc, 0, 0, 32, 32, from, 3, 3, rop});
        gdi("BitBlt", {job_dc, 0, 0, 32, 32, from, 3, 3, rop});
        EXPECT_EQ(pixels(inline_dc), pixels(job_dc)) << std::hex << rop;
    }
    // The terms cancel to 0. The first pass copies a source pixel to (0, 0) and the second xors
    // the same pixel onto it; the 33-wide blits start at column 1 and never reach it.
    EXPECT_EQ(pixel32(job_dc, 0, 0), (0x404u ^ 0x404u ^ 0x302u ^ 0x302u) ^ 0x404u ^ 0x404u);
}

TEST_F(blit_bodies_test, stretch_clamps_by_source_pixels)
{
    const uint32_t from = numbered(10, 2), into = memory_dc(20, 2, 32);
    // Two source columns lie left of the bitmap, and the destination loses two columns as well,
    // not the four that the 20:10 scale would give.
    EXPECT_EQ(gdi("StretchBlt", {into, 0, 0, 20, 1, from, uint32_t(-2), 0, 10, 1, 0x00CC0020}), 1u);
    // Source columns 0-7 over destination columns 2-19: a step of 8/18,
    // truncated in 24-bit fixed point, so column 11 still reads 3.
    EXPECT_EQ(pixel32(into, 1, 0), 0u);
    // The step is 7456540, and nine of them make 67108860, four short of 4 << 24. That is why
    // column 11 reads 3 where exact arithmetic gives 4.
    const int64_t step = (int64_t(8) << 24) / 18;
    for (int32_t x = 2; x < 20; ++x)
        EXPECT_EQ(pixel32(into, x, 0), uint32_t(((x - 2) * step) >> 24)) << x;
    EXPECT_EQ(pixel32(into, 11, 0), 3u);
    const std::vector<uint8_t> before = pixels(into);
    // A negative destination width draws nothing here, yet the call answers 1.
    EXPECT_EQ(gdi("StretchBlt", {into, 0, 0, uint32_t(-20), 1, from, 0, 0, 10, 1, 0x00CC0020}), 1u);
    EXPECT_EQ(pixels(into), before);
    // WHITENESS takes the raster-operation path here.
    EXPECT_EQ(gdi("StretchBlt", {into, 0, 1, 20, 1, from, 0, 0, 5, 1, 0x00FF0062}), 1u);
    EXPECT_EQ(pixel32(into, 19, 1), 0xFFFFFFFFu);
    // Unlike BitBlt, StretchBlt refuses WHITENESS when the source handle is 0.
    EXPECT_EQ(gdi("StretchBlt", {into, 0, 0, 20, 1, 0, 0, 0, 5, 1, 0x00FF0062}), 0u);
}

TEST_F(blit_bodies_test, scroll_dc_rectangles)
{
    // src is the part of the scrolled rectangle that is still inside it after the move, and update
    // is the bounding box of what the move uncovers. For (2, 3) the uncovered area is an L along
    // the top and left edges, so its box is the whole 100 x 100.
    struct row_t {
        int32_t dx, dy;
        rect_t src, update;
    } rows[] = {
        {0, -10, {0, 10, 100, 100}, {0, 90, 100, 100}},
        {5, 0, {0, 0, 95, 100}, {0, 0, 5, 100}},
        {-3, 0, {3, 0, 100, 100}, {97, 0, 100, 100}},
        {0, 4, {0, 0, 100, 96}, {0, 0, 100, 4}},
        {2, 3, {0, 0, 98, 97}, {0, 0, 100, 100}},
    };
    for (const row_t& row : rows) {
        // Each row needs a freshly numbered DC, because the scroll before it has moved the pixels.
        const uint32_t dc = numbered(100, 100);
        const uint32_t scroll = rect_at(0x100, {0, 0, 100, 100});
        EXPECT_EQ(user("ScrollDC", {dc, uint32_t(row.dx), uint32_t(row.dy), scroll, 0, 0, at(0x200)}), 1u);
        EXPECT_EQ(rect_read(at(0x200)), row.update) << row.dx << "," << row.dy;
        // The first and last pixels of src are looked up where they should land. With dy = -10,
        // source (0, 10) must be at (0, 0) and (99, 99) at (99, 89).
        const int32_t x = row.src.left + row.dx, y = row.src.top + row.dy;
        EXPECT_EQ(pixel32(dc, x, y), uint32_t(row.src.top << 8 | row.src.left)) << row.dx << "," << row.dy;
        EXPECT_EQ(pixel32(dc, row.src.right - 1 + row.dx, row.src.bottom - 1 + row.dy),
                  uint32_t((row.src.bottom - 1) << 8 | (row.src.right - 1)));
    }
}

TEST_F(blit_bodies_test, scroll_dc_update_region_and_refusals)
{
    const uint32_t dc = numbered(100, 100);
    const live_handle_t<windows::gdirgn_t> update = windows::gdirgn_t::create(handles());
    const uint32_t scroll = rect_at(0x100, {0, 0, 100, 100});
    EXPECT_EQ(user("ScrollDC", {dc, 5, 5, scroll, 0, update.handle(), at(0x200)}), 1u);
    EXPECT_EQ(rect_read(at(0x200)), (rect_t{0, 0, 100, 100}));
    // The region has to be the exact L, full-width rows 0-4 and then columns 0-4 of rows 5-99,
    // while the rectangle gives only its box.
    windows::rgn_t rest({0, 0, 100, 100});
    rest.subtract_rect({5, 5, 100, 100});
    EXPECT_EQ(update->bands, rest.bands);
    // Moved by the whole height: nothing moves, and both say C.
    EXPECT_EQ(user("ScrollDC", {dc, 0, uint32_t(-100), scroll, 0, update.handle(), at(0x200)}), 1u);
    EXPECT_EQ(rect_read(at(0x200)), (rect_t{0, 0, 100, 100}));
    EXPECT_EQ(update->bands, windows::rgn_t({0, 0, 100, 100}).bands);
    // Without rectangles the clip box serves for both.
    const uint32_t small = memory_dc(64, 64, 32);
    EXPECT_EQ(user("ScrollDC", {small, 0, 1, 0, 0, 0, at(0x200)}), 1u);
    EXPECT_EQ(rect_read(at(0x200)), (rect_t{0, 0, 64, 1}));
    // The rectangle is seeded with values a scroll would not produce, so reading them back shows
    // that a refused call leaves it alone.
    rect_at(0x200, {1, 2, 3, 4});
    EXPECT_EQ(user("ScrollDC", {0x1234, 0, 1, 0, 0, update.handle(), at(0x200)}), 0u);
    EXPECT_EQ(rect_read(at(0x200)), (rect_t{1, 2, 3, 4}));
}

} // namespace
} // namespace windows_test
