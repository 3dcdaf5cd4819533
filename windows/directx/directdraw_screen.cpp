// The DirectDraw side of a display-mode change: the surfaces it loses.

#include "windows/core/handle_table.h"
#include "windows/directx/directdraw.h"
#include "windows/user/window.h"

namespace windows {

void drop_top_level_surfaces(const handle_table_t& table)
{
    const wnd_t* const desktop = table.desktop_window.object();
    if (!desktop)
        return;
    uint32_t step = 0;
    for (live_handle_t<wnd_t> window = lookup_as<wnd_t>(table, desktop->first_child); window && step < most_tree_steps;
         window = lookup_as<wnd_t>(table, window->next_sibling), ++step)
        if (window->directdraw)
            window->directdraw->drop_surface_memory();
}

} // namespace windows
