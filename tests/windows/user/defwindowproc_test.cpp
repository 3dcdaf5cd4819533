// DefWindowProcA/W, SetCursor and the desktop's procedure through their
// rows: the message table's answers and effects, the frame insets of
// WM_NCCALCSIZE, the cursor choice of WM_SETCURSOR and the desktop colour.

#include "tests/windows/user/defproc_fixture.h"

#include "windows/core/thread_messages.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::message_t;
using windows::ws_child;
using windows::ws_popup;
using windows::ws_visible;

// Message numbers for the rows below. Names used in the tests but not listed here, such as
// wm_paint, come from the headers.
constexpr uint32_t wm_settext = 0x0C, wm_gettext = 0x0D, wm_gettextlength = 0x0E, wm_close = 0x10,
                   wm_setcursor = 0x20, wm_mouseactivate = 0x21, wm_setfont = 0x30, wm_getfont = 0x31,
                   wm_seticon = 0x80, wm_syskeydown = 0x104, wm_syscommand = 0x112, wm_changeuistate = 0x127,
                   wm_updateuistate = 0x128;
// The low four bits of a system command are not part of it, so these values all end in 0.
constexpr uint32_t sc_minimize = 0xF020, sc_close = 0xF060, sc_restore = 0xF120;
// Colours as the DC and its bitmaps hold them, with an opaque FFh on top.
constexpr uint32_t black = 0xFF000000, white = 0xFFFFFFFF, face = 0xFFD4D0C8;

// The tests call the default procedure directly and watch two places: messages it sends show up in
// the log of the windows' own procedures, and messages it posts wait in the thread's queue.
// take_posted() reads the queue and calls_of() filters the log, so a test can tell a sent message
// from a posted one.
struct default_procedure : defproc_fixture_t {
    // The next posted message of the thread, taken; zeros when none.
    message_t take_posted()
    {
        // The filter runs from WM_CLOSE (10h) to WM_SYSCOMMAND (112h), and the final 1 removes
        // what is found. Messages outside that range stay queued. The copy is made just after a
        // successful peek, so the zeros mean nothing was there.
        message_t taken{};
        if (call("PeekMessageA", {at(0x500), 0, 0x10, 0x112, 1}))
            std::memcpy(&taken, host(at(0x500)), sizeof taken);
        return taken;
    }
    std::vector<logged_call_t> calls_of(uint32_t msg) const
    {
        // The matches keep the order in which they were logged, which tests comparing several rows
        // rely on.
        std::vector<logged_call_t> found;
        for (const logged_call_t& row : procedures.log())
            if (row.msg == msg)
                found.push_back(row);
        return found;
    }
};

TEST_F(default_procedure, text_is_stored_measured_and_cut_in_both_forms)
{
    const uint32_t window = create(0, ws_popup, 0, 0, 100, 100);
    // Creating the window has already sent messages; they are dropped so that the log shows the
    // effect of WM_SETTEXT alone.
    procedures.clear_log();
    // Hidden: stored, nothing painted.
    EXPECT_EQ(defproc(window, wm_settext, 0, put(at(0x200), "Hello")), 1u);
    EXPECT_EQ(wnd(window)->text(), u"Hello");
    EXPECT_TRUE(procedures.log().empty());
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        // Bytes per character, used to turn a character index into a byte offset: the fifth
        // character is at byte 4 in the ANSI form and byte 8 in the wide one.
        const uint32_t unit = wide ? 2 : 1;
        EXPECT_EQ(defproc(window, wm_gettextlength, 0, 0, wide), 5u);
        EXPECT_EQ(defproc(window, wm_gettext, 6, at(0x300), wide), 5u);
        EXPECT_EQ(host(at(0x300))[4 * unit], 'o');
        // One short: cut to length - 1 characters, the size needed back.
        EXPECT_EQ(defproc(window, wm_gettext, 5, at(0x300), wide), 6u);
        // Error 122 is ERROR_INSUFFICIENT_BUFFER. The 6 returned counts the five characters of
        // "Hello" and the terminator.
        EXPECT_EQ(last_error(), 122u);
        // The buffer still held the full text from the call before, so a zero in place of the 'o'
        // shows that the terminator was really written after "Hell".
        EXPECT_EQ(host(at(0x300))[3 * unit], 'l');
        EXPECT_EQ(host(at(0x300))[4 * unit], 0);
        EXPECT_EQ(defproc(window, wm_gettext, 3, at(0x300), wide), 6u);
        EXPECT_EQ(host(at(0x300))[2 * unit], 0);
        EXPECT_EQ(defproc(window, wm_gettext, 0, at(0x300), wide), 6u);
    }
    // The wide form reads UTF-16; the length counts UTF-16 units either way.
    EXPECT_EQ(defproc(window, wm_settext, 0, put(at(0x200), std::u16string(u"\u0416ab")), true), 1u);
    EXPECT_EQ(wnd(window)->text(), u"\u0416ab");
    EXPECT_EQ(defproc(window, wm_gettextlength, 0, 0, false), 3u);
}

