// Mouse input through the environment's mouse state and the routing of the
// input queue: hit tests, capture, double clicks, disabled windows and
// mouse activation; and the cursor calls.

#include "tests/windows/user/tree_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::ws_child;
using windows::ws_visible;
using windows::ws_popup;
using windows::message_t;

// Drives mouse input from the environment's button state, or from guest calls, to the messages a
// guest window receives. The click helper presses, pumps PeekMessageA until a message other than a
// move comes out, then releases and drains the queue so that the next click starts fresh. Tests
// shape the routing by setting the window procedure's answers to hit tests and activation, and
// read the procedure log to see what was sent. Cursor tests also compare the emulated position
// with the moves asked of the host.
constexpr uint32_t wm_nchittest = 0x84, wm_mouseactivate = 0x21, wm_lbuttondown = 0x201,
                   wm_lbuttondblclk = 0x203, wm_nclbuttondown = 0xA1, ht_caption = 2, ht_client = 1,
                   cs_dblclks = 8;

struct mouse : tree_fixture_t {
    // A press of the environment's mouse at the point, the mouse message
    // taken first (0 for none), then the release and the moves drained.
    // The range keeps WM_PAINT out: nothing here paints.
    message_t click(int32_t x, int32_t y)
    {
        environment().set_mouse_state(x, y, 1);
        message_t taken{};
        // The range 0xA0 to 0x20E spans non-client and client mouse messages, and the final 1
        // removes each one from the queue.
        while (call("PeekMessageA", {at(0x400), 0, 0xA0, 0x20E, 1})) {
            std::memcpy(&taken, host(at(0x400)), sizeof taken);
            if (taken.message != 0x200 && taken.message != 0xA0)
                break;
            // A move is cleared so that, if the queue then runs dry, the caller sees message 0
            // rather than the move.
            taken = {};
        }
        environment().set_mouse_state(x, y, 0);
        // The bound of 8 keeps the drain from looping forever should moves keep being produced.
        for (int i = 0; i < 8 && call("PeekMessageA", {at(0x400), 0, 0xA0, 0x20E, 1}); ++i)
            ;
        return taken;
    }
};

TEST_F(mouse, clicks_become_client_or_caption_messages_and_double_clicks)
{
    const uint32_t window =
        create(0, ws_popup | ws_visible, 100, 50, 200, 100, 0, register_class("Clicks", cs_dblclks));
    procedures.answer({{wm_nccreate, 1}, {wm_nchittest, ht_client}});
    message_t m = click(110, 60);
    EXPECT_EQ(m.hwnd, window);
    EXPECT_EQ(m.message, wm_lbuttondown);
    // Client messages carry client coordinates with y in the high word: 110 - 100 = 10 and 60 - 50
    // = 10.
    EXPECT_EQ(m.lparam, 10u << 16 | 10u);
    EXPECT_EQ(m.wparam & 0x80000000, 0u);
    EXPECT_EQ(click(111, 61).message, wm_lbuttondblclk);
    // A third press is an ordinary one again; one 3 pixels away is too.
    EXPECT_EQ(click(111, 61).message, wm_lbuttondown);
    // The third press could open a new pair, so it is the distance from x 111 to 114 that keeps
    // this one from being a double click.
    EXPECT_EQ(click(114, 61).message, wm_lbuttondown);
    procedures.answer({{wm_nccreate, 1}, {wm_nchittest, ht_caption}});
    m = click(150, 55);
    EXPECT_EQ(m.message, wm_nclbuttondown);
    EXPECT_EQ(m.wparam, ht_caption);
    // Non-client messages carry screen coordinates, so the point stays 150, 55.
    EXPECT_EQ(m.lparam, 55u << 16 | 150u);
}

TEST_F(mouse, capture_gives_client_messages_outside_and_disabled_clicks_are_dropped)
{
    const uint32_t window = create(0, ws_popup | ws_visible, 100, 50, 200, 100);
    const uint32_t other = create(0, ws_popup | ws_visible, 400, 50, 100, 100);
    EXPECT_EQ(call("SetCapture", {window}), 0u);
    procedures.clear_log();
    const message_t m = click(450, 60);
    EXPECT_EQ(m.hwnd, window);
    EXPECT_EQ(m.message, wm_lbuttondown);
    // The point lies over the other window, yet it is given relative to the capturing one: 450 -
    // 100 = 350 and 60 - 50 = 10.
    EXPECT_EQ(m.lparam, 10u << 16 | 350u);
    // With capture set the target is already known, so no window may be asked for a hit test.
    for (const logged_call_t& row : procedures.log())
        EXPECT_NE(row.msg, wm_nchittest);
    EXPECT_EQ(call("ReleaseCapture", {}), 1u);
    // Capture has to be released first, or the next click would go to the capturing window and
    // never test the disabled one.
    call("EnableWindow", {other, 0});
    procedures.answer({{wm_nccreate, 1}, {wm_nchittest, ht_client}});
    EXPECT_EQ(click(450, 60).message, 0u);
    // MA_ACTIVATEANDEAT activates and drops the click.
    procedures.answer({{wm_nccreate, 1}, {wm_nchittest, ht_client}, {wm_mouseactivate, 2}});
    EXPECT_EQ(click(110, 60).message, 0u);
}

