// The query, painting-request and deferred-positioning rows over the
// tree: GetWindow and the searches, EnumChildWindows' order, coordinate
// packing, RedrawWindow's flags, GetUpdateRect against BeginPaint, and the
// focus, enabling and activation orders.

#include "tests/windows/user/tree_fixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace windows_test {
namespace {

using windows::ws_child;
using windows::ws_visible;
using windows::ws_popup;
using msgs = std::vector<uint32_t>;
using wintypes::rect_t;

// Checks what the query and request rows return, what they leave in the window objects and which
// messages they cause, on small trees of real windows. Rectangles travel through guest memory:
// rect_at() writes one and returns its guest address for use as an argument, and read_rect()
// copies a result back out. The procedure log is cleared between steps and read whole, or for one
// window when the order between windows is not the point. The last test leaves the direct calls
// behind and runs two threads as scripts under the scheduler, because one must wait for the other.
struct window_requests : tree_fixture_t {
    rect_t read_rect(uint32_t address)
    {
        rect_t r;
        std::memcpy(&r, host(address), sizeof r);
        return r;
    }
    uint32_t rect_at(uint32_t offset, rect_t r)
    {
        std::memcpy(host(at(offset)), &r, sizeof r);
        return at(offset);
    }
    // Filters the log to one window and keeps the order of arrival.
    std::vector<uint32_t> of_window(uint32_t hwnd)
    {
        std::vector<uint32_t> found;
        for (const logged_call_t& row : procedures.log())
            if (row.hwnd == hwnd)
                found.push_back(row.msg);
        return found;
    }
};

TEST_F(window_requests, get_window_is_child_and_find_window)
{
    const uint32_t owner = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    // For a popup the parent argument names an owner; for the child below it names a parent. Most
    // of the answers here turn on that difference.
    const uint32_t owned = create(0, ws_popup, 0, 0, 10, 10, owner);
    const uint32_t child = create(0, ws_child, 0, 0, 10, 10, owner);
    // Command 4 asks for the owner, which only the popup has, while GetParent gives the owner of a
    // popup and the parent of a child.
    EXPECT_EQ(call("GetWindow", {owned, 4}), owner);
    EXPECT_EQ(call("GetParent", {owned}), owner);
    EXPECT_EQ(call("GetWindow", {child, 4}), 0u);
    EXPECT_EQ(call("GetParent", {child}), owner);
    EXPECT_EQ(call("GetWindow", {desktop(), 0}), 0u);
    // Command 0 asks for the first sibling: the owned popup lies above its owner.
    EXPECT_EQ(call("GetWindow", {owner, 0}), owned);
    // 7 is past the last command, which is error 1443 and not an empty result.
    EXPECT_EQ(call("GetWindow", {owner, 7}), 0u);
    EXPECT_EQ(last_error(), 1443u);
    // IsChild climbs parent links up to the desktop. Ownership does not count, and a window is not
    // its own child.
    EXPECT_EQ(call("IsChild", {desktop(), owner}), 1u);
    EXPECT_EQ(call("IsChild", {owner, owned}), 0u);
    EXPECT_EQ(call("IsChild", {owner, owner}), 0u);
    // Two top-level windows have this class and the upper one is found. The search among the
    // owner's children finds the child instead.
    EXPECT_EQ(call("FindWindowA", {test_class, 0}), owned);
    EXPECT_EQ(call("FindWindowA", {0, 0}), 0u);
    EXPECT_EQ(call("FindWindowExA", {owner, 0, test_class, 0}), child);
    EXPECT_EQ(call("FindWindowExA", {child, 0, 0, 0}), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(window_requests, enum_child_windows_goes_depth_first_and_stops_at_a_zero)
{
    const uint32_t root = create(0, ws_popup, 0, 0, 100, 100);
    const uint32_t a = create(0, ws_child, 0, 0, 10, 10, root);
    const uint32_t a1 = create(0, ws_child, 0, 0, 5, 5, a);
    const uint32_t b = create(0, ws_child, 0, 0, 10, 10, root);
    procedures.clear_log();
    // callback_procedure answers 0CA11h: every window is visited.
    EXPECT_EQ(call("EnumChildWindows", {root, callback_procedure, 7}), 1u);
    std::vector<uint32_t> visited;
    for (const logged_call_t& row : procedures.log())
        visited.push_back(row.hwnd);
    // The children of a come before its sibling b, and the root itself is not visited.
    EXPECT_EQ(visited, (std::vector<uint32_t>{a, a1, b}));
    procedures.clear_log();
    // window_procedure answers 0 to "message" 7: the first visit stops it.
    EXPECT_EQ(call("EnumChildWindows", {root, window_procedure, 7}), 0u);
    EXPECT_EQ(procedures.log().size(), 1u);
    // A null root is refused with 1400; it does not stand for the desktop.
    EXPECT_EQ(call("EnumChildWindows", {0, callback_procedure, 7}), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(window_requests, map_window_points_packs_the_offset)
{
    const uint32_t top = create(0, ws_popup | ws_visible, 100, 150, 200, 200);
    const uint32_t child = create(0, ws_child | ws_visible, 10, 20, 50, 50, top);
    const uint32_t points = rect_at(0x200, {1, 2, 3, 4});
    // The child's origin on the screen is (100 + 10, 150 + 20) = (110, 170). The shift is returned
    // with y in the high word and x in the low, and the rectangle is moved as two points.
    EXPECT_EQ(call("MapWindowPoints", {child, 0, points, 2}), 170u << 16 | 110u);
    EXPECT_EQ(read_rect(points), (rect_t{111, 172, 113, 174}));
    // The way back has negative shifts. The x part is masked to 16 bits, as its sign bits would
    // otherwise fill the y half.
    EXPECT_EQ(call("MapWindowPoints", {0, child, points, 1}), uint32_t(-170) << 16 | (uint32_t(-110) & 0xFFFF));
    EXPECT_EQ(call("MapWindowPoints", {child, child, points, 1}), 0u);
    EXPECT_EQ(call("GetWindowRect", {child, at(0x300)}), 1u);
    EXPECT_EQ(read_rect(at(0x300)), (rect_t{110, 170, 160, 220}));
    const uint32_t rect = rect_at(0x300, {0, 0, 640, 480});
    EXPECT_EQ(call("AdjustWindowRectEx", {rect, 0x00CF0000, 0, 0}), 1u);
    // The frame adds 3 on each side and a further 19 at the top for the caption: -3 - 19 = -22.
    EXPECT_EQ(read_rect(rect), (rect_t{-3, -22, 643, 483}));
}

TEST_F(window_requests, rectangle_rows)
{
    const uint32_t a = rect_at(0x200, {0, 0, 0, 0}), b = rect_at(0x210, {10, 10, 20, 20}), out = at(0x220);
    // The empty rectangle takes part in the union.
    EXPECT_EQ(call("UnionRect", {out, a, b}), 1u);
    EXPECT_EQ(read_rect(out), (rect_t{0, 0, 20, 20}));
    // Both rectangles have left equal to right, so their union has no width and the call returns
    // 0.
    rect_at(0x200, {5, 0, 5, 9});
    rect_at(0x210, {5, 3, 5, 4});
    EXPECT_EQ(call("UnionRect", {out, a, b}), 0u);
    EXPECT_EQ(call("EqualRect", {a, b}), 0u);
    rect_at(0x200, {0, 0, 10, 10});
    // The left and top edges belong to the rectangle, the right and bottom ones do not: 9 is
    // inside and 10 is outside.
    for (const auto& [x, y, inside] : {std::tuple{0, 0, 1u}, {9, 9, 1u}, {10, 5, 0u}, {5, 10, 0u}, {-1, 5, 0u}})
        EXPECT_EQ(call("PtInRect", {a, uint32_t(x), uint32_t(y)}), inside) << x << "," << y;
    EXPECT_EQ(call("OffsetRect", {a, 3, uint32_t(-2)}), 1u);
    EXPECT_EQ(read_rect(a), (rect_t{3, -2, 13, 8}));
    EXPECT_EQ(call("CopyRect", {out, a}), 1u);
    EXPECT_EQ(call("EqualRect", {out, a}), 1u);
    EXPECT_EQ(call("SetRectEmpty", {out}), 1u);
    EXPECT_EQ(read_rect(out), (rect_t{}));
}

TEST_F(window_requests, get_update_rect_is_begin_paints_rectangle)
{
    const uint32_t window = create(0, ws_popup | ws_visible, 100, 50, 200, 100);
    // A new window already has an area to paint, so it is validated first to start from an empty
    // one.
    call("ValidateRect", {window, 0});
    EXPECT_EQ(call("GetUpdateRect", {window, at(0x200), 0}), 0u);
    EXPECT_EQ(read_rect(at(0x200)), (rect_t{}));
    call("InvalidateRect", {window, rect_at(0x300, {10, 10, 30, 30}), 0});
    EXPECT_EQ(call("GetUpdateRect", {window, at(0x200), 0}), 1u);
    // Asking twice gives the same rectangle: the query does not use up the update region.
    EXPECT_EQ(call("GetUpdateRect", {window, at(0x210), 0}), 1u);
    EXPECT_EQ(read_rect(at(0x200)), (rect_t{10, 10, 30, 30}));
    EXPECT_EQ(read_rect(at(0x210)), read_rect(at(0x200)));
    wnd(window)->erase_pending = 0;
    ASSERT_NE(call("BeginPaint", {window, at(0x400)}), 0u);
    // The paint rectangle lies 8 bytes into the PAINTSTRUCT, after the DC and the erase flag.
    EXPECT_EQ(read_rect(at(0x408)), read_rect(at(0x200)));
    call("EndPaint", {window, at(0x400)});
}

TEST_F(window_requests, redraw_window_flags)
{
    constexpr uint32_t invalidate = 1, erase = 4, validate = 8, allchildren = 0x80, updatenow = 0x100, frame = 0x400;
    const uint32_t window = create(0, ws_popup | ws_visible, 100, 50, 200, 100);
    const uint32_t child = create(0, ws_child | ws_visible, 10, 10, 20, 20, window);
    // Creation leaves both windows waiting for painting, so the regions, the erase flag and the
    // log are cleared before the flags are tried one at a time.
    call("ValidateRect", {window, 0});
    call("ValidateRect", {child, 0});
    wnd(window)->erase_pending = 0;
    procedures.clear_log();
    // RDW_ERASE alone neither erases nor marks.
    EXPECT_EQ(call("RedrawWindow", {window, 0, 0, erase}), 1u);
    EXPECT_TRUE(procedures.log().empty());
    EXPECT_EQ(wnd(window)->erase_pending, 0);
    EXPECT_EQ(call("RedrawWindow", {window, 0, 0, invalidate}), 1u);
    EXPECT_FALSE(wnd(window)->update_rgn.empty());
    EXPECT_EQ(call("RedrawWindow", {window, 0, 0, validate}), 1u);
    EXPECT_TRUE(wnd(window)->update_rgn.empty());
    // RDW_FRAME without RDW_UPDATENOW waits in the mailbox.
    EXPECT_EQ(call("RedrawWindow", {window, 0, 0, frame}), 1u);
    EXPECT_TRUE(procedures.log().empty());
    ASSERT_EQ(caller->mailbox.size(), 1u);
    EXPECT_EQ(caller->mailbox.front().msg, wm_ncpaint);
    // The waiting WM_NCPAINT is dropped so that it cannot turn up among the messages checked next.
    caller->mailbox.clear();
    // With all children and update now, both windows are painted inside the call, one WM_PAINT
    // each.
    EXPECT_EQ(call("RedrawWindow", {window, 0, 0, invalidate | allchildren | updatenow}), 1u);
    EXPECT_EQ(of_window(window), (msgs{wm_paint}));
    EXPECT_EQ(of_window(child), (msgs{wm_paint}));
    procedures.clear_log();
    // A hidden window is left alone.
    call("ValidateRect", {window, 0});
    // The window is validated and then hidden, so a region found afterwards could come only from
    // the call that follows.
    call("ShowWindow", {window, 0});
    EXPECT_EQ(call("RedrawWindow", {window, 0, 0, invalidate}), 1u);
    EXPECT_TRUE(wnd(window)->update_rgn.empty());
}

TEST_F(window_requests, begin_paint_of_a_child_paints_its_parent_first)
{
    const uint32_t parent = create(0, ws_popup | ws_visible, 100, 50, 200, 100);
    const uint32_t child = create(0, ws_child | ws_visible, 10, 10, 50, 50, parent);
    // The parent needs a pending update, since that is what makes it paint before the child's own
    // frame and background.
    call("InvalidateRect", {parent, 0, 0});
    procedures.clear_log();
    ASSERT_NE(call("BeginPaint", {child, at(0x400)}), 0u);
    call("EndPaint", {child, at(0x400)});
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {parent, wm_paint}, {child, wm_ncpaint}, {child, wm_erasebkgnd}};
    EXPECT_EQ(deliveries(), expected);
}

TEST_F(window_requests, focus_enabling_and_the_first_activation)
{
    // The foreground starts with no thread: the first activation of the
    // process moves it to the window's thread.
    environment().set_foreground_thread({});
    // Set by hand because the fixture may already have used up the first activation; creating the
    // visible window clears it again.
    process().first_activation = 1;
    const uint32_t window = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    EXPECT_EQ(environment().current_thread.base(), caller.base());
    EXPECT_EQ(process().first_activation, 0);
    EXPECT_EQ(call("GetActiveWindow", {}), window);
    const uint32_t child = create(0, ws_child | ws_visible, 0, 0, 10, 10, window);
    procedures.clear_log();
    // SetFocus returns the window that had the focus. The old one is told before the new one.
    EXPECT_EQ(call("SetFocus", {child}), window);
    EXPECT_EQ(deliveries(), (std::vector<std::pair<uint32_t, uint32_t>>{{window, wm_killfocus}, {child, wm_setfocus}}));
    procedures.clear_log();
    // The return value says whether the window was disabled before. Disabling the window with the
    // focus first cancels its mode and takes the focus away, and no other window receives it.
    EXPECT_EQ(call("EnableWindow", {child, 0}), 0u);
    EXPECT_EQ(messages(), (msgs{wm_cancelmode, wm_killfocus, wm_enable}));
    EXPECT_EQ(call("GetFocus", {}), 0u);
    procedures.clear_log();
    // The window is already disabled, so nothing changes and nothing is sent.
    EXPECT_EQ(call("EnableWindow", {child, 0}), 1u);
    EXPECT_TRUE(procedures.log().empty());
    EXPECT_EQ(call("SetFocus", {0x1234}), 0u);
    EXPECT_EQ(last_error(), 1400u);
    EXPECT_EQ(call("ReleaseCapture", {}), 1u);
    EXPECT_TRUE(of_window(window).empty());
}

TEST_F(window_requests, activation_between_two_top_level_windows)
{
    const uint32_t a = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    const uint32_t b = create(0, ws_popup | ws_visible, 200, 0, 100, 100);
    // Creating a visible popup activates it, so the later one starts out active.
    EXPECT_EQ(call("GetActiveWindow", {}), b);
    procedures.clear_log();
    EXPECT_EQ(call("SetActiveWindow", {a}), b);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {b, wm_ncactivate}, {b, wm_activate}, {b, wm_windowposchanging}, {a, wm_windowposchanging},
        {a, wm_querynewpalette}, {a, wm_ncactivate}, {a, wm_activate}, {b, wm_killfocus}, {a, wm_setfocus}};
    EXPECT_EQ(deliveries(), expected);
    // Entry 6 is WM_ACTIVATE to the new window: 1 from SetActiveWindow, 2 from SetForegroundWindow
    // at the end.
    EXPECT_EQ(procedures.log()[6].wparam, 1u);
    procedures.clear_log();
    // Activating the active window sends nothing and returns 0, not the window's handle.
    EXPECT_EQ(call("SetActiveWindow", {a}), 0u);
    EXPECT_TRUE(procedures.log().empty());
    EXPECT_EQ(call("SetForegroundWindow", {b}), 1u);
    EXPECT_EQ(procedures.log()[6].wparam, 2u);
}

TEST_F(window_requests, deferred_moves_run_in_order)
{
    const uint32_t window = create(0, ws_popup, 0, 0, 10, 10);
    const uint32_t list = call("BeginDeferWindowPos", {2});
    ASSERT_NE(list, 0u);
    // 15h keeps the size and 16h keeps the position, so each entry gives one half of the final
    // rectangle. The call returns the list handle to use for the next entry.
    EXPECT_EQ(call("DeferWindowPos", {list, window, 0, 5, 6, 0, 0, 0x15}), list);
    EXPECT_EQ(call("DeferWindowPos", {list, window, 0, 0, 0, 30, 40, 0x16}), list);
    // Queuing alone moves nothing; both entries take effect in EndDeferWindowPos.
    EXPECT_EQ(std::vector<int32_t>(wnd(window)->rect, wnd(window)->rect + 4), (std::vector<int32_t>{0, 0, 10, 10}));
    EXPECT_EQ(call("EndDeferWindowPos", {list}), 1u);
    EXPECT_EQ(std::vector<int32_t>(wnd(window)->rect, wnd(window)->rect + 4), (std::vector<int32_t>{5, 6, 30, 40}));
    // The list is used up by the first end, so its handle is refused the second time.
    EXPECT_EQ(call("EndDeferWindowPos", {list}), 0u);
    EXPECT_EQ(last_error(), 87u);
}

TEST_F(window_requests, destroying_a_parent_takes_the_child_of_another_thread_through_its_mailbox)
{
    const uint32_t parent = create(0, ws_popup, 0, 0, 100, 100);
    const uint32_t own = create(0, ws_child, 0, 0, 10, 10, parent);
    const live_handle_t<thread_t> other = make_thread();
    // Built directly so that the child belongs to the other thread although its parent belongs to
    // the caller.
    const live_handle_t<wnd_t> foreign =
        make_window(process(), other, make_class(process(), window_procedure), ws_child, parent);
    // Another thread's window is refused directly.
    EXPECT_EQ(call("DestroyWindow", {foreign.handle()}), 0u);
    EXPECT_EQ(last_error(), 1408u);
    procedures.clear_log();
    // This thread starts first and waits in GetMessage, ready to serve the destruction of its
    // window. The loop ends when GetMessage returns 0 on WM_QUIT.
    start(other, [&] {
        while (process().GetMessageAW<false>(at(0x600), 0, 0, 0))
            process().DispatchMessageAW<false>(at(0x600));
        return 0u;
    });
    // Runs as a script because DestroyWindow has to wait while the other thread handles its child.
    // The quit message is posted only afterwards; without it the other script would never end and
    // settle() would return false.
    start(caller, [&] {
        const uint32_t done = process().DestroyWindow(parent);
        process().PostThreadMessageAW<false>(other->thread_id, wm_quit, 0, 0);
        return done;
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(caller), 1u);
    // The test's own holder keeps the object, off its thread and closed.
    EXPECT_FALSE(foreign->thread);
    EXPECT_FALSE(wnd(own));
    // The foreign child got its WM_DESTROY and WM_NCDESTROY on its own thread.
    std::vector<uint32_t> threads;
    for (const logged_call_t& row : procedures.log())
        if (row.hwnd == foreign.handle())
            threads.push_back(row.thread_id);
    // Two deliveries, both recorded under the other thread's id, show that the caller did not run
    // the foreign window's procedure itself.
    EXPECT_EQ(threads, (std::vector<uint32_t>{other->thread_id, other->thread_id}));
    // The parent's WM_NCDESTROY comes last among its messages, after the children have been dealt
    // with.
    EXPECT_EQ(of_window(parent).back(), wm_ncdestroy);
}

} // namespace
} // namespace windows_test
