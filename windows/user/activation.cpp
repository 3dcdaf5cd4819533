// Activation, focus, capture and enabling. The setters store into the
// calling thread's fields; the queries read the foreground thread's.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/directdraw.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr int32_t wh_cbt = 5;
constexpr uint32_t hcbt_activate = 5;
constexpr uint32_t hcbt_setfocus = 9;
// These two are time limits for send_message: with 0 the sender goes on at once, with all bits set
// it waits for the answer.
constexpr uint32_t no_wait = 0;
constexpr uint32_t wait_for_result = 0xFFFFFFFF;

// Objects are compared, not handle values. Two empty references count as equal, so callers that go
// on to use the object must test for it as well.
bool same_base(const live_reference_t& a, const live_reference_t& b) { return a.base() == b.base(); }

} // namespace

bool windows_process_t::is_foreground_process() const
{
    // Without a foreground thread no process is in the foreground, and the answer is false.
    return owner->current_thread && owner->current_thread->process.object() == object;
}

void windows_process_t::announce_position(uint32_t hwnd, uint32_t insert_after, uint32_t flags)
{
    // This is a WINDOWPOS in its seven 32-bit fields, with position and size left 0. Only the
    // notice is sent; the window itself is not moved here.
    uint32_t position[7] = {hwnd, insert_after, 0, 0, 0, 0, flags};
    guest_stack_buffer_t block(*cpu, sizeof position, position, sizeof position, false);
    send_message<false>(hwnd, wm_windowposchanging, 0, block.address());
}

// `window` is both input and output: an empty one is replaced by the window chosen here. A nonzero
// flag may take the foreground from another thread, while 0 works only within the foreground
// thread.
void windows_process_t::set_active_window(live_handle_t<wnd_t>& window, uint32_t flag)
{
    if (!window) {
        const live_handle_t<wnd_t> desktop = handles->desktop_window;
        // The step count bounds the walk, so that a sibling chain changed into a ring cannot hang
        // it. The first visible window that is no child is taken, and the desktop if there is
        // none.
        uint32_t step = 0;
        if (desktop)
            for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, desktop->first_child);
                 at && step < handle_table_t::slot_count; at = lookup_as<wnd_t>(*handles, at->next_sibling), ++step)
                if ((at->style() & (ws_visible | ws_child)) == ws_visible) {
                    window = at;
                    break;
                }
        if (!window)
            window = desktop;
        if (!window) {
            if (calling_thread)
                calling_thread->active_window.reset();
            return;
        }
    }
    // This is the foreground thread's active window, which need not be the calling thread's.
    const live_handle_t<wnd_t> previous = owner->thread_active_window();
    const live_handle_t<thread_t> thread = window->thread;
    // The first activation brings its thread to the foreground even with flag 0. It has to come
    // before `go` is worked out, because that test compares against the foreground thread.
    if (first_activation && !same_base(thread, owner->current_thread)) {
        first_activation = 0;
        owner->set_foreground_thread(thread);
    }
    const bool differs = !same_base(window, previous);
    const bool go = flag ? differs : differs && same_base(thread, owner->current_thread);
    // Without a real change only the calling thread's own record is updated: the window if it
    // belongs to this thread, otherwise none. No hook runs and no message is sent.
    if (!go) {
        if (calling_thread)
            calling_thread->active_window =
                same_base(thread, calling_thread) ? window : live_handle_t<wnd_t>();
        return;
    }
    if (log_api->level >= 2)
        log(log_api, "   Active window now %s\n", window->describe(window.handle()).c_str());
    {
        // The hook gets the flag and the window losing the activation. A nonzero answer stops the
        // change before the new active window is stored or any window is told.
        uint32_t record[2] = {flag, previous.handle()};
        guest_stack_buffer_t block(*cpu, sizeof record, record, sizeof record, false);
        if (call_hook(wh_cbt, hcbt_activate, window.handle(), block.address()))
            return;
    }
    // Stored before the messages go out, so that a handler asking for the active window already
    // gets the new one.
    if (calling_thread)
        calling_thread->active_window = window;
    if (thread) {
        owner->set_foreground_thread(thread);
        thread->mouse_move_due = 1;
    }
    // A previous window that no longer has a thread is treated like none at all: it is sent
    // nothing.
    const bool previous_live = previous && previous->thread;
    const bool same_process = previous_live && thread && previous->thread->process.object() == thread->process.object();
    // Each thread keeps its own input state: a window of another thread
    // gets its part through its mailbox when that thread next looks, and
    // nothing here waits for it, which may be waiting for this thread.
    const auto own = [this](const live_handle_t<wnd_t>& to) { return same_base(to->thread, calling_thread); };
    // Waiting is possible only for windows of the calling thread; the others get the message with
    // no wait.
    const auto tell = [&](const live_handle_t<wnd_t>& to, uint32_t msg, uint32_t wparam, uint32_t lparam) {
        send_message<false>(to.handle(), msg, wparam, lparam, own(to) ? wait_for_result : no_wait);
    };
    // A window without a thread is told directly, like one of this thread. For another thread the
    // notice goes into its mailbox, and its queue event is set only if the mailbox took it.
    const auto position = [&](const live_handle_t<wnd_t>& to, uint32_t insert_after, uint32_t flags) {
        if (own(to) || !to->thread) {
            announce_position(to.handle(), insert_after, flags);
        } else if (to->thread->push_mailbox<false>(to.handle(), position_notice, insert_after, flags, 0, 0, 0, true)) {
            SetEvent(to->thread->queue_event.handle());
        }
    };
    // The old window is told before the new one. WM_ACTIVATEAPP is sent only when the activation
    // leaves the process; within it the old window gets a position notice instead.
    if (previous_live) {
        send_message<false>(previous.handle(), wm_ncactivate, 0, window.handle(), no_wait);
        send_message<false>(previous.handle(), wm_activate, 0, window.handle(), no_wait);
        if (same_process)
            position(previous, window.handle(), 0x13);
        else
            send_message<false>(previous.handle(), wm_activateapp, 0, thread ? thread->thread_id : 0, no_wait);
    }
    // The window is raised first, because the notice on the next line names the sibling that is in
    // front of it after the move.
    set_z_order(window, 0);
    position(window, window->previous_sibling().handle(), 3);
    tell(window, wm_querynewpalette, 0, 0);
    if (!previous_live)
        tell(window, wm_activateapp, 1, 0);
    else if (!same_process)
        tell(window, wm_activateapp, 1, previous->thread->thread_id);
    send_message<false>(window.handle(), wm_ncactivate, 1, previous.handle(), no_wait);
    // The flag becomes the activation state: 0 gives 1 (WA_ACTIVE), 1 gives 2 (WA_CLICKACTIVE).
    send_message<false>(window.handle(), wm_activate, flag + 1, previous.handle(), no_wait);
    // The focus follows last, when the new active window is in place. SetFocus makes its own
    // checks and refuses a window of another thread, so the activation can succeed without moving
    // the focus.
    SetFocus(window.handle());
    // Leaving an exclusive full-screen program: the desktop it covered is
    // drawn again.
    if (previous && previous->directdraw && previous->directdraw->shows_exclusive_screen())
        InvalidateRect(0, 0, 1);
}

