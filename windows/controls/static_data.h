#pragma once

#include "windows/gdi/bitmap.h"
#include "windows/gdi/icon.h"
#include "windows/user/window.h"

namespace windows {

// The state of a static control: the picture of an icon or bitmap static.
// Only holders: the pictures outlive it. STM_SETICON keeps a value that
// names no icon, which then draws nothing.
struct static_data_t : wnd_t::extra_t {
    live_handle_t<icon_t> icon;
    uint32_t icon_value = 0;
    live_handle_t<bitmap_t> bitmap;
};

} // namespace windows
