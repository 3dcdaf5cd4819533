// Window DCs and painting through their user32 rows: origins and clips by
// DCX flag, the LIFO cache, BeginPaint's pixels on the screen bitmap, and
// the deep trees that must not exhaust a cothread's stack.

#include "tests/windows/user/tree_fixture.h"

#include "windows/gdi/gdirgn.h"
#include "windows/user/hook.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::ws_child;
using windows::ws_visible;
using windows::ws_popup;
using wintypes::rect_t;

// Drives the window manager through its exported calls, by name, and then checks the window, DC
// and region objects behind the handles and the pixels of the desktop bitmap. Rectangles and paint
// records pass through a shared block of guest memory, so a test that reuses an offset overwrites
// what the call before it was given. The early tests cover where a DC starts, what it clips to and
// how BeginPaint uses an update region. The last two cover a very deep window tree and the
// clean-up of a thread whose hook refuses destruction.
constexpr uint32_t dcx_window = 1, dcx_cache = 2, dcx_parentclip = 0x20, dcx_excludergn = 0x40,
                   dcx_intersectrgn = 0x80;

struct painting : tree_fixture_t {
    // Gives the bounding box only: a hole inside the clip does not show here, so a case has to cut
    // away a full-width or full-height strip to change the result.
    rect_t clip_bounds(uint32_t hdc) { return dc(hdc)->clip.object()->bounds(); }
    // Only the handle number leaves this function. A row that passes it with a region flag to
    // GetDCEx gives the region away, so each row needs a fresh one.
    uint32_t region(rect_t r)
    {
        const live_handle_t<windows::gdirgn_t> made = windows::gdirgn_t::create(*process().handles);
        made->set_rect(r);
        return made.handle();
    }
    // Copies the rectangle into guest memory and returns the guest address, which is what the
    // called functions take as a pointer.
    uint32_t rect_at(uint32_t offset, rect_t r)
    {
        std::memcpy(host(at(offset)), &r, sizeof r);
        return at(offset);
    }
};

