// Pens, brushes, stock objects, DeleteObject, SelectObject, FillRect,
// FrameRect and PatBlt as a program calls them.

#include "tests/windows/gdi/gdi_fixture.h"

namespace windows_test {
namespace {

// Runs the pen, brush, selection and fill calls against a small memory DC and judges them by the
// pixels left behind. A test gets its DC from canvas(), selects or passes an object, draws, and
// then looks at single pixels, at the count from painted(), and at the bitmap's changed flag. That
// flag tells a call that returned early from one that reached the surface without altering a
// pixel, so tests set it back to 0 between calls. Access to guest memory that must fail is seen
// through report.
class drawing_bodies_test : public gdi_fixture_t {
protected:
    // A 32-bpp memory DC of 32 x 24, all zero.
    uint32_t canvas()
    {
        const uint32_t dc = memory_dc(32, 24, 32);
        // Removes whatever creating the DC left in the flag, so a later 1 comes from the test's
        // own drawing.
        surface(dc).changed = 0;
        return dc;
    }
    // Looks the bitmap up through the DC on each call, so it follows a SelectObject that changes
    // the bitmap. The handle must name a live DC, as nothing here tests for null.
    bitmap_t& surface(uint32_t dc) { return *object<dc_t>(dc)->bitmap.object(); }
};

TEST_F(drawing_bodies_test, pens_and_brushes_take_the_guest_colours)
{
    const pen_t& pen = *object<pen_t>(gdi("CreatePen", {2, 3, 0x01345678}));
    EXPECT_EQ(pen.style, 2u);
    EXPECT_EQ(pen.width, 3);
    // A pen swaps red and blue but keeps the guest's top byte, here 01. A solid brush, below, puts
    // FF there instead.
    EXPECT_EQ(pen.colour, 0x01785634u);
    const brush_t& solid = *object<brush_t>(gdi("CreateSolidBrush", {0x02345678}));
    EXPECT_EQ(solid.style, 0u);
    EXPECT_EQ(solid.colour, 0xFF785634u);
    // A LOGBRUSH in guest memory holds style, colour and hatch at offsets 0, 4 and 8. Style 2 is
    // BS_HATCHED.
    put32(at(0), 2);
    put32(at(4), 0x0000FF);
    put32(at(8), 5);
    const brush_t& hatched = *object<brush_t>(gdi("CreateBrushIndirect", {at(0)}));
    EXPECT_EQ(hatched.style, 2u);
    EXPECT_EQ(hatched.colour, 0xFFFF0000u);
    EXPECT_EQ(hatched.hatch, 5u);
    // The style is the last field before the hole, so reading the colour has to fault.
    gdi("CreateBrushIndirect", {hole() - 4});
    EXPECT_NE(report, "");
}

TEST_F(drawing_bodies_test, stock_objects_by_index)
{
    EXPECT_EQ(gdi("GetStockObject", {0}), handles().stock_object(0).handle());
    EXPECT_NE(gdi("GetStockObject", {0}), 0u);
    EXPECT_NE(gdi("GetStockObject", {18}), gdi("GetStockObject", {0}));
    // Win32 assigns no stock object to index 9, the list ends at 19, and 0x80000000 is negative as
    // a signed index.
    for (const uint32_t empty : {9u, 20u, 0x80000000u})
        EXPECT_EQ(gdi("GetStockObject", {empty}), 0u) << empty;
    const uint32_t white = gdi("GetStockObject", {0});
    // Deleting a stock object reports success but leaves it alive, however often it is repeated.
    EXPECT_EQ(gdi("DeleteObject", {white}), 1u);
    EXPECT_EQ(gdi("DeleteObject", {white}), 1u);
    EXPECT_NE(object<brush_t>(white), nullptr);
}

TEST_F(drawing_bodies_test, a_selected_brush_outlives_its_delete)
{
    const uint32_t dc = canvas();
    const uint32_t brush = gdi("CreateSolidBrush", {0x00FF00});
    EXPECT_EQ(gdi("SelectObject", {dc, brush}), gdi("GetStockObject", {0}));
    // The handle counts as deleted at once, while the DC's own reference keeps the brush usable
    // for the PatBlt below.
    EXPECT_EQ(gdi("DeleteObject", {brush}), 1u);
    // A second delete must not take the DC's reference.
    EXPECT_EQ(gdi("DeleteObject", {brush}), 0u);
    EXPECT_EQ(gdi("PatBlt", {dc, 0, 0, 2, 2, 0x00F00021}), 1u);
    EXPECT_EQ(pixel32(dc, 1, 1), 0xFF00FF00u);
    // Selecting another brush releases the last reference, and with it the deleted brush goes
    // away.
    gdi("SelectObject", {dc, gdi("GetStockObject", {4})});
    EXPECT_EQ(object<brush_t>(brush), nullptr);
    EXPECT_EQ(gdi("DeleteObject", {dc}), 0u);
    EXPECT_EQ(gdi("DeleteObject", {0}), 0u);
}

TEST_F(drawing_bodies_test, select_object_by_type)
{
    const uint32_t dc = canvas();
    const uint32_t pen = gdi("CreatePen", {0, 1, 0});
    // The result is the object replaced, here the default BLACK_PEN, index 7. The next call gets
    // the new pen back in the same way.
    EXPECT_EQ(gdi("SelectObject", {dc, pen}), gdi("GetStockObject", {7}));
    EXPECT_EQ(gdi("SelectObject", {dc, gdi("GetStockObject", {8})}), pen);
    // A palette is not accepted by SelectObject, so the result is 0.
    EXPECT_EQ(gdi("SelectObject", {dc, gdi("GetStockObject", {15})}), 0u);
    // A bitmap: the previous one back, the row and clip of the new one.
    const live_handle_t<bitmap_t> other = bitmap_t::create(handles(), 8, 4, 16, windows::guest_block_t(), true);
    const uint32_t before = object<dc_t>(dc)->bitmap.handle();
    EXPECT_EQ(gdi("SelectObject", {dc, other.handle()}), before);
    // The table of drawing functions has to change together with the bitmap, or fills would write
    // pixels of the old depth. A 16-bpp surface uses entry 4.
    EXPECT_EQ(object<dc_t>(dc)->ops, &dc_t::depth_ops[4]);
    EXPECT_EQ(object<dc_t>(dc)->clip.object()->extent, (wintypes::rect_t{0, 0, 8, 4}));
    // A region: copied, moved by the origin and cut to the surface.
    windows::gdirgn_t& region = *handles().create<windows::gdirgn_t>().object();
    region.set_rect({-4, 1, 4, 3});
    region.union_rect({6, 1, 20, 2});
    object<dc_t>(dc)->origin = {1, 0};
    // Moved by 1, the pieces are -3,1,5,3 and 7,1,21,2. Cutting them to the 8 x 4 surface leaves
    // 0,1,5,3 and 7,1,8,2, which is complex (3) with the extent 0,1,8,3.
    EXPECT_EQ(gdi("SelectObject", {dc, handles().handle_of(&region)}), 3u);
    EXPECT_EQ(object<dc_t>(dc)->clip.object()->extent, (wintypes::rect_t{0, 1, 8, 3}));
    // The DC works on a copy, so the caller's region keeps its own coordinates.
    EXPECT_EQ(region.extent, (wintypes::rect_t{-4, 1, 20, 3}));
    region.set_rect({0, 0, 2, 2});
    EXPECT_EQ(gdi("SelectObject", {dc, handles().handle_of(&region)}), 2u);
    // Nothing of this region lies on the surface, so the clip becomes empty and the result is 1,
    // NULLREGION.
    region.set_rect({100, 100, 200, 200});
    EXPECT_EQ(gdi("SelectObject", {dc, handles().handle_of(&region)}), 1u);
    // Not a GDI object, or no DC.
    EXPECT_EQ(gdi("SelectObject", {dc, dc}), 0u);
    EXPECT_EQ(gdi("SelectObject", {pen, pen}), 0u);
}

TEST_F(drawing_bodies_test, fill_rect_draws_with_a_brush_only)
{
    const uint32_t dc = canvas();
    const uint32_t red = gdi("CreateSolidBrush", {0x0000FF});
    EXPECT_EQ(user("FillRect", {dc, rect_at(0, {1, 1, 3, 4}), red}), 1u);
    // Right and bottom are exclusive: 2 columns by 3 rows.
    EXPECT_EQ(painted(dc), 6u);
    EXPECT_EQ(pixel32(dc, 2, 3), 0xFFFF0000u);
    EXPECT_EQ(surface(dc).changed, 1);

    // A system colour index plus one, another object, the hollow brush: 1,
    // nothing drawn, the surface not even touched.
    surface(dc).changed = 0;
    for (const uint32_t no_brush : {6u, dc, gdi("GetStockObject", {5}), gdi("GetStockObject", {7})})
        EXPECT_EQ(user("FillRect", {dc, rect_at(0, {0, 0, 32, 24}), no_brush}), 1u);
    EXPECT_EQ(painted(dc), 6u);
    EXPECT_EQ(surface(dc).changed, 0);
    // An inverted rectangle draws nothing but touches the surface.
    EXPECT_EQ(user("FillRect", {dc, rect_at(0, {5, 0, 2, 4}), red}), 1u);
    EXPECT_EQ(surface(dc).changed, 1);
    EXPECT_EQ(painted(dc), 6u);
    // Huge rectangles stay inside the surface.
    EXPECT_EQ(user("FillRect", {dc, rect_at(0, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}), red}), 1u);
    // The width of that rectangle is 2^32 - 1 and does not fit an int32_t, so it has to be cut to
    // the surface without overflowing.
    EXPECT_EQ(painted(dc), 32u * 24u);
}

TEST_F(drawing_bodies_test, a_bad_dc_reads_no_rectangle_and_a_bad_rectangle_faults_the_guest)
{
    const uint32_t red = gdi("CreateSolidBrush", {0x0000FF});
    for (const char* name : {"FillRect", "FrameRect"}) {
        // The first argument is a brush and the rectangle lies in the hole. An empty report shows
        // that the DC is checked before the rectangle is read.
        EXPECT_EQ(user(name, {red, hole(), red}), 0u) << name;
        EXPECT_EQ(report, "") << name;
        EXPECT_EQ(user(name, {0, hole(), red}), 0u) << name;
        const uint32_t dc = canvas();
        // With a valid DC the rectangle is read. Its right and bottom lie in the hole, so the
        // guest faults, and nothing may be drawn from the half that was readable.
        user(name, {dc, hole() - 8, red});
        EXPECT_NE(report, "") << name;
        EXPECT_EQ(painted(dc), 0u);
    }
}

TEST_F(drawing_bodies_test, frame_rect_frames_with_the_brush_colour)
{
    const uint32_t dc = canvas();
    const uint32_t red = gdi("CreateSolidBrush", {0x0000FF});
    EXPECT_EQ(user("FrameRect", {dc, rect_at(0, {10, 10, 20, 20}), red}), 1u);
    // A border one pixel thick around 10 x 10: four sides of 10 less the 4 shared corners.
    EXPECT_EQ(painted(dc), 36u);
    EXPECT_EQ(pixel32(dc, 19, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel32(dc, 10, 19), 0xFFFF0000u);
    EXPECT_EQ(pixel32(dc, 11, 11), 0u);
    surface(dc).changed = 0;
    // The hollow brush and, below, a pen in place of a brush both return 1 without reaching the
    // surface.
    EXPECT_EQ(user("FrameRect", {dc, rect_at(0, {0, 0, 5, 5}), gdi("GetStockObject", {5})}), 1u);
    EXPECT_EQ(user("FrameRect", {dc, rect_at(0, {0, 0, 5, 5}), gdi("GetStockObject", {7})}), 1u);
    EXPECT_EQ(surface(dc).changed, 0);
    EXPECT_EQ(painted(dc), 36u);
}

TEST_F(drawing_bodies_test, pat_blt_copies_the_selected_brush_and_nothing_else)
{
    const uint32_t dc = canvas();
    dc_t& state = *object<dc_t>(dc);
    state.origin = {2, 1};
    // The clip is in surface coordinates, so the origin set above does not move it.
    state.clip.object()->set_rect({0, 0, 4, 32});
    gdi("SelectObject", {dc, gdi("CreateSolidBrush", {0xFF0000})});
    EXPECT_EQ(gdi("PatBlt", {dc, 0, 0, 5, 2, 0x00F00021}), 1u);
    // Columns 2 and 3 of rows 1 and 2: moved by the origin, cut by the clip.
    EXPECT_EQ(painted(dc), 4u);
    // The guest's 0xFF0000 is blue, which is stored as 0xFF0000FF.
    EXPECT_EQ(pixel32(dc, 3, 2), 0xFF0000FFu);
    // A negative width still returns 1, and the count of painted pixels stays at 4.
    EXPECT_EQ(gdi("PatBlt", {dc, 10, 10, uint32_t(-5), 5, 0x00F00021}), 1u);
    EXPECT_EQ(painted(dc), 4u);
    // This code is BLACKNESS, not the PATCOPY used above, and PatBlt names it in the report.
    gdi("PatBlt", {dc, 0, 0, 1, 1, 0x00000042});
    EXPECT_EQ(report, "Unsupported PatBlt ROP 00000042\n");
}

} // namespace
} // namespace windows_test
