// Message retrieval on one thread: the fixed order of PeekMessage, timers,
// GetMessage and its wait, TranslateMessage, DispatchMessage and the
// questions about the last message taken.

#include "tests/windows/user/user_fixture.h"

#include "board/system.h"
#include "windows/core/thread_messages.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::ws_visible;
using windows::message_t;

// Fills the caller thread's queues, timers, update regions and key state, moves the clock, and
// checks which message retrieval picks and what it leaves behind. Most tests go through peek or
// take, which store into one MSG slot at at(0x800), and then read that slot with msg(). The slot
// is shared with the translate and dispatch tests, which write their input there, so its content
// has to be checked before the next call replaces it. Time is moved by hand with advance_ms,
// except where a suspended GetMessage is run in slices until a timer wakes it.
constexpr uint32_t wm_keydown = 0x100;
constexpr uint32_t pm_noremove = 0;
constexpr uint32_t pm_remove = 1;
constexpr uint32_t pm_noyield = 2;

struct retrieval : user_fixture_t {
    // The MSG at at(0x800) after a peek.
    message_t msg() const
    {
        message_t m;
        // message_t must match the guest's MSG byte for byte, since it is copied whole in both
        // directions. The returned copy is unaffected by later peeks.
        std::memcpy(&m, host(at(0x800)), sizeof m);
        return m;
    }
    uint32_t peek(uint32_t hwnd, uint32_t first, uint32_t last, uint32_t remove)
    {
        // A range of 0 to 0 means no range filter, and a window of 0 accepts messages for any
        // window of the thread as well as thread messages.
        return call("PeekMessageA", {at(0x800), hwnd, first, last, remove});
    }
    // The message a peek with removal takes, 0 for none.
    uint32_t take(uint32_t hwnd = 0) { return peek(hwnd, 0, 0, pm_remove) ? msg().message : 0; }
    // Cut to 32 bits like the guest's tick count, so differences taken in unsigned arithmetic stay
    // right across a wrap.
    uint32_t now() { return uint32_t(environment().elapsed_ms()); }
};

TEST_F(retrieval, peek_looks_at_posted_then_input_then_timers)
{
    const uint32_t h = window().handle();
    call("PostMessageA", {h, wm_user, 1, 2});
    caller->push_message({h, wm_keydown, 0x41, 0x1E0001}, 1);
    EXPECT_EQ(call("SetTimer", {h, 9, 10, 0}), 9u);
    // The 10 ms timer is due from here on, so a posted message, an input message and a timer all
    // compete at the first peek.
    advance_ms(20);

    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(peek(0, 0, 0, pm_noremove), 1u);
        EXPECT_EQ(msg().message, wm_user);
    }
    // Thread messages only: no input is asked for and no window timer made.
    EXPECT_EQ(peek(0xFFFFFFFF, 0, 0, pm_remove), 0u);
    EXPECT_EQ(take(), wm_user);
    EXPECT_EQ(msg().wparam, 1u);
    EXPECT_EQ(take(), wm_keydown);
    EXPECT_EQ(take(), wm_timer);
    EXPECT_EQ(msg().hwnd, h);
    EXPECT_EQ(msg().wparam, 9u);
    // The timer was re-armed when it fired, and the clock has not moved since, so nothing is due.
    EXPECT_EQ(take(), 0u);
    // A range of WM_TIMER alone passes a posted message by.
    call("PostMessageA", {h, wm_user, 0, 0});
    advance_ms(20);
    EXPECT_EQ(peek(0, wm_timer, wm_timer, pm_remove), 1u);
    EXPECT_EQ(msg().message, wm_timer);
    // The message passed over by the range stays queued and comes with the next unfiltered peek.
    EXPECT_EQ(take(), wm_user);
}

