// What every built-in control shares: the default answers, painting, the
// parent's colours and the 3-D frame.

#include "windows/controls/control_colors.h"
#include "windows/controls/control_frame.h"
#include "board/system.h"
#include "windows/controls/control_state.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/region.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t dcx_window = 0x1, dcx_cache = 0x2, dcx_intersectrgn = 0x80, dcx_nodeletergn = 0x40000;
constexpr uint32_t system_font = 13;

} // namespace

void stop_if_named(windows_process_t& process, std::span<const named_stop_t> stops, uint32_t msg, uint32_t wparam,
                   uint32_t lparam)
{
    // A text without conversions, like those of the edit control, simply ignores the two values.
    for (const named_stop_t& stop : stops)
        if (stop.msg == msg)
            process.machine->fatal_error(stop.text, wparam, lparam);
}

uint32_t windows_process_t::control_default(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    return DefWindowProcAW<false>(hwnd, msg, wparam, lparam);
}

// Runs `draw` between BeginPaint and EndPaint, with the 64-byte PAINTSTRUCT in a block on the
// guest's stack. The block must outlive both calls, as EndPaint reads what BeginPaint wrote.
void windows_process_t::paint_control(uint32_t hwnd, const std::function<void(dc_t&)>& draw)
{
    uint8_t zeros[64] = {};
    guest_stack_buffer_t block(*cpu, sizeof zeros, zeros, sizeof zeros, false);
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, BeginPaint(hwnd, block.address()));
    // Nothing could show through an empty clip region, so drawing is skipped; EndPaint still has
    // to run to close what BeginPaint opened.
    if (dc && !dc->clip.object()->empty())
        draw(*dc.object());
    EndPaint(hwnd, block.address());
}

// Asks the parent with a WM_CTLCOLOR message, which also lets it set the DC's text colours. When
// the answer names no live brush, for example 0, the default procedure answers in the parent's
// place. The result can still be null if that fails too.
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

// Draws the frame ring by ring and shrinks `rect` one pixel a side for each, so the caller is left
// with what lies inside. The totals must match inset_frame_for_style, 3 and 2 pixels: {0, 0, 100,
// 50} with both frames ends as {5, 5, 95, 45}. The 16 pixels of a scroll bar are not taken off
// here.
void windows_process_t::draw_control_frame(const live_handle_t<wnd_t>& window, dc_t& dc, int32_t* rect)
{
    const uint32_t style = window->style();
    const auto frame = [&](uint32_t top_left, uint32_t bottom_right) {
        (dc.*dc.ops->frame_rect)({rect[0], rect[1], rect[2], rect[3]}, top_left, bottom_right);
        ++rect[0];
        ++rect[1];
        --rect[2];
        --rect[3];
    };
    if (style & (ws_thickframe | ws_dlgframe)) {
        frame(control_face, control_black);
        frame(control_white, control_shadow);
        frame(control_face, control_face);
    }
    if (style & ws_border) {
        frame(control_shadow, control_white);
        frame(control_dark_shadow, control_face);
    }
    // The scroll bars are windows of their own and paint themselves.
    if ((style & ws_vscroll) && window->vscroll.object())
        repaint_client_now(window->vscroll.holder());
    if ((style & ws_hscroll) && window->hscroll.object())
        repaint_client_now(window->hscroll.holder());
}

void windows_process_t::control_calc_size(const live_handle_t<wnd_t>& window, uint32_t wparam, uint32_t lparam,
                                          int32_t inset)
{
    // With wParam 0, lParam points to a single RECT, the one form handled here; otherwise it would
    // be a larger structure.
    if (wparam != 0)
        machine->fatal_error("WM_NCCALCSIZE called with wparam != 0");
    int32_t rect[4];
    read_guest(lparam, rect, sizeof rect);
    // The style's parts go first, then the control's own margin: {0, 0, 100, 50} with a border, a
    // vertical scroll bar and inset 0 becomes {2, 2, 82, 48}.
    inset_control_frame(window, rect);
    rect[0] += inset;
    rect[1] += inset;
    rect[2] -= inset;
    rect[3] -= inset;
    write_guest(lparam, rect, sizeof rect);
}

void windows_process_t::control_non_client_paint(const live_handle_t<wnd_t>& window, uint32_t region,
                                                 const std::function<void(dc_t&, int32_t*)>& draw)
{
    // The window DC covers the frame too and is clipped to the update region, which stays the
    // caller's to delete.
    const uint32_t hdc = GetDCEx(window.handle(), region, dcx_window | dcx_cache | dcx_intersectrgn | dcx_nodeletergn);
    if (const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, hdc)) {
        // Window coordinates, with the origin at the frame's outer corner.
        int32_t rect[4] = {0, 0, window->rect[2], window->rect[3]};
        draw(*dc.object(), rect);
    }
    ReleaseDC(window.handle(), hdc);
}

void windows_process_t::set_control_scroll_range(const wnd_t& window, uint32_t mask, int32_t maximum, int32_t page)
{
    // A SCROLLINFO: its size of 28 bytes, mask, minimum, maximum, page, position and track
    // position. The position counts only if the mask names it.
    uint32_t info[7] = {28, mask, 0, uint32_t(maximum), uint32_t(page), 0, 0};
    send_scroll_info(window.vscroll.handle(), sbm_setscrollinfo, 1, info);
}

live_handle_t<font_t> windows_process_t::control_font(const wnd_t& window) const
{
    // A window with no font set, or whose font handle no longer names one, falls back to the stock
    // system font.
    if (live_handle_t<font_t> font = lookup_as<font_t>(*handles, window.font))
        return font;
    return lookup_as<font_t>(*handles, handles->stock_object(system_font).handle());
}

void windows_process_t::draw_window_text(dc_t& dc, const live_handle_t<wnd_t>& window, const wintypes::rect_t& rect,
                                         uint32_t flags, wintypes::rect_t& bounds)
{
    // `bounds` stays untouched for an empty text, so the caller must have given it a value.
    if (window->text().empty())
        return;
    const live_handle_t<font_t> previous = dc.swap_font(control_font(*window.object()));
    // This bit of the UI state hides the underlines of accelerator keys.
    if (window->ui_state & 2)
        flags |= draw_text_flags::dt_hideprefix;
    // Measuring draws nothing, so it needs no etched second pass.
    const bool etched = (window->style() & ws_disabled) && !(flags & draw_text_flags::dt_calcrect);
    draw_state_text(dc, rect, window->text(), etched, flags, bounds);
    // The DC may be used further by the caller, so its own font goes back.
    dc.swap_font(previous);
}

} // namespace windows