// Shown, a child repaints its client area at once and a captioned window
// its frame; redraw off hides, on shows and invalidates.
TEST_F(default_procedure, visible_changes_repaint_at_once)
{
    const uint32_t parent = create(0, ws_popup | ws_visible | windows::ws_caption, 0, 0, 200, 200);
    const uint32_t child = create(0, ws_child | ws_visible, 10, 10, 50, 50, parent);
    // Both windows start with painting due. Flushing it first means that the paint logged later
    // comes from the new text.
    call("UpdateWindow", {parent});
    call("UpdateWindow", {child});
    procedures.clear_log();
    defproc(child, wm_settext, 0, put(at(0x200), "Child"));
    EXPECT_EQ(deliveries(), (std::vector<std::pair<uint32_t, uint32_t>>{{child, wm_paint}}));
    procedures.clear_log();
    defproc(parent, wm_settext, 0, put(at(0x200), "Parent"));
    EXPECT_EQ(deliveries(), (std::vector<std::pair<uint32_t, uint32_t>>{{parent, wm_ncpaint}}));
    // 0Bh is WM_SETREDRAW. Its wParam 0 takes the window's visibility away, and 1 gives it back
    // and leaves an update region to paint.
    EXPECT_EQ(defproc(parent, 0x0B, 0, 0), 0u);
    EXPECT_EQ(call("IsWindowVisible", {parent}), 0u);
    EXPECT_EQ(defproc(parent, 0x0B, 1, 0), 0u);
    EXPECT_EQ(call("IsWindowVisible", {parent}), 1u);
    EXPECT_FALSE(wnd(parent)->update_rgn.empty());
    // WM_CANCELMODE lets go of this window's capture only.
    call("SetCapture", {child});
    defproc(parent, wm_cancelmode, 0, 0);
    EXPECT_EQ(call("GetCapture", {}), child);
    defproc(child, wm_cancelmode, 0, 0);
    EXPECT_EQ(call("GetCapture", {}), 0u);
}

TEST_F(default_procedure, a_position_change_sends_only_what_moved)
{
    const uint32_t window = create(0, ws_popup, 0, 0, 100, 100);
    const struct {
        uint32_t flags;
        // The message number and lParam expected in the log, in order.
        std::vector<std::pair<uint32_t, uint32_t>> sent;
    } rows[] = {
        {5, {{wm_move, 0x0014FFF6}}},
        {4, {{wm_move, 0x0014FFF6}, {wm_size, 0x003C0032}}},
        {3, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags);
        // The WINDOWPOS fields in order: window, insert-after, x, y, width, height, flags. The
        // window was created at 0, 0 and 100 by 100, so the numbers in the messages can only have
        // come from this record.
        const int32_t pos[7] = {int32_t(window), 0, -10, 20, 50, 60, int32_t(row.flags)};
        std::memcpy(host(at(0x400)), pos, sizeof pos);
        for (const bool wide : {false, true}) {
            procedures.clear_log();
            EXPECT_EQ(defproc(window, wm_windowposchanged, 0, at(0x400), wide), 0u);
            std::vector<std::pair<uint32_t, uint32_t>> sent;
            // The whole log is compared, so any extra message fails the row too.
            for (const logged_call_t& call_row : procedures.log())
                sent.push_back({call_row.msg, call_row.lparam});
            EXPECT_EQ(sent, row.sent);
        }
    }
}