TEST_F(retrieval, wm_paint_is_made_on_demand_and_fires_no_timer)
{
    const live_handle_t<wnd_t> parent = window(ws_visible);
    const live_handle_t<wnd_t> child = window(ws_visible | windows::ws_child, parent.handle());
    // A region that is not empty is what calls for WM_PAINT; no paint message is posted here.
    child->update_rgn.set_rect({0, 0, 10, 10});
    call("SetTimer", {0, 0, 10, 0});
    advance_ms(20);
    call("PostMessageA", {0, wm_user, 0, 0});
    EXPECT_EQ(take(), wm_user);
    // The parent's filter does not reach the child's paint, and a hidden
    // parent hides it.
    EXPECT_EQ(peek(parent.handle(), 0, 0, pm_noremove), 0u);
    *parent->long_entry(-16) = 0;
    // Index -16 is the window style, so storing 0 takes WS_VISIBLE from the parent while the child
    // keeps its own. The range holds WM_PAINT (0x0F) alone, which keeps the due timer from
    // answering.
    EXPECT_EQ(peek(0, 0x0F, 0x0F, pm_noremove), 0u);
    *parent->long_entry(-16) = ws_visible;
    EXPECT_EQ(peek(0, 0x0F, 0x0F, pm_noremove), 1u);
    EXPECT_EQ(msg().hwnd, child.handle());
    // The single entry is the paint message left by the peek without removal. A second one would
    // mean that the due timer had fired as well.
    EXPECT_EQ(caller->posted_queue.size(), 1u);
    EXPECT_EQ(take(), 0x0Fu);
    // Painted: the timer comes at the next peek.
    child->update_rgn.clear();
    EXPECT_EQ(take(), wm_timer);
}

TEST_F(retrieval, only_pm_remove_removes)
{
    call("PostMessageA", {0, wm_user, 0, 0});
    EXPECT_EQ(peek(0, 0, 0, pm_noyield), 1u);
    EXPECT_EQ(peek(0, 0, 0, pm_noyield), 1u);
    // Removal hangs on the bit and not on the whole value: 2 | 1 removes, while 2 alone did not.
    EXPECT_EQ(peek(0, 0, 0, pm_noyield | pm_remove), 1u);
    EXPECT_EQ(peek(0, 0, 0, pm_noremove), 0u);
}

TEST_F(retrieval, one_timer_fires_per_peek_and_a_late_one_once)
{
    call("SetTimer", {0, 0, 100, 0});
    call("SetTimer", {0, 0, 100, 0});
    // Both timers have now passed three of their 100 ms periods, yet each gives only one message
    // below.
    advance_ms(350);
    const uint32_t late = now();
    // The WM_TIMER of the first waits in the posted queue; the next peek
    // finds it there and fires nothing more.
    EXPECT_EQ(peek(0, 0, 0, pm_noremove), 1u);
    EXPECT_EQ(peek(0, 0, 0, pm_noremove), 1u);
    EXPECT_EQ(caller->posted_queue.size(), 1u);
    EXPECT_EQ(take(), wm_timer);
    EXPECT_EQ(msg().wparam, 4u);
    EXPECT_EQ(take(), wm_timer);
    EXPECT_EQ(msg().wparam, 8u);
    EXPECT_EQ(take(), 0u);
    // The next due time counts from the firing, not from the old schedule: a timer set at 0 and
    // fired at 350 is due at 450, not 400. Missed periods are dropped.
    EXPECT_EQ(caller->timers[0].due, late + 100);
}

