// The scroll-bar control and the six scroll-bar calls through their user32
// rows: the SBM_ messages, the notifications of keys, presses and drags,
// and the calls' answers on a window's standard bar.

#include "tests/windows/controls/controls_fixture.h"

namespace windows_test {
namespace {

// The tests drive a bar by messages or through the user32 calls and look at three things: the
// answer, structures written to guest memory, and the WM_VSCROLL messages logged for the parent.
// The bar only reports what the user does; its position changes when a message or call sets it.
// Presses and drags rely on the 16 x 332 layout from SetUp, and the log is cleared between the
// parts of a test because scrolls returns everything since the last clearing.
constexpr uint32_t sbs_vert = 1;
constexpr uint32_t sbm_setpos = 0xE0, sbm_getpos = 0xE1, sbm_setrange = 0xE2, sbm_getrange = 0xE3,
                   sbm_enable_arrows = 0xE4, sbm_setscrollinfo = 0xE9, sbm_getscrollinfo = 0xEA,
                   sbm_getscrollbarinfo = 0xEB, wm_timer_message = 0x113;
constexpr uint32_t sb_horz = 0, sb_vert = 1, sb_ctl = 2, sb_both = 3;

struct scroll_bar : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        // The base SetUp may have skipped or failed, which does not by itself stop this one.
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup, 0, 0, 200, 400);
        // Vertical, 16 x 332: arrows of 16 and a track of 300.
        bar = bar_of(windows::ws_child | sbs_vert, 16, 332);
    }
    // A bar laid out as its creation's WM_WINDOWPOSCHANGED does.
    uint32_t bar_of(uint32_t style, int32_t cx, int32_t cy)
    {
        const uint32_t made = control("__ScrollbarWndProc", 80, style, parent, cx, cy);
        send(made, wm_windowposchanged, 0, 0);
        return made;
    }
    void set_info(uint32_t mask, int32_t minimum, int32_t maximum, uint32_t page, int32_t position)
    {
        // A SCROLLINFO of 7 dwords, 28 bytes. The mask picks the fields that count: 1 the range, 2
        // the page, 4 the position.
        const uint32_t info[7] = {28, mask, uint32_t(minimum), uint32_t(maximum), page, uint32_t(position), 0};
        std::memcpy(host(at(0x200)), info, sizeof info);
        send(bar, sbm_setscrollinfo, 0, at(0x200));
    }
    // Pairs of wparam and lparam: the code in the low word with the position in the high one, then
    // the bar's handle.
    std::vector<std::pair<uint32_t, uint32_t>> scrolls() { return received(wm_vscroll); }

    uint32_t parent = 0, bar = 0;
};

TEST_F(scroll_bar, range_and_position_messages)
{
    // With the maximum below the minimum, the position ends at the minimum, so 99 becomes 10.
    send(bar, sbm_setrange, 10, 5);
    send(bar, sbm_setpos, 99, 0);
    EXPECT_EQ(send(bar, sbm_getpos, 0, 0), 10u);
    // The limits are signed: this is -5 to 20, and the position -256 is raised to -5.
    send(bar, sbm_setrange, 0xFFFFFFFB, 20);
    send(bar, sbm_setpos, 0xFFFFFF00, 0);
    EXPECT_EQ(send(bar, sbm_getrange, at(0x100), at(0x104)), 0u);
    EXPECT_EQ(word_at(0x100), 0xFFFFFFFBu);
    EXPECT_EQ(word_at(0x104), 20u);
    EXPECT_EQ(send(bar, sbm_getpos, 0, 0), 0xFFFFFFFBu);

    // SIF_RANGE stores an upside-down range as given; the answer is the
    // position after the change.
    set_info(1 | 2 | 4, 0, 100, 10, 150);
    // 150 is held to the maximum of 100, not to 91, where a page of 10 would reach the end.
    EXPECT_EQ(send(bar, sbm_getpos, 0, 0), 100u);
    // The filler makes a field that the call leaves out stand out from a zero.
    std::memset(host(at(0x220)), 0xEE, 28);
    const uint32_t query[2] = {0, 0x1F};
    std::memcpy(host(at(0x220)), query, sizeof query);
    EXPECT_EQ(send(bar, sbm_getscrollinfo, 0, at(0x220)), 1u);
    EXPECT_EQ(word_at(0x228), 0u);
    EXPECT_EQ(word_at(0x22C), 100u);
    EXPECT_EQ(word_at(0x230), 10u);
    EXPECT_EQ(word_at(0x234), 100u);
    // cbSize is left as the caller wrote it.
    EXPECT_EQ(word_at(0x220), 0u);
}