bool same(const rect_t& a, const rect_t& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(painting, origin_and_clip_by_flag)
{
    // The procedure leaves WM_NCCALCSIZE's rectangle: a (3, 22) client
    // offset comes from the answer of a caption-sized rectangle below.
    const uint32_t window = create(0, ws_popup | ws_visible, 100, 50, 200, 150);
    // The client rectangle is kept relative to the window's corner. With the window at (100, 50),
    // these four values put the client area at (103, 72)-(297, 197) on the screen, 194 wide and
    // 125 high.
    wnd(window)->client[0] = 3;
    wnd(window)->client[1] = 22;
    wnd(window)->client[2] = 197;
    wnd(window)->client[3] = 147;
    struct row_t {
        uint32_t flags, hrgn;
        wintypes::point_t origin;
        rect_t clip;
    };
    // Regions are given in client coordinates: (0, 0)-(10, 10) becomes (103, 72)-(113, 82). The
    // excluded region spans the full client width of 194 and the top 100 rows, so what remains is
    // one strip from 72 + 100 = 172 down to 197, which a bounding box can show. A region value of
    // 1 is no handle, and leaves the whole client area.
    const row_t rows[] = {
        {0, 0, {103, 72}, {103, 72, 297, 197}},
        {dcx_window, 0, {100, 50}, {100, 50, 300, 200}},
        {dcx_parentclip, 0, {100, 50}, {0, 0, 640, 480}},
        {dcx_intersectrgn, region({0, 0, 10, 10}), {103, 72}, {103, 72, 113, 82}},
        {dcx_intersectrgn, 1, {103, 72}, {103, 72, 297, 197}},
        {dcx_excludergn, region({0, 0, 194, 100}), {103, 72}, {103, 172, 297, 197}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.flags);
        // The cache flag is added to each row, so the DC comes from the cache whatever the row
        // tests.
        const uint32_t hdc = call("GetDCEx", {window, row.hrgn, row.flags | dcx_cache});
        ASSERT_NE(hdc, 0u);
        EXPECT_EQ(dc(hdc)->origin, row.origin);
        EXPECT_TRUE(same(clip_bounds(hdc), row.clip));
        // Without DCX_NODELETERGN the program's region is gone.
        if (row.hrgn > 1)
            EXPECT_FALSE(windows::lookup_as<windows::gdirgn_t>(*process().handles, row.hrgn));
        // Released before the next row, so that rows do not pile up DCs in use.
        call("ReleaseDC", {window, hdc});
    }
    // Window 0 means the whole screen: origin (0, 0) and a clip of the full 640 by 480.
    const uint32_t screen = call("GetDC", {0});
    EXPECT_EQ(dc(screen)->origin, (wintypes::point_t{0, 0}));
    EXPECT_TRUE(same(clip_bounds(screen), {0, 0, 640, 480}));
}

TEST_F(painting, the_cache_is_last_in_first_out_and_an_own_dc_keeps_its_state)
{
    const uint32_t window = create(0, ws_popup | ws_visible, 0, 0, 50, 50);
    const uint32_t first = call("GetDC", {window});
    const uint32_t second = call("GetDC", {window});
    EXPECT_NE(first, second);
    // The order of release decides the order of reuse: the second DC goes back last, so it is
    // handed out first, and the first one follows.
    call("ReleaseDC", {window, first});
    call("ReleaseDC", {window, second});
    EXPECT_EQ(call("GetDC", {window}), second);
    EXPECT_EQ(call("GetDC", {window}), first);

    // Class style 0x20 gives the window a DC of its own, which is not shared through the cache.
    const uint32_t own = create(0, ws_popup | ws_visible, 0, 0, 50, 50, 0, register_class("Own", 0x20));
    const uint32_t a = call("GetDC", {own});
    // Set directly on the DC object. A release that reset the DC's state would lose this colour
    // before the next GetDC.
    dc(a)->text_color = 0xFF123456;
    EXPECT_EQ(call("ReleaseDC", {own, a}), 1u);
    EXPECT_EQ(call("GetDC", {own}), a);
    EXPECT_EQ(dc(a)->text_color, 0xFF123456u);
}

TEST_F(painting, begin_paint_fills_only_the_update_region_inside_the_visible_one)
{
    const uint32_t back = create(0, ws_popup | ws_visible, 100, 50, 200, 100);
    // Created later, so it lies in front of the other window and covers (150, 60)-(190, 100) of
    // it.
    create(0, ws_popup | ws_visible, 150, 60, 40, 40);
    // Drops what showing the window left to repaint, so that the update region below is exactly
    // the rectangle passed in.
    call("ValidateRect", {back, 0});
    // With all pixels at zero, any non-zero pixel afterwards was painted by the calls below.
    std::memset(process().handles->desktop_bitmap->bits.host, 0, 640 * 480 * 4);
    ASSERT_EQ(call("InvalidateRect", {back, rect_at(0x200, {10, 5, 120, 30}), 1}), 1u);
    EXPECT_EQ(wnd(back)->update_rgn.bounds().left, 10);
    const uint32_t paint = at(0x300);
    const uint32_t hdc = call("BeginPaint", {back, paint});
    ASSERT_NE(hdc, 0u);
    int32_t rc_paint[4];
    // The paint rectangle sits 8 bytes into the record, after the DC handle and the erase flag. It
    // is in client coordinates and is a bounding box, so the part hidden by the front window does
    // not shrink it.
    std::memcpy(rc_paint, host(paint + 8), sizeof rc_paint);
    EXPECT_EQ(std::vector<int32_t>(rc_paint, rc_paint + 4), (std::vector<int32_t>{10, 5, 120, 30}));
    const uint32_t brush = files_fixture_t::call("CreateSolidBrush", {0x0000FF}, "gdi32.dll").eax;
    // Fills the whole client area on purpose: only the DC's clip may keep the paint inside the
    // update region and off the front window. The rectangle at 0x200 can be overwritten, as
    // InvalidateRect has returned.
    call("FillRect", {hdc, rect_at(0x200, {0, 0, 200, 100}), brush});
    EXPECT_EQ(call("EndPaint", {back, paint}), 1u);
    EXPECT_TRUE(wnd(back)->update_rgn.empty());
    struct probe_t {
        int32_t x, y;
        bool painted;
    };
    // Screen: the update region is (110, 55)-(220, 80); the front window
    // covers (150, 60)-(190, 100).
    for (const probe_t& p : {probe_t{110, 55, true}, {219, 79, true}, {149, 70, true}, {150, 70, false},
                             {189, 79, false}, {190, 70, true}, {109, 55, false}, {220, 60, false}, {120, 80, false}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // The probes sit on both sides of each edge. Right and bottom edges are exclusive: x = 219
        // is painted and 220 is not, y = 79 is painted and 80 is not.
        EXPECT_EQ(pixel(p.x, p.y) != 0, p.painted);
    }
}

// A control's repaint of its whole client area: the region grows
// unclipped, the background is due again, and the children keep theirs.
TEST_F(painting, a_repaint_now_erases_and_leaves_the_children_alone)
{
    // Erased when shown, so the flag starts clear; the child reaches past
    // the screen's right edge at 640.
    procedures.answer({{wm_nccreate, 1}, {wm_erasebkgnd, 1}});
    const uint32_t child = create(0, ws_child | ws_visible, 600, 10, 100, 80, desktop());
    const uint32_t grandchild = create(0, ws_child | ws_visible, 5, 5, 20, 20, child);
    ASSERT_EQ(wnd(child)->erase_pending, 0);
    // Both windows start with nothing to repaint, so any update region found later comes from the
    // text change alone.
    call("ValidateRect", {child, 0});
    call("ValidateRect", {grandchild, 0});
    procedures.clear_log();
    // Message 0x0C is WM_SETTEXT. The default procedure has the control repainted before it
    // returns, so WM_PAINT is already in the log on the next line, with nothing sent to the
    // grandchild.
    EXPECT_EQ(call("DefWindowProcA", {child, 0x0C, 0, put(at(0x200), "Text")}), 1u);
    EXPECT_EQ(deliveries(), (std::vector<std::pair<uint32_t, uint32_t>>{{child, wm_paint}}));
    EXPECT_EQ(wnd(child)->erase_pending, 1);
    // The full 100 by 80 client area, though only 640 - 600 = 40 columns are on the screen. The
    // cut to the screen comes in BeginPaint, whose rectangle below ends at 40.
    EXPECT_TRUE(same(wnd(child)->update_rgn.bounds(), {0, 0, 100, 80}));
    EXPECT_TRUE(wnd(grandchild)->update_rgn.empty());
    // The procedure left WM_PAINT unanswered; its BeginPaint now erases and
    // paints what the screen shows.
    procedures.clear_log();
    const uint32_t paint = at(0x300);
    ASSERT_NE(call("BeginPaint", {child, paint}), 0u);
    uint32_t record[6];
    std::memcpy(record, host(paint), sizeof record);
    EXPECT_EQ(record[1], 1u);
    EXPECT_EQ(std::vector<uint32_t>(record + 2, record + 6), (std::vector<uint32_t>{0, 0, 40, 80}));
    EXPECT_EQ(deliveries(), (std::vector<std::pair<uint32_t, uint32_t>>{{child, wm_ncpaint}, {child, wm_erasebkgnd}}));
    call("EndPaint", {child, paint});
}

TEST_F(painting, a_4000_deep_chain_is_walked_without_recursion)
{
    const uint32_t root = create(0, ws_popup | ws_visible, 0, 0, 600, 400);
    uint32_t parent = root;
    const live_handle_t<windowclass_t> plain = make_class(process(), window_procedure);
    for (int depth = 0; depth < 4000; ++depth) {
        const live_handle_t<wnd_t> child = make_window(process(), caller, plain, ws_child | ws_visible, parent);
        // Each child gets a real area inside the 600 by 400 root, so the deepest one can still
        // have a visible region to check.
        child->set_size(500, 300);
        // WM_PARENTNOTIFY up 4,000 parents for each child would make the
        // destroy quadratic in guest calls.
        *child->long_entry(windows::gwl_exstyle) = windows::ws_ex_noparentnotify;
        parent = child.handle();
    }
    // After the loop this is the deepest window, so the answer depends on the visibility of each
    // of its ancestors.
    EXPECT_EQ(call("IsWindowVisible", {parent}), 1u);
    EXPECT_EQ(call("InvalidateRect", {root, 0, 1}), 1u);
    // Invalidating the root has to reach the far end of the chain, and the visible region has to
    // be cut by each parent on the way. A walk that recursed once per level would use stack in
    // proportion to the depth.
    EXPECT_FALSE(wnd(parent)->update_rgn.empty());
    EXPECT_FALSE(wnd(parent)->visible_region().empty());
    // callback_procedure answers non-zero: all 4,000 are visited.
    EXPECT_EQ(call("EnumChildWindows", {root, callback_procedure, 0}), 1u);
    EXPECT_EQ(call("DestroyWindow", {root}), 1u);
    EXPECT_FALSE(wnd(parent));
    EXPECT_EQ(caller->thread_windows.size(), 1u);
}

TEST_F(painting, a_hook_refusing_every_destroy_does_not_hold_up_thread_clean_up)
{
    // mov eax, 1; ret 12
    constexpr uint8_t refuse[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00};
    // Guest code placed in the procedures' page; the hook below is given its guest address.
    // Returning 1 from this hook refuses the action, and the 12 bytes popped are its three
    // arguments.
    std::memcpy(procedures.host + 0xF00, refuse, sizeof refuse);
    const uint32_t atom = register_class("Worker");
    const live_handle_t<thread_t> worker = make_thread();
    start(worker, [&] {
        windows_process_t& p = process();
        p.CreateWindowExAW<false>(0, atom, 0, ws_popup | ws_visible, 0, 0, 10, 10, 0, 0, 0x400000, 0);
        p.CreateWindowExAW<false>(0, atom, 0, ws_popup, 0, 0, 10, 10, 0, 0, 0x400000, 0);
        const live_handle_t<windows::hook_t> hook =
            process().handles->create<windows::hook_t>(guest_procedures_t::base + 0xF00, 5, 0u);
        // Put on the thread's chain only after both windows exist, since this hook answers every
        // call with a refusal and would stop their creation too.
        worker->hook_chain(5)->push_front(hook.handle());
        const uint32_t refused = process().DestroyWindow(worker->thread_windows.front().handle());
        // Packs two answers into one result: the low byte holds DestroyWindow's, the rest the
        // clean-up's. The expected 0 therefore means that the plain destroy was refused and that
        // the clean-up also answered 0.
        return refused + 0x100 * process().thread_cleanup();
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(worker), 0u);
    // The clean-up removed both windows although the hook was still in place and had just refused
    // the same destroy.
    EXPECT_TRUE(worker->thread_windows.empty());
}

} // namespace
} // namespace windows_test