TEST_F(retrieval, the_timer_table)
{
    EXPECT_EQ(call("SetTimer", {0, 0, 100, 0x1111}), 4u);
    // Without a window the id is made by the call, in steps of 4, and the id passed in only serves
    // to find an existing timer.
    EXPECT_EQ(call("SetTimer", {0, 0, 100, 0}), 8u);
    // An existing thread timer is re-armed in its place; an unknown id
    // makes a new timer with an id of its own.
    advance_ms(30);
    EXPECT_EQ(call("SetTimer", {0, 4, 50, 0x2222}), 4u);
    EXPECT_EQ(caller->timers[0].elapse, 50u);
    EXPECT_EQ(caller->timers[0].callback, 0x2222u);
    EXPECT_EQ(caller->timers[0].due, now() + 50);
    EXPECT_EQ(call("SetTimer", {0, 99, 100, 0}), 12u);
    // Window timers keep the caller's id, 0 included, which is never
    // looked up.
    const uint32_t h = window().handle();
    EXPECT_EQ(call("SetTimer", {h, 0, 100, 0}), 0u);
    EXPECT_EQ(call("SetTimer", {h, 0, 100, 0}), 0u);
    // Three thread timers and two for the same window with id 0: setting id 0 again adds a timer
    // instead of re-arming the first.
    EXPECT_EQ(caller->timers.size(), 5u);
    struct period_t {
        uint32_t asked, kept;
    };
    // Periods are held between 10 and 0x7FFFFFFF ms, so 5 becomes 10 and 11 stays. The timer with
    // id 7 is the last in the table for each row, which is why back() finds it.
    for (const period_t& row : {period_t{0, 10}, {5, 10}, {10, 10}, {11, 11}, {0x80000000, 0x7FFFFFFF}}) {
        call("SetTimer", {h, 7, row.asked, 0});
        EXPECT_EQ(caller->timers.back().elapse, row.kept) << row.asked;
    }
    EXPECT_EQ(call("SetTimer", {0x1234, 1, 100, 0}), 0u);
    EXPECT_EQ(last_error(), 1400u);
    // Another thread's window takes no timer of this one.
    const live_handle_t<wnd_t> foreign = make_window(process(), make_thread(), make_class(process(), 0), 0);
    EXPECT_EQ(call("SetTimer", {foreign.handle(), 1, 100, 0}), 0u);
    // 1408 tells a live window of another thread from the 1400 of a handle that names no window.
    EXPECT_EQ(last_error(), 1408u);
    EXPECT_EQ(call("KillTimer", {foreign.handle(), 1}), 0u);
    EXPECT_EQ(call("KillTimer", {0, 8}), 1u);
    EXPECT_EQ(call("KillTimer", {0, 8}), 0u);
    // Killing id 8 closes the gap in the table, so id 12 moves from index 2 to 1. Indices into
    // timers do not survive a kill.
    EXPECT_EQ(caller->timers[1].id, 12u);
}

TEST_F(retrieval, the_wait_ends_at_the_earliest_timer_the_filter_passes)
{
    windows_process_t& p = process();
    // 0xFFFFFFFF as a result means to wait without limit, here because no timer exists.
    EXPECT_EQ(p.message_wait_timeout(0, 0, 0xFFFFFFFF), 0xFFFFFFFFu);
    const uint32_t h = window().handle();
    call("SetTimer", {h, 1, 100, 0});
    call("SetTimer", {0, 0, 300, 0});
    // Of 100 and 300 ms left the smaller one counts, and a window of 0 lets both kinds of timer
    // through.
    EXPECT_EQ(p.message_wait_timeout(0, 0, 0xFFFFFFFF), 100u);
    EXPECT_EQ(p.message_wait_timeout(0x1234, 0, 0xFFFFFFFF), 0xFFFFFFFFu);
    // The filter for thread messages passes no timer, not even the one set without a window.
    EXPECT_EQ(p.message_wait_timeout(0xFFFFFFFF, 0, 0xFFFFFFFF), 0xFFFFFFFFu);
    // A range without WM_TIMER must not end the wait for a timer, since the peek that follows
    // could not return it.
    EXPECT_EQ(p.message_wait_timeout(0, wm_user, wm_user), 0xFFFFFFFFu);
    // Due already, or coming due between the peek and the wait: no wait,
    // not one of 49 days.
    advance_ms(100);
    EXPECT_EQ(p.message_wait_timeout(0, 0, 0xFFFFFFFF), 0u);
    // The window's timer is now 100 ms overdue. Taken as a plain unsigned difference that would be
    // 4294967196 ms, so lateness has to be recognised before subtracting.
    advance_ms(100);
    EXPECT_EQ(p.message_wait_timeout(h, 0, 0xFFFFFFFF), 0u);
}

