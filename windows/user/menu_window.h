#pragma once

// The private data of a popup-menu window (class "#32768"), made when the
// window gets WM_NCCREATE. The loop keeps the shown menu in the window's
// first extra long; the painter reads only that.

#include "windows/user/menu.h"
#include "windows/user/window.h"

namespace windows {

struct menu_data_t : wnd_t::extra_t {
    live_handle_t<menu_t> menu;
    // The highlighted item, -1 for none.
    int32_t selected = -1;
};

} // namespace windows