TEST_F(scroll_bar, scroll_bar_info_is_sixty_bytes)
{
    set_info(1 | 2 | 4, 0, 100, 10, 50);
    std::memset(host(at(0x300)), 0xEE, 64);
    send(bar, sbm_enable_arrows, 2, 0);
    EXPECT_EQ(send(bar, sbm_getscrollbarinfo, 0, at(0x300)), 0u);
    // The size, the rectangle, the thumb's length, top and bottom, a reserved dword and six part
    // states. The thumb of 27 leaves 273 of the 300 pixels to travel, and position 50 of 100 puts
    // it 136 down, rounded from 136.5. Locking the lower arrow also marks the page area beside it,
    // hence two ones.
    const uint32_t expected[15] = {60, 0, 0, 16, 332, 27, 16 + 136, 16 + 136 + 27, 0, 0, 0, 0, 0, 1, 1};
    for (uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(word_at(0x300 + 4 * i), expected[i]) << i;
    // The first dword behind the 60 bytes must keep the filler.
    EXPECT_EQ(word_at(0x33C), 0xEEEEEEEEu);

    // A horizontal bar lists its parts from the right.
    const uint32_t across = bar_of(windows::ws_child, 332, 16);
    const uint32_t range[7] = {28, 3, 0, 100, 10, 0, 0};
    std::memcpy(host(at(0x200)), range, sizeof range);
    // Sent directly, because set_info always addresses the vertical bar.
    send(across, sbm_setscrollinfo, 0, at(0x200));
    send(across, sbm_enable_arrows, 1, 0);
    send(across, sbm_getscrollbarinfo, 0, at(0x300));
    // Dword 10 is the right arrow, still free, and dword 14 the left one, which was just locked.
    EXPECT_EQ(word_at(0x300 + 4 * 10), 0u);
    EXPECT_EQ(word_at(0x300 + 4 * 14), 1u);
}

TEST_F(scroll_bar, keys_notify_and_move_nothing)
{
    // The range also lifts the position from 0 to 3, the value expected again after the keys.
    send(bar, sbm_setrange, 3, 9);
    const uint32_t keys[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x20, 0x29};
    for (uint32_t key : keys)
        EXPECT_EQ(send(bar, wm_keydown, key, 0), 0u);
    // Ten keys but eight notifications, as 20h and 29h send none. End and Home report the limits 9
    // and 3 with code 4, and left and right count as up and down.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {2, bar}, {3, bar}, {4 | 9 << 16, bar}, {4 | 3 << 16, bar}, {0, bar}, {0, bar}, {1, bar}, {1, bar}};
    EXPECT_EQ(scrolls(), expected);
    EXPECT_EQ(send(bar, sbm_getpos, 0, 0), 3u);
    // A standard bar names no handle.
    wnd(bar)->nonclient = 1;
    procedures.clear_log();
    send(bar, wm_keydown, 0x28, 0);
    EXPECT_EQ(scrolls(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
}

TEST_F(scroll_bar, arrow_press_repeats_while_held_over_it)
{
    set_info(1 | 2, 0, 100, 10, 0);
    // Lparam holds y in the high word and x in the low one, so this is 5, 5 in the upper arrow.
    // The press itself scrolls once.
    send(bar, wm_lbuttondown, 1, 5 << 16 | 5);
    EXPECT_EQ(scrolls(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, bar}}));
    EXPECT_EQ(call("GetCapture", {}), bar);
    // The next ticks scroll again until the pointer leaves the arrow.
    send(bar, wm_timer_message, 1, 0);
    // Ticks are sent by hand, so the repeats do not depend on real time: one press and two ticks
    // make three.
    send(bar, wm_timer_message, 1, 0);
    EXPECT_EQ(scrolls().size(), 3u);
    // The button is still down, but at y 100 the pointer is off the arrow and a tick adds nothing.
    send(bar, wm_mousemove, 1, 100 << 16 | 5);
    send(bar, wm_timer_message, 1, 0);
    EXPECT_EQ(scrolls().size(), 3u);
    send(bar, wm_lbuttonup, 0, 100 << 16 | 5);
    EXPECT_EQ(call("GetCapture", {}), 0u);
    // A tick that arrives after the release must not scroll either.
    send(bar, wm_timer_message, 1, 0);
    EXPECT_EQ(scrolls().size(), 3u);

    // A page press sends its code; a locked arrow takes no press.
    procedures.clear_log();
    // y 200 is below the thumb, which ends at 43, so this is page down, code 3; the release adds
    // no notification.
    send(bar, wm_lbuttondown, 1, 200 << 16 | 5);
    send(bar, wm_lbuttonup, 0, 200 << 16 | 5);
    send(bar, sbm_enable_arrows, 1, 0);
    send(bar, wm_lbuttondown, 1, 5 << 16 | 5);
    EXPECT_EQ(scrolls(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, bar}}));
    // Without the capture the refused press has started nothing that a release would have to end.
    EXPECT_EQ(call("GetCapture", {}), 0u);
}