TEST_F(retrieval, get_message_takes_wm_quit_as_the_end)
{
    EXPECT_EQ(process().message_loop_seen, 0);
    call("PostMessageA", {0, wm_user, 0, 0});
    // The quit request does not overtake the message posted before it: GetMessage first returns 1
    // for that one, then 0 for WM_QUIT with the exit code in wparam.
    EXPECT_EQ(call("PostQuitMessage", {7}), 0u);
    EXPECT_EQ(call("GetMessageA", {at(0x800), 0, 0, 0}), 1u);
    EXPECT_EQ(process().message_loop_seen, 1);
    EXPECT_EQ(call("GetMessageW", {at(0x800), 0, 0, 0}), 0u);
    EXPECT_EQ(msg().message, wm_quit);
    EXPECT_EQ(msg().wparam, 7u);
}

TEST_F(retrieval, a_due_timer_wakes_get_message)
{
    call("SetTimer", {0, 0, 50, 0});
    const uint32_t start = now();
    // Nothing is ready, so the call suspends the thread and cannot be run to its end in one go.
    // The loop lets time pass and the thread run, and its limit of 100 slices turns a missed wake
    // into a failure instead of a hang.
    start_call(caller, row("GetMessageA", "user32.dll"), {at(0x800), 0, 0, 0});
    for (int slice = 0; slice < 100 && suspended(); ++slice) {
        tick();
        run(100);
    }
    ASSERT_FALSE(suspended());
    EXPECT_EQ(cpu().regs[i386::EAX], 1u);
    EXPECT_EQ(msg().message, wm_timer);
    // Only the lower bound is fixed, because the wake may come later than the due time by part of
    // a slice.
    EXPECT_GE(now() - start, 50u);
}

TEST_F(retrieval, wait_message_returns_at_once_for_a_due_timer)
{
    call("SetTimer", {0, 0, 10, 0});
    advance_ms(20);
    EXPECT_EQ(call("WaitMessage", {}), 1u);
    EXPECT_EQ(take(), wm_timer);
}

TEST_F(retrieval, the_last_message_taken_answers_its_time_and_place)
{
    caller->push_message({0, wm_user, 0, 0, 1234, -1, 5}, 0);
    EXPECT_EQ(peek(0, 0, 0, pm_noremove), 1u);
    // The peek before this left the message queued, so it does not count as taken and the position
    // is still 0.
    EXPECT_EQ(call("GetMessagePos", {}), 0u);
    EXPECT_EQ(take(), wm_user);
    // x lies in the low word and y in the high one, each cut to 16 bits: -1 becomes FFFF and 5
    // becomes 0005.
    EXPECT_EQ(call("GetMessagePos", {}), 0x0005FFFFu);
    EXPECT_EQ(call("GetMessageTime", {}), 1234u);
    EXPECT_EQ(call("SetMessageQueue", {0}), 1u);
}

