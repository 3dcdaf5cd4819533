// A window's menu bar: the menu it holds and the bar's item places.

#include "windows/core/handle_table.h"
#include "windows/user/menu.h"
#include "windows/user/window.h"

namespace windows {

void wnd_t::set_menu(uint32_t handle)
{
    menu = lookup_as<menu_t>(*table, handle);
    if (menu)
        menu->layout(false);
}

} // namespace windows
