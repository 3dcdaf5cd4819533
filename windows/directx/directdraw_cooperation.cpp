// IDirectDraw::SetCooperativeLevel and SetDisplayMode: the window a
// DirectDraw object works with, whether it owns the screen (exclusive
// full-screen) or leaves it to GDI (normal), and the mode it switches to.

#include "windows/core/display_modes.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t ddscl_fullscreen = directdraw_t::ddscl_fullscreen;
constexpr uint32_t ddscl_exclusive = directdraw_t::ddscl_exclusive;
constexpr uint32_t ddscl_fpupreserve = 0x1000;
constexpr uint32_t exclusive_fullscreen = directdraw_t::exclusive_fullscreen;
// SWP_SHOWWINDOW (0x40) and SWP_NOZORDER (0x4): the window is shown and keeps its place in the
// stacking order.
constexpr uint32_t swp_showwindow_nozorder = 0x44;

// The window covers the screen and shows.
bool covers_screen(const wnd_t& window, const display_mode_t& mode)
{
    // Only position and size are compared here; both callers test visibility themselves.
    return window.rect[0] == 0 && window.rect[1] == 0 && uint32_t(window.rect[2]) == mode.width &&
           uint32_t(window.rect[3]) == mode.height;
}

} // namespace

// Checks the window, the object and the flags before it changes anything, so a refused call leaves
// the former mode and window in place.
uint32_t windows_process_t::IDD_SetCooperativeLevel(uint32_t self, uint32_t hWnd, uint32_t dwFlags)
{
    const live_handle_t<wnd_t> window = held_object<wnd_t>(*handles, hWnd);
    if (!window)
        return dderr_invalidobject;
    directdraw_t* const object = directdraw_of(self);
    if (!object)
        return dderr_invalidobject;
    // The two flags are accepted together (0x11) or not at all (0); 0x1 or 0x10 alone is refused.
    const uint32_t mode = dwFlags & exclusive_fullscreen;
    if (mode == ddscl_fullscreen || mode == ddscl_exclusive)
        return dderr_invalidobject;
    // Leaving exclusive mode frees the primary chain, which the render
    // workers may still draw into.
    wait_renderer_idle();
    const display_mode_t& screen = owner->display_mode;
    // A hidden window is left as it is here, while IDD_SetDisplayMode also resizes and shows a
    // hidden one.
    if (mode == exclusive_fullscreen && IsWindowVisible(hWnd) && !covers_screen(*window.object(), screen))
        SetWindowPos(hWnd, 0, 0, 0, screen.width, screen.height, swp_showwindow_nozorder);
    fpu_preserve = dwFlags & ddscl_fpupreserve ? 1 : 0;
    // Read before the new flags overwrite it, since the test for leaving exclusive mode below
    // needs the old ones.
    const uint32_t previous = object->cooperative_flags;
    object->cooperative_window = window;
    object->cooperative_flags = dwFlags;
    // The link back from the window; let_go_of_window compares it with the object before clearing
    // it.
    window->directdraw = live_handle_t<directdraw_t>(object->handle, object);
    object->gdi_visible = mode == 0 ? 1 : 0;
    // Only the change from exclusive to normal frees the primary chain. Repeating a normal level
    // leaves the surfaces' memory alone.
    if (mode == 0 && (previous & exclusive_fullscreen) == exclusive_fullscreen) {
        InvalidateRect(0, 0, 1);
        if (object->primary_surface)
            drop_surface_chain_memory(*object->primary_surface.object());
    }
    owner->mark_screen_changed();
    return dd_ok;
}

// Needs an earlier SetCooperativeLevel with both exclusive flags, and accepts only a mode from the
// display_modes table.
uint32_t windows_process_t::IDD_SetDisplayMode(uint32_t self, uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBPP)
{
    directdraw_t* const object = directdraw_of(self);
    if (!object)
        return dderr_invalidobject;
    if ((object->cooperative_flags & exclusive_fullscreen) != exclusive_fullscreen)
        return dderr_noexclusivemode;
    const display_mode_t* row = nullptr;
    // Width, height and depth must all match one row; there is no nearest fit. The loop ends at
    // the first match.
    for (uint32_t i = 0; i < display_mode_count && !row; ++i)
        if (display_modes[i].width == dwWidth && display_modes[i].height == dwHeight &&
            display_modes[i].bits_per_pixel == dwBPP)
            row = &display_modes[i];
    if (!row)
        return dderr_unsupportedmode;
    // The switch frees surface memory the render workers may still draw
    // into.
    wait_renderer_idle();
    // The mode changes before the window is handled, so the window is sized for a screen that
    // already has the new dimensions.
    owner->set_display_mode(*row);
    const live_handle_t<wnd_t> window = object->cooperative_window;
    // An object without a window still switches the mode. A visible window that already fits the
    // new mode is not moved.
    if (window && (!IsWindowVisible(window.handle()) || !covers_screen(*window.object(), *row)))
        SetWindowPos(window.handle(), 0, 0, 0, row->width, row->height, swp_showwindow_nozorder);
    return dd_ok;
}

// The two further arguments play no part in choosing the mode; the call behaves exactly as the
// first version's.
uint32_t windows_process_t::IDD2_SetDisplayMode(uint32_t self, uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBPP,
                                                uint32_t, uint32_t)
{
    return IDD_SetDisplayMode(self, dwWidth, dwHeight, dwBPP);
}

} // namespace windows
