#pragma once

#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace windows {

// The state object of a window's control: made afresh on WM_NCCREATE (a
// second one starts the control over), else the one the window holds;
// null when it holds none of that class.
template <class T>
T* control_state(wnd_t& window, uint32_t msg)
{
    if (msg == 0x81)
        window.extra = std::make_unique<T>();
    return dynamic_cast<T*>(window.extra.get());
}

// WM_SETFOCUS, WM_KILLFOCUS and WM_ENABLE kept in a control's flags: bit 2
// while it has the focus, bit 0 while it is disabled.
inline void keep_focus_and_enable(uint32_t& flags, uint32_t msg, uint32_t wparam)
{
    if (msg == 0x0A)
        flags = (flags & ~1u) | (wparam == 0 ? 1u : 0u);
    else
        flags = (flags & ~4u) | (msg == 0x07 ? 4u : 0u);
}

// A control message the control names but does not build, and the text
// its stop reports: a printf format given wParam and lParam.
struct named_stop_t {
    uint32_t msg;
    const char* text;
};

// Ends the machine with the stop's text when the message is among `stops`.
void stop_if_named(windows_process_t& process, std::span<const named_stop_t> stops, uint32_t msg, uint32_t wparam,
                   uint32_t lparam);

// What a control procedure works on for one call: its window, held for the
// whole call, and the control's state. Without a state (no window, or none
// of the control's in it) the procedure answers with the default procedure.
template <class T>
struct control_call_t {
    live_handle_t<wnd_t> window;
    T* state = nullptr;
    explicit operator bool() const { return state != nullptr; }
};

// The prologue of every control procedure: the window the handle names and
// the state `find_state` finds in it; then a message among `stops` ends the
// machine.
template <class T, class FindState>
control_call_t<T> open_control(windows_process_t& process, uint32_t hwnd, uint32_t msg, uint32_t wparam,
                               uint32_t lparam, std::span<const named_stop_t> stops, FindState find_state)
{
    control_call_t<T> call{lookup_as<wnd_t>(*process.handles, hwnd)};
    call.state = call.window ? find_state(*call.window.object()) : nullptr;
    if (call.state)
        stop_if_named(process, stops, msg, wparam, lparam);
    return call;
}

// The same with the state object of class T the window holds (made afresh
// on WM_NCCREATE).
template <class T>
control_call_t<T> open_control(windows_process_t& process, uint32_t hwnd, uint32_t msg, uint32_t wparam,
                               uint32_t lparam, std::span<const named_stop_t> stops = {})
{
    return open_control<T>(process, hwnd, msg, wparam, lparam, stops,
                           [msg](wnd_t& window) { return control_state<T>(window, msg); });
}

} // namespace windows