TEST_F(default_procedure, system_commands_post_and_close_destroys)
{
    const uint32_t window = create(0, ws_popup, 0, 0, 100, 100);
    EXPECT_EQ(defproc(window, wm_syscommand, sc_minimize, 0), 0u);
    // Minimizing is answered with a posted SC_RESTORE, which the queue shows and the log would
    // not.
    message_t posted = take_posted();
    EXPECT_EQ(posted.message, wm_syscommand);
    EXPECT_EQ(posted.wparam, sc_restore);
    // SC_RESTORE itself does nothing.
    EXPECT_EQ(defproc(window, wm_syscommand, sc_restore, 0), 0u);
    EXPECT_EQ(take_posted().message, 0u);
    // SC_CLOSE leaves the window alive until its WM_CLOSE comes.
    EXPECT_EQ(defproc(window, wm_syscommand, sc_close | 3, 0), 0u);
    EXPECT_EQ(call("IsWindow", {window}), 1u);
    posted = take_posted();
    EXPECT_EQ(posted.message, wm_close);
    EXPECT_EQ(posted.hwnd, window);
    // Here the default procedure is handed WM_CLOSE itself, and this time the window is gone when
    // the call returns.
    EXPECT_EQ(defproc(window, wm_close, 0, 0), 0u);
    EXPECT_EQ(call("IsWindow", {window}), 0u);
}

TEST_F(default_procedure, control_colours_set_the_dc_and_answer_a_stock_brush)
{
    const uint32_t window = create(0, ws_popup, 0, 0, 100, 100);
    const uint32_t hdc = call("GetDC", {window});
    // Turns a stock object index into the handle the messages are expected to answer.
    const auto stock = [this](uint32_t index) { return process().handles->stock_object(index).handle(); };
    const struct {
        uint32_t msg, text, background, brush;
    } rows[] = {
        {0x132, black, face, 1}, {0x133, black, white, 0}, {0x134, black, white, 0}, {0x135, black, face, 1},
        {0x136, black, face, 1}, {0x137, face, white, 0},  {0x138, black, face, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.msg);
        // Both colours are set to a value no row expects, so a colour left over from the previous
        // row cannot pass for one that was written.
        dc(hdc)->text_color = dc(hdc)->bk_color = 0xFF123456;
        EXPECT_EQ(defproc(window, row.msg, hdc, 0), stock(row.brush));
        EXPECT_EQ(dc(hdc)->text_color, row.text);
        EXPECT_EQ(dc(hdc)->bk_color, row.background);
        // A wParam that names no DC still gets the brush.
        EXPECT_EQ(defproc(window, row.msg, window, 0), stock(row.brush));
    }
    call("ReleaseDC", {window, hdc});
}

TEST_F(default_procedure, ui_state_changes_reach_the_children_only_when_they_change)
{
    const uint32_t parent = create(0, ws_popup, 0, 0, 100, 100);
    const uint32_t child = create(0, ws_child, 0, 0, 10, 10, parent);
    // wParam holds the action in its low word (1 sets, 2 clears, 3 initializes) and the state bits
    // in its high word. Clearing bit 1 from state 3 leaves 2. Setting 3 over 3 changes nothing, so
    // that row passes nothing to the child.
    const struct {
        uint8_t before;
        uint32_t wparam;
        uint8_t after;
        std::vector<uint32_t> passed;
    } rows[] = {
        {3, 0x00030001, 3, {}},
        {0, 0x00030001, 3, {0x00030001}},
        {3, 0x00010002, 2, {0x00010002}},
        // UIS_INITIALIZE after a key becomes UIS_CLEAR.
        {3, 0x00020003, 1, {0x00020002}},
    };
    // Marks the last input as not from the mouse. The initialize row depends on it: it must clear
    // bit 2, taking state 3 to 1, and the child has to see the rewritten action.
    environment().last_input_from_mouse = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wparam);
        wnd(parent)->ui_state = row.before;
        procedures.clear_log();
        EXPECT_EQ(defproc(parent, wm_updateuistate, row.wparam, 0), 0u);
        EXPECT_EQ(wnd(parent)->ui_state, row.after);
        std::vector<uint32_t> passed;
        for (const logged_call_t& got : calls_of(wm_updateuistate)) {
            EXPECT_EQ(got.hwnd, child);
            passed.push_back(got.wparam);
        }
        EXPECT_EQ(passed, row.passed);
    }
    // Alt asks the window itself to start the cues; a child asks its parent.
    procedures.clear_log();
    // 12h is the virtual key of Alt. Its request carries both state bits and action 3, while the
    // child's own request is seen arriving at the parent.
    defproc(parent, wm_syskeydown, 0x12, 0);
    defproc(child, wm_changeuistate, 0x00010001, 0);
    const std::vector<logged_call_t> asked = calls_of(wm_changeuistate);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].hwnd, parent);
    EXPECT_EQ(asked[0].wparam, 0x00030003u);
    EXPECT_EQ(asked[1].hwnd, parent);
}