TEST_F(retrieval, translate_posts_characters_of_key_messages)
{
    struct row_t {
        uint32_t msg, lparam, shift, control;
        uint32_t posted, character;
    };
    // Where a character is expected, the posted message is the key message plus 2. The scan code
    // sits in bits 16 to 23 of lparam, 1E here, and bit 24 marks an extended key. Ctrl with A
    // gives character 1.
    const row_t rows[] = {
        {0x100, 0x1E0001, 0, 0, 0x102, 'a'}, {0x100, 0x1E0001, 0x80, 0, 0x102, 'A'},
        {0x100, 0x1E0001, 0, 0x80, 0x102, 1}, {0x101, 0xC01E0001, 0, 0, 0x103, 'a'},
        {0x104, 0x201E0001, 0, 0, 0x106, 'a'}, {0x105, 0xE01E0001, 0, 0, 0x107, 'a'},
        // Extended keys and scan codes from 59h give no character.
        {0x100, 0x11E0001, 0, 0, 0, 0}, {0x100, 0x590001, 0, 0, 0, 0},
    };
    const uint32_t h = window().handle();
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.msg);
        SCOPED_TRACE(row.lparam);
        // 0x80 is the bit for a key held down. Both modifiers are written for each row, so none
        // carries over from the row before.
        process().key_state[0x10] = uint8_t(row.shift);
        process().key_state[0x11] = uint8_t(row.control);
        const message_t key{h, row.msg, 0x41, row.lparam};
        std::memcpy(host(at(0x800)), &key, sizeof key);
        // The result is 1 for key messages even when no character follows, so it cannot tell
        // whether one was posted.
        EXPECT_EQ(call("TranslateMessage", {at(0x800)}), 1u);
        if (row.posted == 0) {
            EXPECT_EQ(take(), 0u);
            continue;
        }
        EXPECT_EQ(take(), row.posted);
        EXPECT_EQ(msg().wparam, row.character);
        EXPECT_EQ(msg().lparam, row.lparam);
    }
    const message_t character{h, 0x102, 'a', 0x1E0001};
    std::memcpy(host(at(0x800)), &character, sizeof character);
    // A character message is not a key message, so it is not translated again and the result is 0.
    EXPECT_EQ(call("TranslateMessage", {at(0x800)}), 0u);
}

TEST_F(retrieval, taken_keys_update_the_key_state)
{
    caller->push_message({0, 0x100, 0x10, 0x2A0001}, 0);
    caller->push_message({0, 0x201, 0, 0}, 0);
    take();
    take();
    // 0x80 says the key is down and 0x01 is its toggle bit. Scan code 2A is the left Shift, so the
    // general code 0x10 and the left one, 0xA0, change together.
    EXPECT_EQ(process().key_state[0x10], 0x81);
    EXPECT_EQ(process().key_state[0xA0], 0x81);
    EXPECT_EQ(process().key_state[0x01], 0x81);
    caller->push_message({0, 0x101, 0x10, 0xC02A0001}, 0);
    take();
    // The release clears only the down bit; the toggle bit stays until the next press.
    EXPECT_EQ(process().key_state[0x10], 0x01);
    EXPECT_EQ(process().key_state[0xA0], 0x01);
}

TEST_F(retrieval, host_mouse_input_is_queued_unrouted)
{
    const uint32_t h = window().handle();
    environment().cursor_pos[0] = -2;
    environment().cursor_pos[1] = 7;
    process().async_key_state[0x11] = 0x80;
    process().post_mouse_message(caller, h, 0x201);
    EXPECT_EQ(process().async_key_state[0x01], 0x81);
    ASSERT_EQ(caller->input_queue.size(), 1u);
    const message_t queued = caller->input_queue.front();
    // The low bits are MK_LBUTTON (1) and MK_CONTROL (8), the latter from the Ctrl state set
    // above. Bit 31 is carried by the release below too.
    EXPECT_EQ(queued.wparam, 0x80000009u);
    // The cursor at -2, 7 is packed with x in the low word: FFFE and 0007.
    EXPECT_EQ(queued.lparam, 0x0007FFFEu);
    EXPECT_EQ(caller->boost, 2);
    process().post_mouse_message(caller, h, 0x202);
    // The button's state is updated before its flag is built, so the release reports Ctrl alone,
    // 8, and leaves only the toggle bit.
    EXPECT_EQ(process().async_key_state[0x01], 0x01);
    EXPECT_EQ(caller->input_queue.back().wparam, 0x80000008u);
    // A button press taken is mouse input to the keyboard cues; in the
    // client area it stays a client message.
    environment().last_input_from_mouse = 0;
    // The window answers WM_NCHITTEST (0x84) with HTCLIENT (1), which keeps the press a client
    // message when it is taken.
    procedures.answer({{0x84, 1}});
    EXPECT_EQ(take(), 0x201u);
    EXPECT_EQ(environment().last_input_from_mouse, 1);
}

