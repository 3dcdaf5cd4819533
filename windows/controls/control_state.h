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