// A child whose handle was reused while the walk ran may lead back to
// itself: the walk still ends.
TEST_F(default_procedure, a_ui_state_walk_over_a_cycle_of_children_ends)
{
    const uint32_t parent = create(0, ws_popup, 0, 0, 100, 100);
    const uint32_t child = create(0, ws_child, 0, 0, 10, 10, parent);
    // The child becomes its own next sibling, so a walk that follows the links until it meets 0
    // would never finish.
    wnd(child)->next_sibling = child;
    wnd(parent)->ui_state = 0;
    procedures.clear_log();
    EXPECT_EQ(defproc(parent, wm_updateuistate, 0x00030001, 0), 0u);
    // The log keeps its first rows only.
    const std::vector<logged_call_t> passed = calls_of(wm_updateuistate);
    // Since the log can be full before the walk stops, the test does not count the rows; it checks
    // that the child was reached and that the call returned.
    ASSERT_FALSE(passed.empty());
    EXPECT_EQ(passed.back().hwnd, child);
    // The link is cut again so that the sibling list ends properly before the fixture is taken
    // down.
    wnd(child)->next_sibling = 0;
}

TEST_F(default_procedure, small_answers)
{
    const uint32_t parent = create(0, ws_popup, 0, 0, 100, 100);
    const uint32_t child = create(0, ws_child, 0, 0, 10, 10, parent);
    EXPECT_EQ(defproc(parent, wm_setfont, 0, 0), 0u);
    // Slot 13 is the stock SYSTEM_FONT, which the fixture fills in its SetUp(); no font set on the
    // window means this one is answered.
    EXPECT_EQ(defproc(parent, wm_getfont, 0, 0), process().handles->stock_object(13).handle());
    // wParam 1 selects the big icon and 0 the small one, each kept in its own field.
    EXPECT_EQ(defproc(parent, wm_seticon, 1, 0x1234), 1u);
    EXPECT_EQ(wnd(parent)->icon, 0x1234u);
    EXPECT_EQ(defproc(parent, wm_seticon, 0, 0x5678), 1u);
    EXPECT_EQ(wnd(parent)->small_icon, 0x5678u);
    EXPECT_EQ(defproc(parent, wm_nccreate, 0, 0), 1u);
    EXPECT_EQ(defproc(parent, 0x310, 0, 0), 0u);
    // A handle that names no window gets 0, where the live window above got 1 for the same
    // message.
    EXPECT_EQ(defproc(0x1234, wm_nccreate, 0, 0), 0u);
    // A child asks its parent; only the two "no activate" answers pass.
    for (const auto& [answer, result] : {std::pair{2u, 1u}, {3u, 3u}, {4u, 4u}}) {
        // The scripted answer is the parent's. An answer of 2 comes out as 1, while 3 and 4 come
        // through unchanged. The parent has no parent to ask, so its own answer stays 1
        // throughout.
        procedures.answer({{wm_mouseactivate, answer}});
        EXPECT_EQ(defproc(child, wm_mouseactivate, parent, 0), result);
        EXPECT_EQ(defproc(parent, wm_mouseactivate, 0, 0), 1u);
    }
}

