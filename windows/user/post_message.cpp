// The bodies that queue messages for emulated threads, the thin send
// bodies over the send core, and the questions about the last message a
// thread took.

#include "windows/core/errors.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

void windows_process_t::post_to_thread(uint32_t thread_handle, uint32_t queue, uint32_t hwnd, uint32_t msg,
                                       uint32_t wparam, uint32_t lparam, uint32_t time)
{
    const live_handle_t<thread_t> target = lookup_as<thread_t>(*handles, thread_handle);
    if (!target)
        return;
    const uint32_t stamp = time ? time : uint32_t(owner->elapsed_ms());
    target->push_message({hwnd, msg, wparam, lparam, stamp, owner->cursor_pos[0], owner->cursor_pos[1]}, queue);
    SetEvent(target->queue_event.handle());
}

// The program's posts stop at the quota, as on Windows, so that a queue
// nobody reads holds a bounded size; the system's own posts go past it.
uint32_t windows_process_t::post_within_quota(uint32_t thread_handle, uint32_t hwnd, uint32_t msg, uint32_t wparam,
                                              uint32_t lparam)
{
    const live_handle_t<thread_t> target = lookup_as<thread_t>(*handles, thread_handle);
    if (target && target->posted_quota_reached())
        return set_last_error(error_not_enough_quota, 0);
    post_to_thread(thread_handle, 0, hwnd, msg, wparam, lparam, 0);
    return 1;
}

// A window whose owner thread has gone takes the message without a trace.
template <bool wide>
uint32_t windows_process_t::PostMessageAW(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    if (const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd))
        return post_within_quota(window->thread.handle(), hWnd, Msg, wParam, lParam);
    if (hWnd != 0)
        return set_last_error(error_invalid_window_handle, 0);
    return post_within_quota(calling_thread.handle(), 0, Msg, wParam, lParam);
}

template <bool wide>
uint32_t windows_process_t::PostThreadMessageAW(uint32_t idThread, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    // Ids are counted per process, and the system process's idle and desktop
    // threads share the first ones with every program: the caller's own
    // threads are looked through first.
    for (const bool any_process : {false, true})
        for (uint32_t at = handles->find_next(thread_t::handle_type, 0, any_process); at;
             at = handles->find_next(thread_t::handle_type, at, any_process)) {
            if (static_cast<thread_t*>(handles->lookup(at))->thread_id == idThread)
                return post_within_quota(at, 0, Msg, wParam, lParam);
        }
    return set_last_error(error_invalid_thread_id, 0);
}

template <bool wide>
uint32_t windows_process_t::SendMessageAW(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    return send_message<wide>(hWnd, Msg, wParam, lParam);
}

// A send that waits for no answer to a window of another thread waits in
// that thread's mailbox, where it counts toward the quota as a post does.
bool windows_process_t::mailbox_quota_reached(uint32_t hwnd)
{
    const live_handle_t<thread_t> receiver = other_owner(hwnd);
    return receiver && receiver->posted_quota_reached();
}

live_handle_t<thread_t> windows_process_t::other_owner(uint32_t hwnd)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hwnd);
    if (!window || !window->thread || window->thread.base() == calling_thread.base())
        return {};
    return window->thread;
}

// The procedure's result on the same thread; TRUE across threads, where the
// message is queued and the callback runs once the calling thread next
// serves its mailbox.
template <bool wide>
uint32_t windows_process_t::SendMessageCallbackAW(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam,
                                                  uint32_t lpResultCallBack, uint32_t dwData)
{
    const live_handle_t<thread_t> receiver = other_owner(hWnd);
    if (receiver && receiver->posted_quota_reached())
        return set_last_error(error_not_enough_quota, 0);
    const uint32_t result = send_message<wide>(hWnd, Msg, wParam, lParam, lpResultCallBack, dwData);
    return receiver ? 1 : result;
}

template <bool wide>
uint32_t windows_process_t::SendNotifyMessageAW(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    if (mailbox_quota_reached(hWnd))
        return set_last_error(error_not_enough_quota, 0);
    send_message<wide>(hWnd, Msg, wParam, lParam, 0, 0);
    return 1;
}

// Straight to the address: no hook, no 16-bit test.
template <bool wide>
uint32_t windows_process_t::CallWindowProcAW(uint32_t lpPrevWndFunc, uint32_t hWnd, uint32_t Msg, uint32_t wParam,
                                             uint32_t lParam)
{
    const uint32_t arguments[4] = {hWnd, Msg, wParam, lParam};
    return call_guest32(lpPrevWndFunc, arguments, 4);
}

uint32_t windows_process_t::GetMessagePos()
{
    if (!calling_thread)
        return 0;
    const message_t& last = calling_thread->current_message;
    return (uint32_t(last.pt_y) << 16) | (uint32_t(last.pt_x) & 0xFFFF);
}

uint32_t windows_process_t::GetMessageTime() { return calling_thread ? calling_thread->current_message.time : 0; }

// Queues grow as needed.
uint32_t windows_process_t::SetMessageQueue(uint32_t) { return 1; }

uint32_t windows_process_t::WaitMessage()
{
    while (!stopping && calling_thread) {
        {
            guest_stack_buffer_t message(*cpu, sizeof(message_t), nullptr, 0, false);
            if (PeekMessageAW<false>(message.address(), 0, 0, 0, 0))
                return 1;
        }
        WaitForSingleObject(calling_thread->queue_event.handle(), message_wait_timeout(0, 0, 0xFFFFFFFF));
    }
    // The process is going: nothing will come.
    return 0;
}

uint32_t windows_process_t::PostQuitMessage(uint32_t nExitCode)
{
    post_to_thread(calling_thread.handle(), 0, 0, 0x12, nExitCode, 0, 0);
    return 0;
}

#define VELMOX_POSTING_FORMS(W)                                                                                   \
    template uint32_t windows_process_t::PostMessageAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);                \
    template uint32_t windows_process_t::PostThreadMessageAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);          \
    template uint32_t windows_process_t::SendMessageAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);                \
    template uint32_t windows_process_t::SendMessageCallbackAW<W>(uint32_t, uint32_t, uint32_t, uint32_t,         \
                                                                  uint32_t, uint32_t);                            \
    template uint32_t windows_process_t::SendNotifyMessageAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);          \
    template uint32_t windows_process_t::CallWindowProcAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
VELMOX_POSTING_FORMS(false)
VELMOX_POSTING_FORMS(true)
#undef VELMOX_POSTING_FORMS

} // namespace windows