TEST_F(retrieval, dispatch_returns_the_procedure_result_and_runs_timer_callbacks)
{
    const uint32_t h = window().handle();
    procedures.answer({{wm_user, 0x1234}});
    const message_t posted{h, wm_user, 1, 2};
    std::memcpy(host(at(0x800)), &posted, sizeof posted);
    EXPECT_EQ(call("DispatchMessageA", {at(0x800)}), 0x1234u);
    EXPECT_EQ(call("DispatchMessageW", {at(0x800)}), 0x1234u);
    ASSERT_EQ(procedures.log().size(), 2u);
    procedures.clear_log();
    // A timer callback takes the message in place of the procedure, with
    // the time of the dispatch.
    advance_ms(70);
    // The callback's address travels in lparam. The MSG carries time 5, so the check against now()
    // below shows that the stored time is not the one passed on.
    const message_t timer{h, wm_timer, 3, callback_procedure, 5};
    std::memcpy(host(at(0x800)), &timer, sizeof timer);
    EXPECT_EQ(call("DispatchMessageA", {at(0x800)}), 0u);
    ASSERT_EQ(procedures.log().size(), 1u);
    const logged_call_t called = procedures.log()[0];
    EXPECT_EQ(called.kind, 1u);
    EXPECT_EQ(called.msg, wm_timer);
    EXPECT_EQ(called.wparam, 3u);
    EXPECT_EQ(called.lparam, now());
    const message_t gone{0x1234, wm_user, 0, 0};
    std::memcpy(host(at(0x800)), &gone, sizeof gone);
    // A handle that names no window gives 0 and no fault.
    EXPECT_EQ(call("DispatchMessageA", {at(0x800)}), 0u);
}

TEST_F(retrieval, a_stop_request_takes_effect_at_the_peek)
{
    // The peek itself moves the state from 1 to 2, even with no message to return, and a further
    // peek leaves it at 2.
    machine->state = 1;
    take();
    EXPECT_EQ(machine->state.load(), 2u);
    take();
    EXPECT_EQ(machine->state.load(), 2u);
    machine->state = 0;
}

TEST_F(retrieval, a_msg_in_unmapped_memory_faults_and_loses_nothing)
{
    // This message has to outlive two failing retrievals, so it may not leave the queue for good
    // until the MSG has been stored.
    call("PostMessageA", {0, wm_user, 0, 0});
    EXPECT_NE(fails("PeekMessageA", {hole(), 0, 0, 0, pm_remove}), "");
    EXPECT_NE(fails("GetMessageA", {hole(), 0, 0, 0}), "");
    EXPECT_EQ(take(), wm_user);
    EXPECT_NE(fails("DispatchMessageA", {hole()}), "");
    EXPECT_NE(fails("TranslateMessage", {hole()}), "");
}

TEST_F(retrieval, post_errors)
{
    EXPECT_EQ(call("PostMessageA", {0xFFFF, wm_user, 0, 0}), 0u);
    EXPECT_EQ(last_error(), 1400u);
    EXPECT_EQ(call("PostThreadMessageA", {0xDEAD, wm_user, 0, 0}), 0u);
    EXPECT_EQ(last_error(), 1444u);
    EXPECT_EQ(call("PostThreadMessageW", {caller->thread_id, wm_user, 5, 0}), 1u);
    // A message posted to a thread has no window, so the filter 0xFFFFFFFF lets it through.
    EXPECT_EQ(take(0xFFFFFFFF), wm_user);
    EXPECT_EQ(msg().wparam, 5u);
    // A window whose thread has gone takes the post and drops it.
    const live_handle_t<wnd_t> orphan = make_window(process(), {}, make_class(process(), 0), 0);
    EXPECT_EQ(call("PostMessageA", {orphan.handle(), wm_user, 0, 0}), 1u);
    EXPECT_EQ(call("MessageBeep", {0x40}), 1u);
}

} // namespace
} // namespace windows_test
