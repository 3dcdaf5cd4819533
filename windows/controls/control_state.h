#pragma once

#include "windows/user/window.h"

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

} // namespace windows