uint32_t windows_process_t::SetFocus(uint32_t hWnd)
{
    const live_handle_t<wnd_t> old = owner->thread_focus_window();
    // Only the low words are compared, so a 16-bit handle 0024h matches a focus window 00010024h.
    // Nothing is sent when the focus would not change.
    if (hWnd == 0 ? !old : (old && (old.handle() & 0xFFFF) == (hWnd & 0xFFFF)))
        return hWnd;
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (hWnd && !window)
        return set_last_error(error_invalid_window_handle, 0);
    // A window with a thread can be given the focus only by that thread; one without a thread only
    // when there is no calling thread either.
    if (window && (window->thread ? !same_base(window->thread, calling_thread) : bool(calling_thread)))
        return set_last_error(error_window_of_other_thread, 0);
    // In the background the wish is only recorded, with no hook and no messages.
    if (!is_foreground_process()) {
        if (calling_thread)
            calling_thread->focus_window = window;
        return 0;
    }
    if (call_hook(wh_cbt, hcbt_setfocus, hWnd, old.handle()))
        return old.handle();
    // The field is set before WM_KILLFOCUS and WM_SETFOCUS are sent, so a handler that calls
    // GetFocus sees the new window.
    if (calling_thread)
        calling_thread->focus_window = window;
    log(log_api, "   Focus window now %Xh\n", hWnd);
    if (old)
        send_message<false>(old.handle(), wm_killfocus, 0, hWnd, no_wait);
    if (window)
        send_message<false>(window.handle(), wm_setfocus, 1, old.handle(), no_wait);
    return old.handle();
}

