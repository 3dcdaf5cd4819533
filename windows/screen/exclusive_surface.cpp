// The one place where the screen reads DirectDraw: the primary surface an
// exclusive full-screen program shows in place of the desktop.

#include "windows/core/windows.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/screen/screen_pixels.h"
#include "windows/user/window.h"

namespace windows {

namespace {

// DDSCL_FULLSCREEN and DDSCL_EXCLUSIVE, which count only together.
constexpr uint32_t exclusive_fullscreen = 0x11;

} // namespace

bool windows_t::exclusive_surface(const wnd_t& window, bool with_memory, screen_surface_t& view) const
{
    const directdraw_t* const directdraw = window.directdraw.object();
    if (!directdraw || (directdraw->cooperative_flags & exclusive_fullscreen) != exclusive_fullscreen ||
        directdraw->gdi_visible)
        return false;
    const dd_surface_t* const primary = directdraw->primary_surface.object();
    if (!primary || (with_memory && !primary->pixels.host))
        return false;
    // The attached palette comes with DirectDraw's palette objects; until
    // then an 8-bit screen shows the grey ramp.
    view = {primary->pixels.host, primary->desc.lPitch, nullptr};
    return true;
}

} // namespace windows
