// The send core between emulated threads, driven by host scripts that run
// as the calls of CreateThread-made threads.

#include "tests/windows/user/user_fixture.h"

#include "windows/core/ldt.h"
#include "windows/core/messages.h"
#include "windows/user/hook.h"

#include <gtest/gtest.h>

#include <utility>

namespace windows_test {
namespace {

using windows::hook_t;
using windows::ws_child;

// Each test hands scripts to start as the bodies of emulated threads, lets them run with settle,
// then reads their answers with result. What reached the guest procedures is read back through
// calls_of, so a test can check both the answer and the thread that ran the call.
struct sending : user_fixture_t {
    // A thread's window, and its MSG buffer.
    live_handle_t<wnd_t> window_of(const live_handle_t<thread_t>& thread)
    {
        return make_window(process(), thread, make_class(process(), window_procedure), 0);
    }
    // Each thread gets a slot of 0x40 bytes picked by the low six bits of its id, so loops on two
    // threads do not overwrite each other's MSG. Thread id 0x45 gives slot 5, at 0x1140; ids that
    // differ by a multiple of 0x40 share a slot.
    uint32_t buffer(const live_handle_t<thread_t>& thread) { return at(0x1000 + 0x40 * (thread->thread_id & 0x3F)); }
    // GetMessage and DispatchMessage until WM_QUIT.
    uint32_t message_loop(const live_handle_t<thread_t>& thread)
    {
        // Counts retrieved messages only: WM_QUIT makes GetMessage answer 0 and ends the loop
        // uncounted, and a send served inside GetMessage never comes out of it.
        uint32_t messages = 0;
        while (process().GetMessageAW<false>(buffer(thread), 0, 0, 0)) {
            process().DispatchMessageAW<false>(buffer(thread));
            ++messages;
        }
        return messages;
    }
    std::vector<logged_call_t> calls_of(uint32_t msg)
    {
        // Rows keep the order of the log and are matched by msg alone, whatever their kind. A
        // callback's row therefore counts beside the procedure's, which the callback test relies
        // on when it waits for two rows.
        std::vector<logged_call_t> found;
        for (const logged_call_t& row : procedures.log())
            if (row.msg == msg)
                found.push_back(row);
        return found;
    }
};

TEST_F(sending, a_send_to_another_thread_runs_in_its_retrieval)
{
    const live_handle_t<thread_t> a = make_thread();
    const live_handle_t<thread_t> b = make_thread();
    const uint32_t hb = window_of(b).handle();
    procedures.answer({{wm_user, 0xB0B}});
    windows_process_t& p = process();
    start(b, [&] { return message_loop(b); });
    start(a, [&] {
        const uint32_t answer = p.SendMessageAW<false>(hb, wm_user, 1, 2);
        // Posted only once the send has been answered, so B's loop cannot quit before it has
        // served the send.
        p.PostThreadMessageAW<false>(b->thread_id, wm_quit, 0, 0);
        return answer;
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(a), 0xB0Bu);
    // The send ran in B's mailbox, not as a message of its loop.
    EXPECT_EQ(result(b), 0u);
    ASSERT_EQ(calls_of(wm_user).size(), 1u);
    EXPECT_EQ(calls_of(wm_user)[0].thread_id, b->thread_id);
    EXPECT_EQ(calls_of(wm_user)[0].lparam, 2u);
}

TEST_F(sending, a_post_wakes_get_message)
{
    const live_handle_t<thread_t> a = make_thread();
    const live_handle_t<thread_t> b = make_thread();
    const uint32_t hb = window_of(b).handle();
    windows_process_t& p = process();
    start(b, [&] { return message_loop(b); });
    // B has to be blocked in GetMessage with nothing to read before A posts; otherwise the post
    // would only be found, not wake anyone. The false result shows that B's script has not
    // finished.
    ASSERT_FALSE(settle(20));
    start(a, [&] {
        p.PostMessageAW<false>(hb, wm_user, 3, 0);
        return p.PostThreadMessageAW<false>(b->thread_id, wm_quit, 0, 0);
    });
    ASSERT_TRUE(settle());
    // The loop dispatched the one post, then took WM_QUIT, which was posted after it and so could
    // not overtake it.
    EXPECT_EQ(result(b), 1u);
    ASSERT_EQ(calls_of(wm_user).size(), 1u);
    EXPECT_EQ(calls_of(wm_user)[0].thread_id, b->thread_id);
}

TEST_F(sending, notify_and_callback_sends_come_back_through_the_mailbox)
{
    const live_handle_t<thread_t> a = make_thread();
    const live_handle_t<thread_t> b = make_thread();
    const uint32_t hb = window_of(b).handle();
    procedures.answer({{wm_user + 1, 0x11}, {wm_user + 2, 0x22}});
    windows_process_t& p = process();
    uint32_t notify = 0, callback = 0;
    start(b, [&] { return message_loop(b); });
    start(a, [&] {
        notify = p.SendNotifyMessageAW<false>(hb, wm_user + 1, 0, 0);
        callback = p.SendMessageCallbackAW<true>(hb, wm_user + 2, 0, 0, callback_procedure, 0xDA7A);
        // The callback runs when A next serves its mailbox.
        for (int i = 0; i < 50 && calls_of(wm_user + 2).size() < 2; ++i) {
            // The sleep gives B time to run the procedure and the peek serves A's mailbox. The
            // loop stops at 50 turns of 10 ms, so a callback that never comes fails the checks
            // below instead of hanging the test.
            p.Sleep(10);
            p.PeekMessageAW<false>(buffer(a), 0, 0, 0, 1);
        }
        return p.PostThreadMessageAW<false>(b->thread_id, wm_quit, 0, 0);
    });
    ASSERT_TRUE(settle());
    // Both calls answer 1 for a send that was queued, not the procedure's 0x11 or 0x22, since
    // neither waits for the result.
    EXPECT_EQ(notify, 1u);
    EXPECT_EQ(callback, 1u);
    ASSERT_EQ(calls_of(wm_user + 1).size(), 1u);
    EXPECT_EQ(calls_of(wm_user + 1)[0].thread_id, b->thread_id);
    const std::vector<logged_call_t> second = calls_of(wm_user + 2);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].thread_id, b->thread_id);
    // Kind 1 marks the callback's row. Its wparam holds the caller's data, 0xDA7A, and its lparam
    // the procedure's result, 0x22.
    EXPECT_EQ(second[1].kind, 1u);
    EXPECT_EQ(second[1].thread_id, a->thread_id);
    EXPECT_EQ(second[1].hwnd, hb);
    EXPECT_EQ(second[1].wparam, 0xDA7Au);
    EXPECT_EQ(second[1].lparam, 0x22u);
}

TEST_F(sending, two_threads_sending_to_each_other_both_finish)
{
    const live_handle_t<thread_t> a = make_thread();
    const live_handle_t<thread_t> b = make_thread();
    const uint32_t ha = window_of(a).handle();
    const uint32_t hb = window_of(b).handle();
    procedures.answer({{wm_user + 1, 0xA}, {wm_user + 2, 0xB}});
    windows_process_t& p = process();
    // Neither script retrieves messages, so each send can be answered only because the other
    // thread serves its mailbox while it waits for its own reply. Without that both would wait
    // forever and settle would fail.
    start(a, [&] { return p.SendMessageAW<false>(hb, wm_user + 2, 0, 0); });
    start(b, [&] { return p.SendMessageAW<false>(ha, wm_user + 1, 0, 0); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(a), 0xBu);
    EXPECT_EQ(result(b), 0xAu);
}

// A waits for B; meanwhile C's send runs in A's wait, and A's procedure
// sends to D and waits again, inside. B answers first: that answer is A's,
// not the inner wait's, and D's answer is the inner one.
TEST_F(sending, nested_waits_each_take_their_own_reply)
{
    const live_handle_t<thread_t> a = make_thread();
    const live_handle_t<thread_t> b = make_thread();
    const live_handle_t<thread_t> c = make_thread();
    const live_handle_t<thread_t> d = make_thread();
    const uint32_t ha = window_of(a).handle();
    const uint32_t hb = window_of(b).handle();
    const uint32_t hd = window_of(d).handle();
    window_of(c);
    // The longer row makes the procedure send wm_user + 2 to D's window before it answers, and its
    // answer is then that send's result: C gets 0xD, not the 0 in the row.
    procedures.answer({{wm_user + 1, 0xB}, {wm_user + 2, 0xD}, {wm_user + 3, 0, hd, wm_user + 2}});
    windows_process_t& p = process();
    start(a, [&] { return p.SendMessageAW<false>(hb, wm_user + 1, 0, 0); });
    start(c, [&] {
        // Late enough for A to be waiting for B already, so that the procedure for C's send runs
        // inside that wait.
        p.Sleep(100);
        return p.SendMessageAW<false>(ha, wm_user + 3, 0, 0);
    });
    start(b, [&] {
        // B answers at about 500 ms, while A is still in the inner wait for D, which does not peek
        // before 1000 ms. The outer reply thus arrives first and has to be kept until the inner
        // wait is over.
        p.Sleep(500);
        return p.PeekMessageAW<false>(buffer(b), 0, 0, 0, 1);
    });
    start(d, [&] {
        p.Sleep(1000);
        return p.PeekMessageAW<false>(buffer(d), 0, 0, 0, 1);
    });
    ASSERT_TRUE(settle());
    // Were replies taken in order of arrival, the inner wait would take B's 0xB and these two
    // results would be swapped.
    EXPECT_EQ(result(a), 0xBu);
    EXPECT_EQ(result(c), 0xDu);
    ASSERT_EQ(calls_of(wm_user + 3).size(), 1u);
    EXPECT_EQ(calls_of(wm_user + 3)[0].thread_id, a->thread_id);
    // Each wait has taken its own entry away, so no reply is left for a later send to pick up.
    EXPECT_TRUE(a->pending_replies.empty());
}

// A waits in SetWindowText for B's window and meanwhile serves C's
// WM_SETTEXT to its own window, whose text the texts have no room for:
// that refusal is C's, and A's call succeeds once B stores its text. A
// text of A's own refused in B's procedure fails A's call.
TEST_F(sending, set_window_text_fails_for_the_refusal_of_its_own_text_alone)
{
    const live_handle_t<thread_t> a = make_thread();
    const live_handle_t<thread_t> b = make_thread();
    const live_handle_t<thread_t> c = make_thread();
    windows_process_t& p = process();
    // DefWindowProcA serves as the class's procedure, so WM_SETTEXT really stores the text and
    // charges the shared budget; the scripted procedure would only log it.
    const live_handle_t<windowclass_t> storing = make_class(p, p.get_proc_address("user32.dll", "DefWindowProcA"));
    const uint32_t ha = make_window(p, a, storing, 0).handle();
    const live_handle_t<wnd_t> window_b = make_window(p, b, storing, 0);
    window_of(c);
    // Room for 32 more characters.
    zul::shared_budget_t::hold_t filler(wnd_t::held_texts);
    // Leaves 64 bytes, which is 32 UTF-16 characters. The two of "ok" fit, while the 100 of the
    // big text need 200 bytes and are refused.
    filler.force(wnd_t::held_texts.room() - 64);
    const uint32_t small = put(at(0x200), "ok");
    const uint32_t big = put(at(0x300), std::string(100, 'x'));

    start(a, [&] { return p.SetWindowTextAW<false>(window_b.handle(), small); });
    start(c, [&] {
        p.Sleep(100);
        return p.SendMessageAW<false>(ha, windows::wm_settext, 0, big);
    });
    start(b, [&] {
        p.Sleep(500);
        return p.PeekMessageAW<false>(buffer(b), 0, 0, 0, 1);
    });
    ASSERT_TRUE(settle());
    // The refusal happened on A's thread during A's own call, yet only C's send sees it.
    EXPECT_EQ(result(c), 0u);
    EXPECT_EQ(result(a), 1u);
    EXPECT_EQ(std::u16string_view(window_b->text()), u"ok");

    // Now the refusal happens on B's thread, and it has to travel back to A, where the call was
    // made.
    start(a, [&] { return p.SetWindowTextAW<false>(window_b.handle(), big); });
    start(b, [&] {
        p.Sleep(100);
        return p.PeekMessageAW<false>(buffer(b), 0, 0, 0, 1);
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(a), 0u);
    // Error 8 is ERROR_NOT_ENOUGH_MEMORY, set on the calling thread although B's procedure met the
    // refusal. The window keeps its earlier text.
    EXPECT_EQ(a->last_error, 8u);
    EXPECT_EQ(std::u16string_view(window_b->text()), u"ok");
}

TEST_F(sending, a_process_that_stops_ends_the_wait)
{
    const live_handle_t<thread_t> a = make_thread();
    const live_handle_t<thread_t> b = make_thread();
    const uint32_t hb = window_of(b).handle();
    windows_process_t& p = process();
    // The added 1 turns the expected answer 0 into 1, which shows that the script went on past the
    // send.
    start(a, [&] { return p.SendMessageAW<false>(hb, wm_user, 0, 0) + 1; });
    ASSERT_FALSE(settle(10));
    // The flag goes up before the event: A sleeps on its queue event, and once woken it has to
    // find the process stopping or it would go back to waiting.
    p.stopping = 1;
    p.SetEvent(a->queue_event.handle());
    ASSERT_TRUE(settle());
    p.stopping = 0;
    EXPECT_EQ(result(a), 1u);
    EXPECT_TRUE(calls_of(wm_user).empty());
}

TEST_F(sending, the_callwndproc_hook_runs_before_the_procedure)
{
    const uint32_t h = window().handle();
    // Type 4 is WH_CALLWNDPROC, and the same number picks the thread's chain that the handle is
    // put on.
    const live_handle_t<hook_t> hook = process().handles->create<hook_t>(hook_procedure, 4, 0u);
    caller->hook_chain(4)->push_front(hook.handle());
    procedures.answer({{wm_user, 0x77}});
    EXPECT_EQ(call("SendMessageA", {h, wm_user, 1, 2}), 0x77u);
    const std::vector<logged_call_t> log = procedures.log();
    ASSERT_EQ(log.size(), 2u);
    // Kind 2 is the hook's row, where hwnd, msg and wparam hold its three arguments: the code 0,
    // then 1 for a send from the current thread, then the address of the message's record.
    EXPECT_EQ(log[0].kind, 2u);
    EXPECT_EQ(log[0].hwnd, 0u);
    EXPECT_EQ(log[0].msg, 1u);
    EXPECT_NE(log[0].wparam, 0u);
    EXPECT_EQ(log[1].kind, 0u);
    // CallWindowProc goes straight to the address.
    procedures.clear_log();
    EXPECT_EQ(call("CallWindowProcA", {window_procedure, h, wm_user, 0, 0}), 0x77u);
    ASSERT_EQ(procedures.log().size(), 1u);
    EXPECT_EQ(procedures.log()[0].kind, 0u);
    // The same thread's callback runs before the call returns.
    procedures.clear_log();
    // With the hook gone, the log holds the procedure's row and the callback's alone.
    caller->hook_chain(4)->clear();
    // On its own thread the call answers the procedure's result, 0x77, where the send to another
    // thread above answered 1.
    EXPECT_EQ(call("SendMessageCallbackW", {h, wm_user, 0, 0, callback_procedure, 5}), 0x77u);
    ASSERT_EQ(procedures.log().size(), 2u);
    EXPECT_EQ(procedures.log()[1].kind, 1u);
    EXPECT_EQ(procedures.log()[1].lparam, 0x77u);
}

TEST_F(sending, bad_targets_answer_0_and_unsupported_sends_are_fatal)
{
    EXPECT_EQ(call("SendMessageA", {0x1234, wm_user, 0, 0}), 0u);
    // The notify send reports 1 even for a handle that names no window, while SendMessage answers
    // 0.
    EXPECT_EQ(call("SendNotifyMessageA", {0x1234, wm_user, 0, 0}), 1u);
    // A class without a procedure and, below, a window without a thread: both are real windows,
    // yet the send answers 0 and runs nothing.
    const live_handle_t<wnd_t> silent = make_window(process(), caller, make_class(process(), 0), 0);
    EXPECT_EQ(call("SendMessageA", {silent.handle(), wm_user, 0, 0}), 0u);
    const live_handle_t<wnd_t> closed = make_window(process(), {}, make_class(process(), window_procedure), 0);
    EXPECT_EQ(call("SendMessageA", {closed.handle(), wm_user, 0, 0}), 0u);
    EXPECT_TRUE(procedures.log().empty());
    // 0xFFFF is HWND_BROADCAST, and 0x4A below is WM_COPYDATA.
    EXPECT_EQ(fatal_of("SendMessageA", {0xFFFF, wm_user, 0, 0}, "user32.dll"),
              "FATAL ERROR: Broadcast messages not supported\n");
    EXPECT_EQ(fatal_of("SendMessageW", {window().handle(), 0x4A, 0, 0}, "user32.dll"),
              "FATAL ERROR: COPYDATA messages not supported\n");
}

// The 16-bit USER SendMessage: same thread only, the five words pushed as
// they came, nothing converted.
TEST_F(sending, the_16_bit_send_passes_its_words_unchanged)
{
    windows_process_t& p = process();
    std::vector<uint8_t> tables(windows::ldt_t::cursor_offset + 8);
    const uint32_t flat_code[2] = {0x0000FFFF, 0x00CFFA00};
    // Fills descriptor 3, at 3 * 8 = 0x18, with a 32-bit ring 3 code segment of base 0 and a limit
    // of 0xFFFFF pages, which spans 4 GB.
    std::memcpy(tables.data() + 0x18, flat_code, 8);
    // The process points into a local vector from here on, so its own tables have to be put back
    // before the test returns.
    uint8_t* const own_tables = std::exchange(p.descriptor_tables, tables.data());
    const uint16_t selector = windows::ldt_t(tables.data()).allocate(0x5A0000, 0x10000, true);
    // The window's procedure becomes a far address, selector in the high word and offset 0x42 in
    // the low one; CS and EIP are checked against these two halves.
    const live_handle_t<wnd_t> w = window();
    *w->long_entry(-4) = uint32_t(selector) << 16 | 0x0042;
    const live_handle_t<wnd_t> foreign = make_window(process(), make_thread(), make_class(process(), 0x10042), 0);
    const uint32_t h = w.handle() & 0xFFFF;
    EXPECT_EQ(p.SENDMESSAGE(foreign.handle() & 0xFFFF, wm_user, 0, 0, 0), 0u);
    EXPECT_EQ(p.SENDMESSAGE(0x1234, wm_user, 0, 0, 0), 0u);

    i386::i386_t& c = cpu();
    const uint32_t stack_base = caller->stack.guest_address;
    // With SS based at the thread's stack, ESP is a small offset into it, as 16-bit code expects.
    c.seg[i386::SS].base = stack_base;
    c.regs[i386::ESP] = 0x0F00;
    start(caller, [&] { return p.SENDMESSAGE(h, wm_user, 1, 0x2222, 0x3333); });
    ASSERT_TRUE(suspended());
    EXPECT_EQ(c.seg[i386::CS].selector, selector);
    EXPECT_EQ(c.eip, 0x42u);
    uint16_t words[7];
    // Seven words lie below the old top: 4 bytes of far return address and 10 of arguments, from
    // 0x0F00 - 14 = 0x0EF2 up. The arguments are pushed from left to right, so the last one,
    // 0x3333, is lowest and the window highest.
    c.memory_read_block(reinterpret_cast<uint8_t*>(words), stack_base + 0x0F00 - 14, 14, false);
    EXPECT_EQ(words[0] | uint32_t(words[1]) << 16, p.callback_return_stub);
    EXPECT_EQ(words[2], 0x3333);
    EXPECT_EQ(words[3], 0x2222);
    EXPECT_EQ(words[4], 1);
    EXPECT_EQ(words[5], wm_user);
    EXPECT_EQ(words[6], h);
    // The procedure's RETF 10 to the stub, DX:AX its result.
    c.regs[i386::ESP] = 0x0F00;
    c.regs[i386::EAX] = 5;
    c.regs[i386::EDX] = 0;
    // No guest code runs here, so the test performs the stub's operation itself, after setting the
    // registers as the procedure would leave them. That ends the callback and lets the waiting
    // script finish.
    environment().handle_custom_op(0xEFFF);
    EXPECT_FALSE(suspended());
    EXPECT_EQ(result(caller), 5u);
    c.seg[i386::SS].base = 0;
    p.descriptor_tables = own_tables;
}

TEST_F(sending, a_callback_request_of_no_thread_is_dropped)
{
    const uint32_t h = window().handle();
    procedures.answer({{wm_user, 0x77}});
    caller->push_mailbox<false>(h, wm_user, 0, 0, 0, 0, 0, true);
    caller->push_mailbox<false>(h, 0x1FE, callback_procedure, 5, 0x1234, 0, 0, false);
    // The peek answers 0 because mailbox entries are served inside it and never returned as
    // messages.
    EXPECT_EQ(call("PeekMessageA", {at(0x800), 0, 0, 0, 1}), 0u);
    // The one row is the procedure's: callback_procedure was not run for either entry. The empty
    // mailbox shows that both were taken out, not left for later.
    ASSERT_EQ(procedures.log().size(), 1u);
    EXPECT_EQ(procedures.log()[0].msg, wm_user);
    EXPECT_TRUE(caller->mailbox.empty());
}

TEST_F(sending, parents_hear_of_their_children_and_dialog_codes_compare_whole)
{
    const live_handle_t<wnd_t> top = window();
    const live_handle_t<wnd_t> middle = window(ws_child, top.handle());
    const live_handle_t<wnd_t> child = window(ws_child, middle.handle());
    // 0x87 is WM_GETDLGCODE. The answer 0x11 is DLGC_DEFPUSHBUTTON (0x10) with another bit, so a
    // test of that bit alone would wrongly take the window for a push button.
    procedures.answer({{0x87, 0x11}});
    windows_process_t& p = process();
    // Both start at the value the checks reject, so a script that stops early cannot pass.
    bool push = true, only_default = true;
    start(caller, [&] {
        p.notify_parents(child, 0x201, 0x50005);
        push = p.is_push_button(child, false);
        *child->long_entry(-20) = 4;
        // The extended style is now 4, WS_EX_NOPARENTNOTIFY, so this call sends nothing and the
        // notes stay at two.
        p.notify_parents(child, 0x201, 0);
        procedures.answer({{0x87, 0x20}});
        // 0x20 alone is DLGC_UNDEFPUSHBUTTON: a push button when either kind will do, but not when
        // only the default one is asked for. The flag gathers a failure of this check or the
        // earlier one.
        push = push || !p.is_push_button(child, false);
        only_default = p.is_push_button(child, true);
        return 0u;
    });
    ASSERT_TRUE(settle());
    EXPECT_FALSE(push);
    EXPECT_FALSE(only_default);
    const std::vector<logged_call_t> notes = calls_of(0x210);
    ASSERT_EQ(notes.size(), 2u);
    // The nearest parent hears first, then its parent; the climb ends at top, which is no child.
    EXPECT_EQ(notes[0].hwnd, middle.handle());
    EXPECT_EQ(notes[1].hwnd, top.handle());
    EXPECT_EQ(notes[1].lparam, 0x50005u);
    EXPECT_FALSE(p.is_dialog_window(top));
    p.dialog_class = windows::lookup_as<windowclass_t>(*p.handles, top->class_handle);
    EXPECT_TRUE(p.is_dialog_window(top));
    EXPECT_FALSE(p.is_dialog_window(child));
    EXPECT_FALSE(p.is_dialog_window({}));
    p.dialog_class = {};
}

} // namespace
} // namespace windows_test