TEST_F(mouse, a_transparent_window_passes_the_click_below)
{
    const uint32_t below = create(0, ws_popup | ws_visible, 100, 50, 200, 100);
    // A procedure answering WM_NCHITTEST with HTTRANSPARENT, 1 otherwise.
    constexpr uint8_t transparent[] = {0x81, 0x7C, 0x24, 0x08, 0x84, 0x00, 0x00, 0x00, 0x75, 0x06, 0x83, 0xC8,
                                       0xFF, 0xC2, 0x10, 0x00, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x10, 0x00};
    // The offset 0xF10 must match the procedure address given to the class below.
    std::memcpy(procedures.host + 0xF10, transparent, sizeof transparent);
    const live_handle_t<wnd_t> above =
        make_window(process(), caller, make_class(process(), guest_procedures_t::base + 0xF10), ws_popup | ws_visible);
    // The upper window covers 100 to 150 by 50 to 100, so the click at 110, 60 falls inside both
    // windows.
    above->move_to(100, 50);
    above->set_size(50, 50);
    procedures.answer({{wm_nccreate, 1}, {wm_nchittest, ht_client}});
    const message_t m = click(110, 60);
    EXPECT_EQ(m.hwnd, below);
    EXPECT_EQ(m.message, wm_lbuttondown);
}

TEST_F(mouse, mouse_event_flags_and_the_cursor_calls)
{
    constexpr uint32_t absolute = 0x8000, move = 1, left_down = 2, left_up = 4;
    // Absolute coordinates run over 65536 steps per axis, so 32768 is the middle of a 640 x 480
    // screen: 320, 240.
    call("mouse_event", {absolute | move, 32768, 32768, 0, 0});
    EXPECT_EQ(environment().cursor_pos[0], 320);
    EXPECT_EQ(environment().cursor_pos[1], 240);
    // A relative move leaves the emulated cursor position as it was.
    call("mouse_event", {move, 10, 10, 0, 0});
    EXPECT_EQ(environment().cursor_pos[0], 320);
    // Press and release in one call are both applied, leaving the button up.
    call("mouse_event", {left_down | left_up, 0, 0, 0, 0});
    EXPECT_EQ(environment().mouse_buttons & 1, 0);
    // ShowCursor answers the count after the change, so from 0 it gives -1, then 0, then 1.
    EXPECT_EQ(call("ShowCursor", {0}), 0xFFFFFFFFu);
    EXPECT_EQ(call("ShowCursor", {1}), 0u);
    EXPECT_EQ(call("ShowCursor", {1}), 1u);
    // Past the int Windows answers in, the cursor stays shown.
    process().cursor_show_count = INT32_MAX;
    // The stored count goes on to 2147483648, which is still positive, while the 32-bit answer
    // wraps to 0x80000000. Hiding once brings the answer back to 0x7FFFFFFF.
    EXPECT_EQ(call("ShowCursor", {1}), 0x80000000u);
    EXPECT_GT(process().cursor_show_count, 0);
    EXPECT_EQ(call("ShowCursor", {0}), 0x7FFFFFFFu);
    process().cursor_show_count = 1;
    EXPECT_EQ(call("HideCaret", {0}), 0u);
    // Error 1400 is ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(last_error(), 1400u);
    EXPECT_EQ(call("GetCursorPos", {at(0x500)}), 1u);
    int32_t point[2];
    std::memcpy(point, host(at(0x500)), sizeof point);
    EXPECT_EQ(point[0], 320);
    EXPECT_EQ(point[1], 240);
}

TEST_F(mouse, set_cursor_pos_moves_the_host_pointer_only_when_it_must)
{
    using point_t = std::pair<float, float>;
    EXPECT_EQ(call("SetCursorPos", {100, 48}), 1u);
    EXPECT_EQ(environment().cursor_pos[0], 100);
    EXPECT_EQ(environment().cursor_pos[1], 48);
    ASSERT_EQ(space_host.moved_to.size(), 1u);
    // The host pointer takes fractions of the screen, not pixels: 100 / 640 and 48 / 480.
    EXPECT_EQ(space_host.moved_to[0], (point_t{100.0f / 640, 48.0f / 480}));
    // The corner programs park the cursor in, and the point last read.
    EXPECT_EQ(call("SetCursorPos", {638, 478}), 1u);
    EXPECT_EQ(call("GetCursorPos", {at(0x500)}), 1u);
    EXPECT_EQ(call("SetCursorPos", {100, 48}), 1u);
    // The count is still 1, so neither of the last two moves reached the host, although the
    // emulated position did change back to 100.
    EXPECT_EQ(space_host.moved_to.size(), 1u);
    EXPECT_EQ(environment().cursor_pos[0], 100);
    // The clamp is unsigned: a negative x lands on the far edge.
    EXPECT_EQ(call("SetCursorPos", {uint32_t(-5), 10}), 1u);
    // As unsigned, -5 is 4294967291, which is clamped to the width of 640.
    EXPECT_EQ(environment().cursor_pos[0], 640);
    EXPECT_EQ(space_host.moved_to.size(), 2u);
}

TEST_F(mouse, set_capture_reports_the_change)
{
    const uint32_t w1 = create(0, ws_popup | ws_visible, 0, 0, 10, 10);
    const uint32_t w2 = create(0, ws_popup | ws_visible, 0, 0, 10, 10);
    EXPECT_EQ(call("SetCapture", {w1}), 0u);
    // Clearing the log drops the creation messages, so the single row expected next can only come
    // from the change of capture.
    procedures.clear_log();
    EXPECT_EQ(call("SetCapture", {w2}), w1);
    ASSERT_EQ(procedures.log().size(), 1u);
    EXPECT_EQ(procedures.log()[0].hwnd, w1);
    // 0x215 is WM_CAPTURECHANGED. It goes to the window losing capture, with the new owner in
    // lParam.
    EXPECT_EQ(procedures.log()[0].msg, 0x215u);
    EXPECT_EQ(procedures.log()[0].lparam, w2);
    procedures.clear_log();
    // Setting capture to the window that already has it answers that same window and sends
    // nothing.
    EXPECT_EQ(call("SetCapture", {w2}), w2);
    EXPECT_TRUE(procedures.log().empty());
}

} // namespace
} // namespace windows_test
