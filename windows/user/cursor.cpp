// The mouse and cursor calls: the emulated cursor lives in the environment
// in screen pixels of the display mode; the host pointer follows only when
// a program sets an absolute position.

#include "host_port/os_interface.h"
#include "board/system.h"
#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"
#include "windows/user/window.h"

#include <algorithm>
#include <cmath>

namespace windows {

namespace {

// Mouse state flows through set_mouse_state, which picks a target window, flags a move, stores
// position and buttons, and posts button messages; mouse_event takes the same path. SetCursorPos
// writes the shared position directly, so it flags no move and posts nothing. The owner holds the
// position for all processes, while each process keeps its own copy, clip rectangle and show
// count.
constexpr uint32_t mouseeventf_move = 0x1;
constexpr uint32_t mouseeventf_absolute = 0x8000;

// The messages of the left, right and middle buttons, down and up.
constexpr uint32_t button_messages[3][2] = {{0x201, 0x202}, {0x204, 0x205}, {0x207, 0x208}};

} // namespace

// Nothing is stored when no window with a live process is found, so a button change made then
// still counts as a change at the next call.
void windows_t::set_mouse_state(int32_t x, int32_t y, uint8_t buttons)
{
    // The last pixel is one below the size: a width of 640 allows 0 to 639. Both sizes must be at
    // least 1 for the clamp to have a valid range.
    x = std::clamp(x, 0, int32_t(display_mode.width) - 1);
    y = std::clamp(y, 0, int32_t(display_mode.height) - 1);
    // A capturing window gets the input even when the cursor is outside it; the window under the
    // point is searched for only without one.
    live_handle_t<wnd_t> target = thread_capture_window();
    if (!target)
        target = window_from_point(x, y, {});
    if (!target || !target->thread || !target->thread->process || !target->thread->process->process)
        return;
    const live_handle_t<thread_t> thread = target->thread;
    windows_process_t& process = *thread->process->process;
    // A move is not posted but flagged, and the event wakes the thread's queue. Several moves
    // before the thread looks leave a single flag.
    if (x != cursor_pos[0] || y != cursor_pos[1]) {
        thread->mouse_move_due = 1;
        process.SetEvent(thread->queue_event.handle());
        if (process.cursor_show_count >= 0)
            mark_screen_changed();
    }
    // post_mouse_message is given no coordinates, so the new position is stored before it is
    // called.
    cursor_pos[0] = x;
    cursor_pos[1] = y;
    // Only three buttons have messages. Going from 4 to 5 gives a change of 1, so 201h alone is
    // posted; bit 3 is stored without a message.
    const uint8_t changed = uint8_t((buttons ^ mouse_buttons) & 7);
    mouse_buttons = buttons;
    for (uint32_t button = 0; button < 3; ++button)
        if (changed & (1u << button))
            process.post_mouse_message(thread, target.handle(), button_messages[button][(buttons >> button) & 1 ? 0 : 1]);
}

uint32_t windows_process_t::mouse_event(uint32_t dwFlags, uint32_t dx, uint32_t dy, uint32_t, uint32_t)
{
    int32_t x = owner->cursor_pos[0], y = owner->cursor_pos[1];
    if ((dwFlags & mouseeventf_absolute) && (dwFlags & mouseeventf_move)) {
        // Absolute coordinates run from 0 to 65535 over the whole screen. At 65535 and a width of
        // 640 the rounding gives 640, which set_mouse_state brings back to 639.
        const float fx = float(dx) / 65535.0f, fy = float(dy) / 65535.0f;
        machine->host->mouse_set_position(fx, fy);
        x = int32_t(std::floor(float(owner->display_mode.width) * fx + 0.5f));
        y = int32_t(std::floor(float(owner->display_mode.height) * fy + 0.5f));
    }
    uint8_t buttons = owner->mouse_buttons;
    // DOWN then UP flag of left, right, middle and X; an UP wins.
    for (uint32_t button = 0; button < 4; ++button) {
        const uint32_t down = 2u << (2 * button), up = 4u << (2 * button);
        if (dwFlags & up)
            buttons &= uint8_t(~(1u << button));
        else if (dwFlags & down)
            buttons |= uint8_t(1u << button);
    }
    owner->set_mouse_state(x, y, buttons);
    return 0;
}

uint32_t windows_process_t::GetCursorPos(uint32_t lpPoint)
{
    // The process's copy is refreshed here, and SetCursorPos compares its request with that copy.
    cursor_pos[0] = owner->cursor_pos[0];
    cursor_pos[1] = owner->cursor_pos[1];
    write_guest(lpPoint, cursor_pos, sizeof cursor_pos);
    return 1;
}

bool windows_process_t::is_current_process() const
{
    return owner->running_process && owner->running_process->process.get() == this;
}

// (638, 478) is what programs set to keep the cursor out of the way; the
// clamp is unsigned, so a negative coordinate lands on the far edge.
uint32_t windows_process_t::SetCursorPos(uint32_t X, uint32_t Y)
{
    if (!is_current_process())
        return 0;
    if ((X == 638 && Y == 478) || (int32_t(X) == cursor_pos[0] && int32_t(Y) == cursor_pos[1]))
        return 1;
    const uint32_t w = owner->display_mode.width, h = owner->display_mode.height;
    const uint32_t x = std::min(X, w), y = std::min(Y, h);
    owner->cursor_pos[0] = int32_t(x);
    owner->cursor_pos[1] = int32_t(y);
    const float fx = float(x) / float(w), fy = float(y) / float(h);
    os_interface_t* const host = machine->host;
    // The job captures the host pointer and both fractions by value, so it reads no process or
    // cursor state when it runs.
    async_run("SetCursorPos", [host, fx, fy] {
        host->mouse_set_position(fx, fy);
        return 0u;
    });
    return 1;
}

uint32_t windows_process_t::ClipCursor(uint32_t lpRect)
{
    if (lpRect) {
        read_guest(lpRect, cursor_clip, sizeof cursor_clip);
        return 1;
    }
    cursor_clip[0] = cursor_clip[1] = 0;
    cursor_clip[2] = int32_t(owner->display_mode.width);
    cursor_clip[3] = int32_t(owner->display_mode.height);
    return 1;
}

uint32_t windows_process_t::ShowCursor(uint32_t bShow)
{
    const int64_t before = cursor_show_count;
    cursor_show_count += bShow ? 1 : -1;
    // The screen changes only when the count crosses between 0 and -1; going from -1 to -2 leaves
    // the cursor hidden and marks nothing.
    if ((before < 0) != (cursor_show_count < 0) && handles->desktop_bitmap)
        handles->desktop_bitmap->changed = 1;
    return uint32_t(cursor_show_count);
}

uint32_t windows_process_t::GetCursor() { return cursor; }

uint32_t windows_process_t::SetCapture(uint32_t hWnd)
{
    const live_handle_t<wnd_t> old = calling_thread ? calling_thread->capture_window : live_handle_t<wnd_t>();
    // Only the low 16 bits are compared, so the upper half of a handle does not matter. Capturing
    // again sends no message.
    if (old && (old.handle() & 0xFFFF) == (hWnd & 0xFFFF))
        return hWnd;
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    // A zero handle passes both checks and clears the capture.
    if (hWnd && !window)
        return set_last_error(error_invalid_window_handle, 0);
    if (window && window->thread.base() != owner->current_thread.base())
        return set_last_error(error_window_of_other_thread, 0);
    if (calling_thread)
        calling_thread->capture_window = window;
    // The new capture is in place before the old window hears of it, so its procedure already sees
    // the change.
    if (old)
        send_message<false>(old.handle(), wm_capturechanged, 0, hWnd);
    return old.handle();
}

uint32_t windows_process_t::HideCaret(uint32_t hWnd)
{
    if (!lookup_as<wnd_t>(*handles, hWnd))
        return set_last_error(error_invalid_window_handle, 0);
    --caret_hide_count;
    return 1;
}

} // namespace windows
