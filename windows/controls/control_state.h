#pragma once

#include "windows/user/window.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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
// its stop reports.
struct named_stop_t {
    uint32_t msg;
    const char* text;
};

// The stop's text for the message; null when it is not named.
template <size_t N>
const char* named_stop(const named_stop_t (&stops)[N], uint32_t msg)
{
    for (const named_stop_t& stop : stops)
        if (stop.msg == msg)
            return stop.text;
    return nullptr;
}

} // namespace windows