TEST_F(scroll_bar, thumb_drags_track_and_spring_back)
{
    set_info(1 | 2 | 4, 0, 100, 10, 0);
    // Press the thumb (16 ... 43) 5 pixels down, drag it 33 further.
    send(bar, wm_lbuttondown, 1, 21 << 16 | 5);
    // Pressing the thumb reports nothing until it moves.
    EXPECT_TRUE(scrolls().empty());
    send(bar, wm_mousemove, 1, 54 << 16 | 5);
    send(bar, wm_lbuttonup, 0, 54 << 16 | 5);
    // 33 pixels of the 273 the thumb can travel are 12.09 of 100, cut to 12: code 5 while
    // dragging, code 4 on release.
    const std::vector<std::pair<uint32_t, uint32_t>> released = {{5 | 12 << 16, bar}, {4 | 12 << 16, bar}};
    EXPECT_EQ(scrolls(), released);
    // The parent never set the reported position, so the bar still stands at 0.
    EXPECT_EQ(send(bar, sbm_getpos, 0, 0), 0u);

    // Beyond the tracking zone the thumb springs back, and the release
    // reports nothing.
    procedures.clear_log();
    send(bar, wm_lbuttondown, 1, 21 << 16 | 5);
    // 33 pixels below the bar's lower end; the one report is code 5 with the starting position 0.
    send(bar, wm_mousemove, 1, uint32_t(332 + 33) << 16 | 5);
    send(bar, wm_lbuttonup, 0, uint32_t(332 + 33) << 16 | 5);
    EXPECT_EQ(scrolls(), (std::vector<std::pair<uint32_t, uint32_t>>{{5, bar}}));

    // Shift in a page area drags the thumb to the pointer at once.
    procedures.clear_log();
    send(bar, wm_lbuttondown, 1 | 4, 180 << 16 | 5);
    // Asserted, because the lines below read the first entry.
    ASSERT_EQ(scrolls().size(), 1u);
    EXPECT_EQ(scrolls()[0].first & 0xFFFF, 5u);
    // The thumb is centred on the pointer: 180 less the arrow's 16 and half a thumb, 13, is 151,
    // and 151 of 273 is 55 of 100.
    EXPECT_EQ(scrolls()[0].first >> 16, 55u);
    send(bar, wm_lbuttonup, 0, 180 << 16 | 5);
}

