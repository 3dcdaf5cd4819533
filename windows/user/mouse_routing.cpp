// The mouse routing of the input queue: a raw mouse record (wParam bit 31)
// gets its target by hit test or capture, double clicks, activation and
// the cursor message at the first retrieval that reaches it, and is
// rewritten in place as a client or non-client message.

#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include <algorithm>

namespace windows {

namespace {

// Turns the raw mouse records of a thread's input queue into messages the guest can take.
// get_input_message looks up the next record without removing it, makes a move record when one is
// due, and hands raw records to route_mouse_record, which questions the window procedures and
// rewrites the queue entry. Those procedures may change the queue, the capture or the windows, so
// the entry is found again by value instead of through a kept iterator.
constexpr uint32_t ht_transparent = 0xFFFFFFFF;
constexpr uint32_t ht_client = 1;
constexpr uint32_t ma_activate = 1;
constexpr uint32_t ma_activateandeat = 2;
constexpr uint32_t ma_noactivateandeat = 4;
constexpr uint32_t raw_mouse = 0x80000000;
constexpr uint32_t double_click_ms = 500;

bool is_button_down(uint32_t m) { return m == 0x201 || m == 0x204 || m == 0x207 || m == 0x20B; }

} // namespace

// True says that a record was there, not what it became: routing may change its message and
// window, so PeekMessageAW searches again with the same filter. calling_thread has to be set,
// which that caller checks first.
bool windows_process_t::get_input_message(uint32_t hwnd, uint32_t first, uint32_t last)
{
    const live_handle_t<thread_t> self = calling_thread;
    // Each pass either returns or removes a record, so the queue bounds
    // the passes.
    for (;;) {
        message_t found;
        bool have = self->find_message(found, 1, hwnd, first, last, 0);
        if (!have && first <= wm_mousemove && wm_mousemove <= last && self->mouse_move_due) {
            live_handle_t<wnd_t> under = owner->thread_capture_window();
            if (!under)
                under = owner->window_from_point(owner->cursor_pos[0], owner->cursor_pos[1], {});
            // The due flag is cleared just before the move is posted. If the window is disabled,
            // filtered out or owned by another thread, the flag stays set and a later call can
            // still make the move.
            if (under && !(under->style() & ws_disabled) && (hwnd == 0 || hwnd == under.handle()) &&
                under->thread.base() == self.base()) {
                self->mouse_move_due = 0;
                post_mouse_message(self, under.handle(), wm_mousemove);
                have = self->find_message(found, 1, hwnd, first, last, 0);
            }
        }
        if (!have)
            return false;
        const uint32_t m = found.message;
        if (is_button_down(m) || (m >= 0x100 && m <= 0x109))
            owner->last_input_from_mouse = m >= 0x200 ? 1 : 0;
        // A record that an earlier peek left in place is already routed: its raw bit is gone or
        // its message lies below 0x200, so hit test and activation do not run twice for it.
        if (m < 0x200 || m > 0x20E || !(found.wparam & raw_mouse))
            return true;
        if (route_mouse_record(found))
            return true;
        const auto dropped = std::find(self->input_queue.begin(), self->input_queue.end(), found);
        if (dropped != self->input_queue.end())
            self->input_queue.erase(dropped);
    }
}

// False when the record is to be dropped (a click on a disabled window,
// an activation that eats it); otherwise its place in the queue holds the
// routed form.
bool windows_process_t::route_mouse_record(const message_t& original)
{
    const message_t& record = original;
    // The casts keep the sign of screen coordinates: lparam 0xFFFB000A is x 10, y -5.
    const int32_t sx = int16_t(record.lparam & 0xFFFF), sy = int16_t(record.lparam >> 16);
    live_handle_t<wnd_t> target;
    uint32_t hit = ht_client;
    uint32_t answered = record.hwnd;
    if (const live_handle_t<wnd_t> capture = owner->thread_capture_window()) {
        target = capture;
    } else {
        target = lookup_as<wnd_t>(*handles, record.hwnd);
        hit = target ? send_message<false>(target.handle(), wm_nchittest, 0, record.lparam) : 0;
        // The step limit ends the search if transparent windows keep leading to each other. A
        // window without a parent that answers transparent leaves no target.
        for (uint32_t step = 0; hit == ht_transparent && target && step < handle_table_t::slot_count; ++step) {
            if (!target->parent()) {
                target.reset();
                break;
            }
            target = owner->window_from_point(sx, sy, target);
            if (!target)
                break;
            answered = target.handle();
            hit = send_message<false>(target.handle(), wm_nchittest, 0, record.lparam);
        }
        if (hit == ht_transparent)
            target.reset();
    }
    const uint32_t target_low = target.handle() & 0xFFFF;
    // When the mouse reaches another window, the old one loses its hot part and repaints its
    // frame, unless a menu is open; hover_window changes either way.
    if (target_low != (hover_window & 0xFFFF)) {
        if (const live_handle_t<wnd_t> hover = lookup_as<wnd_t>(*handles, hover_window);
            hover && hover->hot_button != -1 && !menu_window) {
            hover->hot_button = -1;
            send_message<false>(hover.handle(), wm_ncpaint, 1, 0);
        }
        hover_window = target.handle();
    }
    uint32_t message = record.message;
    if (target && is_button_down(message)) {
        notify_parents(target, message, record.lparam);
        wnd_t& t = *target.object();
        // The unsigned subtraction survives a wrap of the clock; 499 ms apart can be a double
        // click, 500 cannot. The changed message is what gets stored, so three quick presses of
        // 0x201 give 0x201, 0x203, 0x201: the third is compared with 0x203.
        if ((t.class_style & 8) && record.time - t.click_time < double_click_ms && t.click_message == message &&
            t.click_hit == hit && std::abs(sx - t.click_point[0]) < 3 && std::abs(sy - t.click_point[1]) < 3)
            message += 2;
        t.click_time = record.time;
        t.click_message = message;
        t.click_hit = hit;
        t.click_point[0] = sx;
        t.click_point[1] = sy;
        if (!IsWindowEnabled(target.handle())) {
            MessageBeep(0);
            return false;
        }
        const live_handle_t<wnd_t> top = target->top_level_window();
        const uint32_t answer =
            send_message<false>(target.handle(), wm_mouseactivate, top.handle(), message << 16 | (hit & 0xFFFF));
        // Answer 1 activates, 2 activates and drops the click, 4 just drops it; other answers let
        // the click through without activation.
        if (answer == ma_activate || answer == ma_activateandeat) {
            live_handle_t<wnd_t> activated = top;
            if (activated)
                set_active_window(activated, 1);
        }
        if (answer == ma_activateandeat || answer == ma_noactivateandeat)
            return false;
    }
    // The capture is asked for again because the procedures called above may have taken or
    // released it. An open menu and its descendants get no cursor message here.
    if (!owner->thread_capture_window() && target &&
        (!menu_window || (target.base() != menu_window.base() && !target->is_descendant_of(menu_window.handle()))) &&
        !(target->style() & ws_disabled))
        send_message<false>(target.handle(), wm_setcursor, target.handle(), message << 16 | (hit & 0xFFFF));
    // The procedures above may have taken records out of the queue; the
    // record is found again by its old contents.
    const live_handle_t<thread_t> self = calling_thread;
    const auto place = std::find(self->input_queue.begin(), self->input_queue.end(), original);
    if (place == self->input_queue.end())
        return true;
    message_t& routed = *place;
    if (!owner->thread_capture_window())
        routed.hwnd = answered;
    if (hit == ht_client && target) {
        const wintypes::point_t o = target->client_origin();
        routed.message = message;
        routed.wparam = original.wparam & ~raw_mouse;
        // Screen point (100, 50) with the client origin at (80, 60) gives x 20, y -10, packed as
        // 0xFFF60014.
        routed.lparam = uint32_t(sy - o.y) << 16 | (uint32_t(sx - o.x) & 0xFFFF);
    } else {
        // Non-client messages lie 0x160 lower, so 0x201 becomes 0xA1; lparam keeps the screen
        // point. Records without a target end here too.
        routed.message = message - 0x160;
        routed.wparam = hit;
    }
    return true;
}

} // namespace windows
