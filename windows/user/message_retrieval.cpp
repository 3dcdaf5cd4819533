// The message loop of a guest program. PeekMessage is where a thread does
// its lazy work, in a fixed order: its mailbox, its posted queue, its input,
// then a window to paint or else a due timer, and only then the take.

#include "board/keyboard.h"
#include "board/system.h"
#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/message_names.h"
#include "windows/user/window.h"

#include <algorithm>
#include <utility>

namespace windows {

namespace {

constexpr uint32_t pm_remove = 1;

// The left or right entry of Shift, Ctrl and Alt, by scan code with the
// extended flag as bit 7; 0 for none.
uint32_t side_key(uint32_t key, uint32_t scan)
{
    switch (key) {
    case 0x10:
        return scan == 0x2A ? 0xA0 : scan == 0x36 ? 0xA1 : 0;
    case 0x11:
        return scan == 0x1D ? 0xA2 : scan == 0x9D ? 0xA3 : 0;
    case 0x12:
        return scan == 0x38 ? 0xA4 : scan == 0xB8 ? 0xA5 : 0;
    }
    return 0;
}

// The messages of each mouse button and its virtual key.
struct mouse_button_t {
    uint32_t down, up, double_click, key;
};
constexpr mouse_button_t mouse_buttons[] = {{0x201, 0x202, 0x203, 0x01}, {0x204, 0x205, 0x206, 0x02},
                                            {0x207, 0x208, 0x209, 0x04}};

// The range of a filter pair: (0, 0) takes every message.
uint32_t range_end(uint32_t first, uint32_t last) { return first == 0 && last == 0 ? 0xFFFFFFFF : last; }

} // namespace

template <bool wide>
uint32_t windows_process_t::PeekMessageAW(uint32_t lpMsg, uint32_t hWnd, uint32_t wMsgFilterMin,
                                          uint32_t wMsgFilterMax, uint32_t wRemoveMsg)
{
    // A stop the user asked for takes effect here, never inside other code.
    if (uint32_t asked = 1; machine->state.compare_exchange_strong(asked, 2) && machine->exit_timer != timers_t::none)
        machine->timers.set_timer(machine->exit_timer, machine->host->now() + machine->ticks_per_second, 0);
    const uint32_t first = wMsgFilterMin;
    const uint32_t last = range_end(wMsgFilterMin, wMsgFilterMax);
    run_mailbox();
    const live_handle_t<thread_t> self = calling_thread;
    if (!self)
        return 0;
    while (!deferred_destroys.empty()) {
        const uint32_t window = deferred_destroys.front();
        deferred_destroys.pop_front();
        DestroyWindow(window);
    }

    message_t found;
    bool have = self->find_message(found, 0, hWnd, first, last, 0);
    uint32_t from_input = 0;
    if (!have && hWnd != 0xFFFFFFFF) {
        have = get_input_message(hWnd, first, last);
        from_input = have;
    }
    // A window of the thread that needs painting gets one WM_PAINT, which
    // the take below finds; that peek fires no timer. Only the window named
    // by the filter counts, none of its children.
    bool painting = false;
    if (!have && hWnd != 0xFFFFFFFE && hWnd != 0xFFFFFFFF && first <= wm_paint && wm_paint <= last) {
        for (const live_handle_t<wnd_t>& window : self->thread_windows) {
            const bool wanted = hWnd == 0 || window.handle() == hWnd;
            if (!wanted || window->update_rgn.empty() || !IsWindowVisible(window.handle()))
                continue;
            post_to_thread(self.handle(), 0, window.handle(), wm_paint, 0, 0, 0);
            painting = true;
            break;
        }
    }
    if (!have && !painting && first <= wm_timer && wm_timer <= last) {
        // One timer per peek; periods missed without a peek are not made up.
        const uint32_t now = uint32_t(owner->elapsed_ms());
        for (thread_timer_t& timer : self->timers) {
            if (hWnd != 0 && (timer.hwnd & 0xFFFF) != (hWnd & 0xFFFF))
                continue;
            if (now < timer.due)
                continue;
            post_to_thread(self.handle(), 0, timer.hwnd, wm_timer, timer.id, timer.callback, timer.due);
            timer.due = saturating_add32(now, timer.elapse);
            break;
        }
    }

    // The record is written before it leaves its queue, so a MSG the guest
    // cannot write raises its fault and loses nothing.
    message_t taken;
    if (!self->find_message(taken, from_input, hWnd, first, last, 0)) {
        on_poll();
        return 0;
    }
    if (log_api->level >= 2)
        log(log_api, "   Msg: %Xh, %s, %Xh, %Xh\n", taken.hwnd, message_name(taken.message), taken.wparam,
            taken.lparam);
    write_guest(lpMsg, &taken, sizeof taken);
    if (wRemoveMsg & pm_remove) {
        self->find_message(taken, from_input, hWnd, first, last, 1);
        update_key_state(taken);
    }
    return 1;
}

template <bool wide>
uint32_t windows_process_t::GetMessageAW(uint32_t lpMsg, uint32_t hWnd, uint32_t wMsgFilterMin,
                                         uint32_t wMsgFilterMax)
{
    message_loop_seen = 1;
    while (!PeekMessageAW<wide>(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, pm_remove)) {
        // Waits end at once while the process goes; so does the loop.
        if (stopping || !calling_thread)
            return 0;
        const uint32_t timeout = message_wait_timeout(hWnd, wMsgFilterMin, range_end(wMsgFilterMin, wMsgFilterMax));
        WaitForSingleObject(calling_thread->queue_event.handle(), timeout);
    }
    uint32_t message = 0;
    read_guest(lpMsg + 4, &message, 4);
    return message != wm_quit;
}

// Due times are compared, never subtracted blindly: a timer that came due
// between the peek and the wait would wrap to a wait of 49 days.
uint32_t windows_process_t::message_wait_timeout(uint32_t hwnd, uint32_t first, uint32_t last) const
{
    if (!calling_thread || first > wm_timer || last < wm_timer)
        return 0xFFFFFFFF;
    bool any = false;
    uint32_t earliest = 0xFFFFFFFF;
    for (const thread_timer_t& timer : calling_thread->timers) {
        if (hwnd != 0 && (timer.hwnd & 0xFFFF) != (hwnd & 0xFFFF))
            continue;
        any = true;
        earliest = std::min(earliest, timer.due);
    }
    if (!any)
        return 0xFFFFFFFF;
    const uint32_t now = uint32_t(owner->elapsed_ms());
    return earliest <= now ? 0 : earliest - now;
}

void windows_process_t::update_async_key_state(std::array<uint8_t, 256>& table, uint32_t key, uint32_t scan, bool down)
{
    for (const uint32_t entry : {key & 0xFF, side_key(key, scan & 0xFF)}) {
        if (entry == 0)
            continue;
        uint8_t& state = table[entry];
        if (down && !(state & 0x80))
            state ^= 1;
        state = down ? state | 0x80 : state & 0x7F;
    }
}

void windows_process_t::update_key_state(const message_t& message)
{
    const uint32_t m = message.message;
    for (const mouse_button_t& button : mouse_buttons)
        if (m == button.down || m == button.double_click || m == button.up) {
            update_async_key_state(key_state, button.key, 0, m != button.up);
            return;
        }
    if (m == 0x100 || m == 0x101 || m == 0x104 || m == 0x105) {
        const uint32_t scan = ((message.lparam >> 16) & 0xFF) | ((message.lparam >> 17) & 0x80);
        update_async_key_state(key_state, message.wparam, scan, m == 0x100 || m == 0x104);
    }
}

void windows_process_t::post_mouse_message(const live_handle_t<thread_t>& thread, uint32_t hwnd, uint32_t msg)
{
    for (const mouse_button_t& button : mouse_buttons)
        if (msg == button.down || msg == button.double_click || msg == button.up)
            update_async_key_state(async_key_state, button.key, 0, msg != button.up);
    uint32_t wparam = 0x80000000 | (owner->mouse_buttons & 3);
    // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, MK_SHIFT and MK_CONTROL.
    constexpr std::pair<uint32_t, uint32_t> modifiers[] = {{0x01, 0x01}, {0x02, 0x02}, {0x04, 0x10}, {0x10, 0x04},
                                                           {0x11, 0x08}};
    for (const auto& [key, flag] : modifiers)
        if (async_key_state[key] & 0x80)
            wparam |= flag;
    const uint32_t point = (uint32_t(owner->cursor_pos[1]) << 16) | (uint32_t(owner->cursor_pos[0]) & 0xFFFF);
    post_to_thread(thread.handle(), 1, hwnd, msg, wparam, point, 0);
    if (thread) {
        thread->boost = 2;
        owner->update_thread_priority(thread, false);
    }
}

// A key-up makes a dead character, as it always has here.
uint32_t windows_process_t::TranslateMessage(uint32_t lpMsg)
{
    message_t message;
    read_guest(lpMsg, &message, sizeof message);
    const uint32_t m = message.message;
    if (m != 0x100 && m != 0x101 && m != 0x104 && m != 0x105)
        return 0;
    const uint32_t scan = ((message.lparam >> 17) & 0x80) | ((message.lparam >> 16) & 0x7F);
    const uint8_t column = (key_state[0x11] & 0x80) ? 3 : (key_state[0x10] & 0x80) ? 1 : 0;
    const uint32_t character = scancode_to_bios_key(uint8_t(scan), column) & 0xFF;
    if (character >= 1 && character <= 127)
        PostMessageAW<false>(message.hwnd, m + 2, character, message.lparam);
    return 1;
}

template <bool wide>
uint32_t windows_process_t::DispatchMessageAW(uint32_t lpMsg)
{
    message_t message;
    read_guest(lpMsg, &message, sizeof message);
    if (message.message == wm_timer && message.lparam) {
        // The callback gets the time of the dispatch.
        const uint32_t now = uint32_t(owner->elapsed_ms());
        if (is_far_procedure(message.lparam)) {
            const uint16_t words[5] = {uint16_t(message.hwnd), uint16_t(wm_timer), uint16_t(message.wparam),
                                       uint16_t(now >> 16), uint16_t(now)};
            call_guest16(message.lparam, words, 5);
        } else {
            const uint32_t arguments[4] = {message.hwnd, wm_timer, message.wparam, now};
            call_guest32(message.lparam, arguments, 4);
        }
        return 0;
    }
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, message.hwnd);
    if (!window || window->wndproc() == 0)
        return 0;
    const uint32_t procedure = window->wndproc();
    if (is_far_procedure(procedure)) {
        const uint16_t words[5] = {uint16_t(message.hwnd), uint16_t(message.message), uint16_t(message.wparam),
                                   uint16_t(message.lparam >> 16), uint16_t(message.lparam)};
        return call_guest16(procedure, words, 5);
    }
    const uint32_t arguments[4] = {message.hwnd, message.message, message.wparam, message.lparam};
    return call_guest32(procedure, arguments, 4);
}

// Any MB_ICON bits (FFFFFFFFh too) chime the chord, else the ding.
uint32_t windows_process_t::MessageBeep(uint32_t uType)
{
    const uint32_t sound = (uType & 0xF0) && chord_sound ? chord_sound : ding_sound;
    if (sound != 0)
        PlaySoundAW<false>(sound, 0, 4);
    return 1;
}

#define VELMOX_RETRIEVAL_FORMS(W)                                                                                 \
    template uint32_t windows_process_t::PeekMessageAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);      \
    template uint32_t windows_process_t::GetMessageAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);                 \
    template uint32_t windows_process_t::DispatchMessageAW<W>(uint32_t);
VELMOX_RETRIEVAL_FORMS(false)
VELMOX_RETRIEVAL_FORMS(true)
#undef VELMOX_RETRIEVAL_FORMS

} // namespace windows
