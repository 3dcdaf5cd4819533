// IDirectDraw::SetCooperativeLevel: the window a DirectDraw object works
// with, and whether it owns the screen (exclusive full-screen) or leaves it
// to GDI (normal).

#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t ddscl_fullscreen = 0x1;
constexpr uint32_t ddscl_exclusive = 0x10;
constexpr uint32_t ddscl_fpupreserve = 0x1000;
constexpr uint32_t exclusive_fullscreen = ddscl_fullscreen | ddscl_exclusive;
constexpr uint32_t swp_showwindow_nozorder = 0x44;

} // namespace

uint32_t windows_process_t::IDD_SetCooperativeLevel(uint32_t self, uint32_t hWnd, uint32_t dwFlags)
{
    const live_handle_t<wnd_t> window = held_object<wnd_t>(*handles, hWnd);
    if (!window)
        return dderr_invalidobject;
    directdraw_t* const object = directdraw_of(self);
    if (!object)
        return dderr_invalidobject;
    const uint32_t mode = dwFlags & exclusive_fullscreen;
    if (mode == ddscl_fullscreen || mode == ddscl_exclusive)
        return dderr_invalidobject;
    // Leaving exclusive mode frees the primary chain, which the render
    // workers may still draw into.
    wait_renderer_idle();
    if (mode == exclusive_fullscreen && IsWindowVisible(hWnd)) {
        const display_mode_t& screen = owner->display_mode;
        const int32_t* rect = window->rect;
        if (rect[0] != 0 || rect[1] != 0 || uint32_t(rect[2]) != screen.width || uint32_t(rect[3]) != screen.height)
            SetWindowPos(hWnd, 0, 0, 0, screen.width, screen.height, swp_showwindow_nozorder);
    }
    fpu_preserve = dwFlags & ddscl_fpupreserve ? 1 : 0;
    const uint32_t previous = object->cooperative_flags;
    object->cooperative_window = window;
    object->cooperative_flags = dwFlags;
    window->directdraw = live_handle_t<directdraw_t>(object->handle, object);
    object->gdi_visible = mode == 0 ? 1 : 0;
    if (mode == 0 && (previous & exclusive_fullscreen) == exclusive_fullscreen) {
        InvalidateRect(0, 0, 1);
        if (object->primary_surface)
            drop_surface_chain_memory(*object->primary_surface.object());
    }
    request_screen(screen_bitmap_changed | screen_recompose);
    return dd_ok;
}

} // namespace windows
