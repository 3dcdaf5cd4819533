// The per-window data bodies: the longs with the style-change protocol,
// the window text, the owner thread, and the enabled and visible tests up
// the parent chain.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

#include <algorithm>

namespace windows {

namespace {

// WM_GETTEXT asks for 510 characters and keeps at most 509.
constexpr uint32_t text_request = 510;
constexpr uint32_t longest_text = 509;

// 1 when the window and every parent up to the desktop have `bit` as
// `wanted` says, 0 when one does not, -1 when the chain meets a handle that
// is no window.
int32_t up_to_desktop(const handle_table_t& table, uint32_t hwnd, uint32_t bit, uint32_t wanted)
{
    live_handle_t<wnd_t> window = lookup_as<wnd_t>(table, hwnd);
    for (uint32_t step = 0; step < most_tree_steps; ++step) {
        if (!window)
            return -1;
        if ((window->style() & bit) != wanted)
            return 0;
        const uint32_t up = window->parent_handle();
        if (up == 0)
            return 1;
        window = lookup_as<wnd_t>(table, up);
    }
    return 0;
}

} // namespace

template <bool wide>
uint32_t windows_process_t::GetWindowLongAW(uint32_t hWnd, uint32_t nIndex)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    return window->get_long(int32_t(nIndex));
}

// A style change is offered to the window first (WM_STYLECHANGING may
// alter or veto it) and reported after; other indexes only store, and a new
// procedure takes effect with the next message sent.
template <bool wide>
uint32_t windows_process_t::SetWindowLongAW(uint32_t hWnd, uint32_t nIndex, uint32_t dwNewLong)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return 0;
    const int32_t index = int32_t(nIndex);
    const uint32_t old = window->get_long(index);
    if (dwNewLong == old)
        return old;
    const bool style_index = index == gwl_style || index == gwl_exstyle;
    uint32_t value = dwNewLong;
    if (style_index) {
        uint32_t change[2] = {old, dwNewLong};
        {
            guest_stack_buffer_t block(*cpu, sizeof change, change, sizeof change, true);
            send_message<wide>(hWnd, wm_stylechanging, nIndex, block.address());
        }
        if (change[1] == old)
            return old;
        value = index == gwl_style ? normalize_style(change[1]) : change[1];
    }
    if (uint32_t* entry = window->long_entry(index))
        *entry = value;
    if (style_index) {
        window->invalidate_visible_regions(index == gwl_style && ((old ^ value) & ws_visible));
        uint32_t change[2] = {old, value};
        guest_stack_buffer_t block(*cpu, sizeof change, change, sizeof change, false);
        send_message<wide>(hWnd, wm_stylechanged, nIndex, block.address());
    }
    return old;
}

template <bool wide>
zul::string_t<char16_t> windows_process_t::get_window_text(const live_handle_t<wnd_t>& window)
{
    const live_handle_t<thread_t>& owner_thread = window->thread;
    if (owner_thread && owner_thread->process && owner_thread->process->process.get() == this) {
        guest_stack_buffer_t block(*cpu, (text_request + 2) * (wide ? 2 : 1), nullptr, 0, false);
        const uint32_t count = send_message<wide>(window.handle(), wm_gettext, text_request, block.address());
        return get_ustring<wide>(block.address(), int32_t(std::min(count, longest_text)));
    }
    if ((window->style() & ws_caption) == ws_caption)
        return window->text();
    return {};
}

template <bool wide>
uint32_t windows_process_t::GetWindowTextAW(uint32_t hWnd, uint32_t lpString, uint32_t nMaxCount)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    return put_ustring<wide>(lpString, nMaxCount, get_window_text<wide>(window));
}

template <bool wide>
uint32_t windows_process_t::GetWindowTextLengthAW(uint32_t hWnd)
{
    if (!lookup_as<wnd_t>(*handles, hWnd))
        return set_last_error(error_invalid_window_handle, 0);
    return send_message<wide>(hWnd, wm_gettextlength, 0, 0);
}

// The procedure reads the string itself; its answer does not matter, but a
// text the window texts had no room for fails the call: the refusal of
// this send's own text, not one of another send served while it waits.
template <bool wide>
uint32_t windows_process_t::SetWindowTextAW(uint32_t hWnd, uint32_t lpString)
{
    if (!lookup_as<wnd_t>(*handles, hWnd))
        return set_last_error(error_invalid_window_handle, 0);
    uint8_t refused = 0;
    send_message<wide>(hWnd, wm_settext, 0, lpString, 0xFFFFFFFF, 0, &refused);
    return refused ? set_last_error(error_not_enough_memory, 0) : 1;
}

// A refusal marks the WM_SETTEXT the thread is delivering to the window,
// for the send that carried it.
template <bool wide>
bool windows_process_t::store_window_text(const live_handle_t<wnd_t>& window, uint32_t address)
{
    zul::string_t<char16_t> text;
    if (get_ustring_within<wide>(address, window->text_room(), text) && window->set_text(std::move(text)))
        return true;
    if (calling_thread && !calling_thread->text_deliveries.empty() &&
        calling_thread->text_deliveries.back().window == window.base())
        calling_thread->text_deliveries.back().refused = 1;
    set_last_error(error_not_enough_memory, 0);
    return false;
}

uint32_t windows_process_t::GetWindowThreadProcessId(uint32_t hWnd, uint32_t lpdwProcessId)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    const live_handle_t<thread_t>& owner_thread = window->thread;
    if (!owner_thread)
        return 0;
    if (lpdwProcessId) {
        const uint32_t id = owner_thread->process ? owner_thread->process->id : 0;
        write_guest(lpdwProcessId, &id, 4);
    }
    return owner_thread->thread_id;
}

// A window is enabled only when no window up to and including the desktop
// has WS_DISABLED, and visible only when every one has WS_VISIBLE. A chain
// that never reaches the desktop answers 0.
uint32_t windows_process_t::IsWindowEnabled(uint32_t hWnd)
{
    const int32_t answer = up_to_desktop(*handles, hWnd, ws_disabled, 0);
    return answer < 0 ? set_last_error(error_invalid_window_handle, 0) : uint32_t(answer);
}

uint32_t windows_process_t::IsWindowVisible(uint32_t hWnd)
{
    const int32_t answer = up_to_desktop(*handles, hWnd, ws_visible, ws_visible);
    return answer < 0 ? set_last_error(error_invalid_window_handle, 0) : uint32_t(answer);
}

#define VELMOX_WINDOW_DATA_FORMS(W)                                                                               \
    template uint32_t windows_process_t::GetWindowLongAW<W>(uint32_t, uint32_t);                                  \
    template uint32_t windows_process_t::SetWindowLongAW<W>(uint32_t, uint32_t, uint32_t);                        \
    template zul::string_t<char16_t> windows_process_t::get_window_text<W>(const live_handle_t<wnd_t>&);          \
    template uint32_t windows_process_t::GetWindowTextAW<W>(uint32_t, uint32_t, uint32_t);                        \
    template uint32_t windows_process_t::GetWindowTextLengthAW<W>(uint32_t);                                      \
    template uint32_t windows_process_t::SetWindowTextAW<W>(uint32_t, uint32_t);                                  \
    template bool windows_process_t::store_window_text<W>(const live_handle_t<wnd_t>&, uint32_t);
VELMOX_WINDOW_DATA_FORMS(false)
VELMOX_WINDOW_DATA_FORMS(true)
#undef VELMOX_WINDOW_DATA_FORMS

} // namespace windows
