// Host input into the emulated programs, once per emulated retrace: the
// host pointer moves the cursor and presses buttons through the window
// under it, and each queued key becomes a key message to the window with
// the focus.
// The active window's DirectInput devices hear the same input: the key
// array and the keyboard's records, the mouse's buttons and, while it is
// acquired exclusive and relative, relative motion with the cursor held.

#include "host_port/os_interface.h"
#include "board/keyboard.h"
#include "board/system.h"
#include "windows/core/messages.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/screen/input_mapping.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint16_t key_down_bit = 0x100;
constexpr uint32_t map_scan_to_sided_key = 3;
constexpr uint8_t alt_bits = 0x30;
constexpr uint32_t input_queue = 1;
constexpr int32_t key_boost = 2;

windows_process_t* process_of(const wnd_t& window)
{
    return window.thread && window.thread->process ? window.thread->process->process.get() : nullptr;
}

} // namespace

void windows_t::poll_mouse()
{
    input_state_t state;
    windows_process_t* const process =
        current_thread && current_thread->process ? current_thread->process->process.get() : nullptr;
    // A DirectInput mouse that reads motion relatively holds the cursor
    // still; only its buttons make messages then.
    bool relative = false;
    if (process)
        relative = process->di_poll_mouse(state);
    else
        system->host->mouse_read(&state, false);
    const wintypes::point_t at =
        relative ? wintypes::point_t{cursor_pos[0], cursor_pos[1]} : frame_point(composition_rect, state.axes[0], state.axes[1]);
    const uint8_t buttons = uint8_t(state.buttons);
    if (at.x != cursor_pos[0] || at.y != cursor_pos[1] || buttons != mouse_buttons)
        set_mouse_state(at.x, at.y, buttons);
}

void windows_t::deliver_key(uint16_t event)
{
    const uint8_t scan = uint8_t(event);
    // The delay marker paces scripted keys for the keyboard controller of
    // a DOS machine; to a Windows program it is no key.
    if (scan == keyboard_t::delay_marker)
        return;
    if (event & key_down_bit) {
        windows_process_t* const process =
            current_thread && current_thread->process ? current_thread->process->process.get() : nullptr;
        if (!process)
            return;
        const live_handle_t<wnd_t> target = current_thread->focus_window;
        key_window[scan] = target.handle();
        process->key_event(target, scan, true);
        return;
    }
    // The release goes where the press went, even after the focus moved.
    live_handle_t<wnd_t> target = lookup_as<wnd_t>(*handle_table, key_window[scan]);
    if (!target)
        target = thread_focus_window();
    if (!target)
        target = thread_active_window();
    if (windows_process_t* const process = target ? process_of(*target.object()) : nullptr)
        process->key_event(target, scan, false);
}

void windows_process_t::key_event(const live_handle_t<wnd_t>& window, uint8_t scan, bool down)
{
    const uint32_t key = MapVirtualKeyAW<false>(scan, map_scan_to_sided_key);
    uint32_t message_key = key;
    bool alt = (modifier_keys & alt_bits) != 0;
    if (key >= vk_lshift && key <= vk_rmenu) {
        const uint8_t bit = uint8_t(1u << (key - vk_lshift));
        modifier_keys = uint8_t(down ? modifier_keys | bit : modifier_keys & ~bit);
        message_key = vk_shift + (key - vk_lshift) / 2;
        // Alt itself always gives the system messages.
        alt = alt || key >= vk_lmenu;
    }
    uint16_t& presses = key_repeat_counts[key];
    presses = down ? uint16_t(presses + 1) : 0;
    const bool was_down = (async_key_state[key] & 0x80) != 0;
    const uint32_t lparam = key_lparam(down ? presses : 1, scan, (modifier_keys & alt_bits) != 0, was_down, !down);
    if (window && window->thread && (!down || IsWindowEnabled(window.handle()))) {
        const uint32_t message = alt ? (down ? wm_syskeydown : wm_syskeyup) : (down ? wm_keydown : wm_keyup);
        const live_handle_t<thread_t> thread = window->thread;
        post_to_thread(thread.handle(), input_queue, window.handle(), message, message_key, lparam, 0);
        thread->boost = key_boost;
        owner->update_thread_priority(thread, false);
    }
    update_async_key_state(async_key_state, message_key, scan, down);
    di_key_event(scan, down);
}

} // namespace windows
