// The one place where the screen reads DirectDraw: the primary surface an
// exclusive full-screen program shows in place of the desktop.

#include "windows/core/windows.h"
#include "windows/directx/dd_palette.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/screen/screen_pixels.h"
#include "windows/user/window.h"

namespace windows {

bool windows_t::exclusive_surface(const wnd_t& window, bool with_memory, screen_surface_t& view) const
{
    const directdraw_t* const directdraw = window.directdraw.object();
    if (!directdraw || !directdraw->shows_exclusive_screen())
        return false;
    const dd_surface_t* const primary = directdraw->primary_surface.object();
    if (with_memory && !primary->pixels.host)
        return false;
    // Without a palette an 8-bit screen shows the grey ramp.
    const dd_palette_t* const palette = primary->palette.object();
    view = {primary->pixels.host, primary->desc.lPitch, palette ? palette->entries.data() : nullptr};
    return true;
}

} // namespace windows