// The capture is the calling thread's own: one that holds none changes
// nothing, and never waits for the thread that does.
uint32_t windows_process_t::ReleaseCapture()
{
    if (!calling_thread)
        return 1;
    // The field is emptied before the message is sent. A WM_CAPTURECHANGED handler that calls
    // ReleaseCapture again finds no capture, and the calls do not nest without end.
    const live_handle_t<wnd_t> old = std::exchange(calling_thread->capture_window, {});
    if (old)
        send_message<false>(old.handle(), wm_capturechanged, 0, 0);
    return 1;
}

uint32_t windows_process_t::EnableWindow(uint32_t hWnd, uint32_t bEnable)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    const uint32_t old_style = window->style();
    const uint32_t was_disabled = (old_style & ws_disabled) ? 1 : 0;
    window->set_style(bEnable ? old_style & ~ws_disabled : old_style | ws_disabled);
    // Disabling a disabled window compares 1 with 1 and enabling an enabled one 0 with 0: both
    // return here without messages.
    if (was_disabled == (bEnable ? 0u : 1u))
        return was_disabled;
    if (!bEnable) {
        // A window being disabled first drops its modes, then the focus if it holds it, and learns
        // of the new state last; its style already has the disabled bit by then.
        send_message<false>(window.handle(), wm_cancelmode, 0, 0);
        if (calling_thread && same_base(calling_thread->focus_window, window))
            SetFocus(0);
    }
    send_message<false>(window.handle(), wm_enable, bEnable ? 1 : 0, 0);
    const live_handle_t<wnd_t> desktop = handles->desktop_window;
    // A top-level window that is enabled again may become active. The walk goes down from the top:
    // if the active window comes first nothing happens, but if the enabled window lies in front of
    // it, that one is activated.
    if (bEnable && desktop && window->parent().base() == desktop.base() && calling_thread) {
        const live_handle_t<wnd_t> active = calling_thread->active_window;
        uint32_t step = 0;
        for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, desktop->first_child);
             at && step < handle_table_t::slot_count; at = lookup_as<wnd_t>(*handles, at->next_sibling), ++step) {
            if (same_base(at, active))
                break;
            if (same_base(at, window)) {
                // set_active_window may replace the reference it is given, so it gets a copy.
                live_handle_t<wnd_t> target = window;
                set_active_window(target, 1);
                break;
            }
        }
    }
    return was_disabled;
}

uint32_t windows_process_t::SetActiveWindow(uint32_t hWnd)
{
    const uint32_t old = calling_thread ? calling_thread->active_window.handle() : 0;
    // 0 is returned both for a window that is active already and for an error; only the error
    // cases set the last error.
    if (hWnd == old)
        return 0;
    live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (hWnd && !window)
        return set_last_error(error_invalid_window_handle, 0);
    // Asking for another thread's window fails, but it still clears the calling thread's active
    // window.
    if (window && !same_base(window->thread, calling_thread)) {
        if (calling_thread)
            calling_thread->active_window.reset();
        return set_last_error(error_window_of_other_thread, 0);
    }
    // With a handle of 0 the window is empty here, and set_active_window picks one itself.
    set_active_window(window, 0);
    return old;
}

uint32_t windows_process_t::SetForegroundWindow(uint32_t hWnd)
{
    live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (hWnd && !window)
        return set_last_error(error_invalid_window_handle, 0);
    // Not while a menu is being tracked.
    if (menu_window)
        return 0;
    // Flag 1 lets the activation cross threads. The function returns 1 even if a hook stops the
    // change, since set_active_window reports nothing back.
    set_active_window(window, 1);
    return 1;
}

// The calling thread's state when it is the foreground thread, else none.
uint32_t windows_process_t::GetActiveWindow()
{
    // The second test is needed because two empty threads compare as equal, and the field would
    // then be read through an empty reference.
    return same_base(calling_thread, owner->current_thread) && calling_thread ? calling_thread->active_window.handle()
                                                                              : 0;
}

uint32_t windows_process_t::GetFocus()
{
    return same_base(calling_thread, owner->current_thread) && calling_thread ? calling_thread->focus_window.handle()
                                                                              : 0;
}

uint32_t windows_process_t::GetCapture()
{
    return same_base(calling_thread, owner->current_thread) && calling_thread
               ? calling_thread->capture_window.handle()
               : 0;
}

// Unlike the three queries above, this one does not depend on which thread asks.
uint32_t windows_process_t::GetForegroundWindow() { return owner->thread_active_window().handle(); }

} // namespace windows
