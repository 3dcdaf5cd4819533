// What the screen and the window manager ask of DirectDraw: which surface
// to show for the active window, and the surfaces a display-mode change
// loses.

#include "windows/core/handle_table.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t exclusive_fullscreen = 0x11;

} // namespace

bool directdraw_t::owns_screen() const
{
    return (cooperative_flags & exclusive_fullscreen) == exclusive_fullscreen && gdi_visible == 0 && primary_surface;
}

const dd_surface_t* screen_surface(const wnd_t* active)
{
    if (!active || !active->directdraw || !active->directdraw->owns_screen())
        return nullptr;
    const dd_surface_t* const primary = active->directdraw->primary_surface.object();
    return primary->lost() ? nullptr : primary;
}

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