TEST_F(scroll_bar, the_six_calls_reach_the_standard_bar)
{
    // Attaches the bar as the window's own vertical one, without the style bit, which matters for
    // EnableScrollBar below.
    wnd(parent)->vscroll = wnd(bar);
    wnd(bar)->nonclient = 1;
    EXPECT_EQ(call("SetScrollRange", {parent, sb_vert, 0, 100, 1}), 0u);
    // The reference for the checks below: a call that took the wrong number of argument bytes off
    // the stack would move ESP.
    const uint32_t esp = cpu().regs[i386::ESP];
    // The answer is the position after the change, held to 100, and not the previous 0.
    EXPECT_EQ(call("SetScrollPos", {parent, sb_vert, 150, 1}), 100u);
    EXPECT_EQ(cpu().regs[i386::ESP], esp);
    EXPECT_EQ(call("GetScrollPos", {parent, sb_vert}), 100u);
    // With SB_CTL the handle is the bar itself, not the window that owns it.
    EXPECT_EQ(call("GetScrollPos", {bar, sb_ctl}), 100u);
    EXPECT_EQ(call("GetScrollRange", {parent, sb_vert, at(0x100), at(0x104)}), 1u);
    EXPECT_EQ(word_at(0x104), 100u);
    EXPECT_EQ(cpu().regs[i386::ESP], esp);

    // No horizontal bar: SB_HORZ and SB_BOTH's reads fail with 1400.
    EXPECT_EQ(call("GetScrollPos", {parent, sb_horz}), 0u);
    EXPECT_EQ(last_error(), 1400u);
    EXPECT_EQ(call("GetScrollPos", {parent, sb_both}), 0u);
    EXPECT_EQ(call("GetScrollPos", {parent, 7}), 0u);
    EXPECT_EQ(call("GetScrollPos", {0x1234, sb_ctl}), 0u);
    EXPECT_EQ(last_error(), 1400u);
    // SB_BOTH sets both and answers the vertical bar.
    const uint32_t across = bar_of(windows::ws_child, 100, 16);
    wnd(parent)->hscroll = wnd(across);
    call("SetScrollRange", {parent, sb_both, 0, 50, 0});
    // Were the vertical bar not set as well, this would still answer the 100 from before.
    EXPECT_EQ(call("SetScrollPos", {parent, sb_both, 40, 0}), 40u);
    EXPECT_EQ(call("GetScrollPos", {parent, sb_horz}), 40u);
    EXPECT_EQ(call("SetScrollPos", {parent, 9, 1, 0}), 0u);

    // EnableScrollBar sends only to the bars the style shows.
    EXPECT_EQ(call("EnableScrollBar", {parent, sb_vert, 3}), 1u);
    send(bar, sbm_getscrollbarinfo, 0, at(0x300));
    // The call answered 1, yet the upper arrow stays free while the window lacks WS_VSCROLL.
    EXPECT_EQ(word_at(0x300 + 4 * 10), 0u);
    wnd(parent)->set_style(wnd(parent)->style() | windows::ws_vscroll);
    EXPECT_EQ(call("EnableScrollBar", {parent, sb_both, 3}), 1u);
    send(bar, sbm_getscrollbarinfo, 0, at(0x300));
    // SB_BOTH with only the vertical style set: the vertical bar is now locked.
    EXPECT_EQ(word_at(0x300 + 4 * 10), 1u);
    EXPECT_EQ(cpu().regs[i386::ESP], esp);
}

TEST_F(scroll_bar, show_scroll_bar_changes_the_style_once)
{
    wnd(parent)->set_style(wnd(parent)->style() | windows::ws_vscroll | windows::ws_hscroll);
    procedures.clear_log();
    EXPECT_EQ(call("ShowScrollBar", {parent, sb_both, 0}), 1u);
    EXPECT_EQ(wnd(parent)->style() & (windows::ws_vscroll | windows::ws_hscroll), 0u);
    const size_t after_first = procedures.log().size();
    EXPECT_GT(after_first, 0u);
    EXPECT_EQ(call("ShowScrollBar", {parent, sb_both, 0}), 1u);
    // Hiding what is already hidden succeeds but sends no message, so the log does not grow.
    EXPECT_EQ(procedures.log().size(), after_first);
    EXPECT_EQ(call("ShowScrollBar", {parent, sb_vert, 1}), 1u);
    EXPECT_EQ(wnd(parent)->style() & windows::ws_vscroll, windows::ws_vscroll);
    EXPECT_EQ(call("ShowScrollBar", {0x1234, sb_vert, 1}), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(scroll_bar, guest_structures_on_unmapped_pages_fault_in_the_guest)
{
    // hole gives an address on an unmapped page, and a text that is not empty means the access
    // faulted. The three cases cover reading a structure, writing one, and writing through the
    // first of two pointers when the second is good.
    EXPECT_NE(fails("__ScrollbarWndProc", {bar, sbm_setscrollinfo, 0, hole()}), "");
    EXPECT_NE(fails("__ScrollbarWndProc", {bar, sbm_getscrollbarinfo, 0, hole()}), "");
    EXPECT_NE(fails("__ScrollbarWndProc", {bar, sbm_getrange, hole(), at(0x100)}), "");
}

} // namespace
} // namespace windows_test
