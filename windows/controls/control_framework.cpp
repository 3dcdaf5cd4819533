// What every built-in control shares: the default answers, painting, the
// parent's colours and the 3-D frame.

#include "windows/controls/control_frame.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/region.h"
#include "windows/kernel/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t wm_paint = 0x0F;

} // namespace

// Through user32's own row, so that a guest that replaced the default
// procedure's export sees no difference.
uint32_t windows_process_t::control_default(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    const uint32_t arguments[4] = {hwnd, msg, wparam, lparam};
    return call_guest32(get_proc_address("user32.dll", "DefWindowProcA"), arguments, 4);
}

void windows_process_t::repaint_control(const live_handle_t<wnd_t>& window)
{
    if (!IsWindowVisible(window.handle()))
        return;
    invalidate_window_region(window, rgn_t(window->client_area()), false);
    send_message<false>(window.handle(), wm_paint, 0, 0);
}

void windows_process_t::paint_control(uint32_t hwnd, const std::function<void(dc_t&)>& draw)
{
    uint8_t zeros[64] = {};
    guest_stack_buffer_t block(*cpu, sizeof zeros, zeros, sizeof zeros, false);
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, BeginPaint(hwnd, block.address()));
    if (dc && !dc->clip.object()->empty())
        draw(*dc.object());
    EndPaint(hwnd, block.address());
}

live_handle_t<brush_t> windows_process_t::control_brush(const live_handle_t<wnd_t>& window, uint32_t msg, uint32_t hdc)
{
    const uint32_t parent = window->parent_handle();
    if (live_handle_t<brush_t> brush = lookup_as<brush_t>(*handles, send_message<false>(parent, msg, hdc, window.handle())))
        return brush;
    return lookup_as<brush_t>(*handles, control_default(parent, msg, hdc, window.handle()));
}

void windows_process_t::inset_control_frame(const live_handle_t<wnd_t>& window, int32_t* rect)
{
    inset_frame_for_style(window->style(), rect);
}

} // namespace windows