TEST_F(default_procedure, the_client_rectangle_loses_frame_caption_and_scroll_bars)
{
    // Each row gives a window rectangle and the client rectangle left of it. In the first, the
    // frame takes 3 on every side, the caption another 19 at the top (3 + 19 = 22), and the
    // vertical scroll bar 16 at the right (400 - 3 - 16 = 381). In the last, a border of 1 and a
    // horizontal scroll bar leave a bottom of 50 - 1 - 16 = 33.
    const struct {
        uint32_t style;
        int32_t area[4], client[4];
    } rows[] = {
        {ws_overlappedwindow | windows::ws_vscroll, {0, 0, 400, 300}, {3, 22, 381, 297}},
        // The thick frame with a caption; a menu bar would add 19 more.
        {ws_popup | 0x00E40000, {0, 0, 200, 100}, {3, 22, 181, 97}},
        // WS_CAPTION is not complete: no caption.
        {ws_popup | 0x00440000, {0, 0, 200, 100}, {4, 4, 196, 96}},
        {ws_popup | windows::ws_border | windows::ws_hscroll, {10, 10, 50, 50}, {11, 11, 49, 33}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        // The window's own size, 10 by 10, plays no part: the style comes from the window and the
        // rectangle from the caller's memory, where the result replaces it.
        const uint32_t window = create(0, row.style, 0, 0, 10, 10);
        std::memcpy(host(at(0x400)), row.area, sizeof row.area);
        EXPECT_EQ(defproc(window, wm_nccalcsize, 0, at(0x400)), 0u);
        int32_t got[4];
        std::memcpy(got, host(at(0x400)), sizeof got);
        EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(row.client, row.client + 4));
    }
    const uint32_t window = create(0, ws_popup, 0, 0, 10, 10);
    EXPECT_EQ(fails("DefWindowProcA", {window, wm_nccalcsize, 1, at(0x400)}),
              "FATAL ERROR: WM_NCCALCSIZE called with wparam != 0\n");
}

TEST_F(default_procedure, the_cursor_follows_the_hit_code_and_the_frame)
{
    const uint32_t thin = create(0, ws_popup, 0, 0, 100, 100);
    const uint32_t thick = create(0, ws_popup | windows::ws_thickframe, 0, 0, 100, 100);
    // Ids of the stock cursors: the arrow and the four sizing arrows, named by the directions they
    // point in.
    const uint32_t arrow = 32512, nwse = 32642, nesw = 32643, we = 32644, ns = 32645;
    const struct {
        uint32_t hit, over_thin, over_thick;
    } rows[] = {
        {1, arrow, arrow}, {2, arrow, arrow}, {4, nwse, nwse}, {10, arrow, we}, {11, arrow, we},
        {12, arrow, ns},   {15, arrow, ns},   {13, arrow, nwse}, {17, arrow, nwse}, {14, arrow, nesw},
        {16, arrow, nesw}, {20, arrow, arrow},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hit);
        EXPECT_EQ(defproc(thin, wm_setcursor, thin, row.hit), 0u);
        EXPECT_EQ(process().cursor, stock_cursor(row.over_thin));
        // The high word of lParam carries a mouse message here, so this also checks that the hit
        // code is read from the low word alone.
        EXPECT_EQ(defproc(thick, wm_setcursor, thick, 0x02000000 | row.hit), 0u);
        EXPECT_EQ(process().cursor, stock_cursor(row.over_thick));
    }
    // The class cursor over the client area; a value naming no cursor is
    // the arrow.
    wnd(thin)->cursor = stock_cursor(32513);
    defproc(thin, wm_setcursor, thin, 1);
    EXPECT_EQ(process().cursor, stock_cursor(32513));
    wnd(thin)->cursor = thin;
    defproc(thin, wm_setcursor, thin, 1);
    EXPECT_EQ(process().cursor, stock_cursor(arrow));
    // A parent that takes the message keeps the cursor.
    const uint32_t child = create(0, ws_child, 0, 0, 10, 10, thin);
    procedures.answer({{wm_setcursor, 1}});
    // The 1 returned is the parent's answer, handed on by the child's default procedure.
    EXPECT_EQ(defproc(child, wm_setcursor, child, 12), 1u);
    EXPECT_EQ(process().cursor, stock_cursor(arrow));
}

TEST_F(default_procedure, set_cursor_gives_the_previous_one_and_marks_the_screen)
{
    bitmap_t& screen = *process().handles->desktop_bitmap.object();
    // Puts a known cursor in place first, because the next checks compare against the previous
    // one; the old cursor is put back at the end.
    const uint32_t first = call("SetCursor", {stock_cursor(32512)});
    screen.changed = 0;
    // Setting the cursor that is already set still returns it, but must not mark the screen as
    // changed.
    EXPECT_EQ(call("SetCursor", {stock_cursor(32512)}), stock_cursor(32512));
    EXPECT_EQ(screen.changed, 0);
    // The value is stored as given, without a check that it names a cursor: GetCursor hands the
    // same 4321h back.
    EXPECT_EQ(call("SetCursor", {0x4321}), stock_cursor(32512));
    EXPECT_EQ(screen.changed, 1);
    EXPECT_EQ(call("GetCursor", {}), 0x4321u);
    call("SetCursor", {first});
}

TEST_F(default_procedure, windows_of_the_default_procedure_erase_and_validate)
{
    // Stock object 4 is the black brush.
    const uint32_t black_brush = process().handles->stock_object(4).handle();
    const uint32_t window = create(0, ws_popup | ws_visible, 100, 100, 50, 40, 0, default_class("Erased", black_brush));
    ASSERT_NE(window, 0u);
    // Painting happens inside this call. The point read next, 120, 120, lies within the window's
    // 100 to 150 by 100 to 140, and the empty update rectangle after it shows that the default
    // WM_PAINT validated the window; otherwise the paint would stay due.
    call("UpdateWindow", {window});
    EXPECT_EQ(pixel(120, 120) & 0xFFFFFF, 0u);
    EXPECT_EQ(call("GetUpdateRect", {window, 0, 0}), 0u);
}

TEST_F(default_procedure, the_desktop_paints_its_colour_and_passes_the_rest_on)
{
    const uint32_t hdc = call("GetDC", {0});
    EXPECT_EQ(call("__DesktopWndProc", {desktop(), wm_erasebkgnd, hdc, 0}), 0u);
    // Two points near opposite corners of the 640 by 480 screen show that the fill covers the
    // whole desktop. The mask drops the top byte.
    EXPECT_EQ(pixel(5, 5) & 0xFFFFFF, 0x3A6EA5u);
    EXPECT_EQ(pixel(639, 479) & 0xFFFFFF, 0x3A6EA5u);
    call("ReleaseDC", {0, hdc});
    // WM_NCCREATE gets the 1 that the default procedure gives, so messages the desktop does not
    // handle itself end up there.
    EXPECT_EQ(call("__DesktopWndProc", {desktop(), wm_nccreate, 0, 0}), 1u);
    EXPECT_EQ(call("__DesktopWndProc", {0x1234, wm_erasebkgnd, hdc, 0}), 0u);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// The host window's close goes to the top owner of the active window when
// the game crops its own window. The host thread only leaves the request:
// the windows hear of it at the next retrace, on the emulation thread.
TEST_F(default_procedure, a_host_close_becomes_the_top_owners_close_at_the_next_retrace)
{
    const uint32_t owner = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    const uint32_t popup = create(0, ws_popup | ws_visible, 10, 10, 50, 50, owner);
    call("SetActiveWindow", {popup});
    ASSERT_EQ(environment().thread_active_window().handle(), popup);
    // Without the crop setting the request is refused, and the retrace after it must find nothing
    // to deliver.
    EXPECT_FALSE(environment().host_close_request());
    environment().vsync(1);
    EXPECT_EQ(take_posted().message, 0u);
    config.win32crop = true;
    EXPECT_TRUE(environment().host_close_request());
    EXPECT_EQ(take_posted().message, 0u);
    // vsync(0) does not deliver the request; the call with 1 does.
    environment().vsync(0);
    EXPECT_EQ(take_posted().message, 0u);
    environment().vsync(1);
    const message_t posted = take_posted();
    // The close goes to the owner although the popup is the active window, and it arrives as a
    // system command, not as WM_CLOSE.
    EXPECT_EQ(posted.hwnd, owner);
    EXPECT_EQ(posted.message, wm_syscommand);
    EXPECT_EQ(posted.wparam, sc_close);
    // One request, one close.
    environment().vsync(1);
    EXPECT_EQ(take_posted().message, 0u);
    // A disabled owner beeps instead.
    process().ding_sound = 0;
    wnd(owner)->set_style(wnd(owner)->style() | windows::ws_disabled);
    // The request is still accepted, as the state of the owner is not looked at until the retrace.
    // Then nothing is posted, and the host is not asked either.
    EXPECT_TRUE(environment().host_close_request());
    environment().vsync(1);
    EXPECT_EQ(take_posted().message, 0u);
    EXPECT_EQ(space_host.close_questions, 0u);
    // An owner handle that names no window hands the question back to the
    // host.
    wnd(owner)->parent_or_owner = 0x1234;
    EXPECT_TRUE(environment().host_close_request());
    EXPECT_EQ(space_host.close_questions, 0u);
    environment().vsync(1);
    EXPECT_EQ(space_host.close_questions, 1u);
    EXPECT_EQ(take_posted().message, 0u);
}

} // namespace
} // namespace windows_test
