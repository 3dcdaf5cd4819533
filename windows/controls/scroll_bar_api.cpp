// GetScrollPos and its five companions. They keep no state: a window's
// standard bars are "ScrollBar" children, and every query or change is a
// message to the bar control.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

namespace {

// sb_ctl says that the handle is the bar control itself. The functions below turn the other values
// into that case by calling themselves with the child bar's handle.
constexpr uint32_t sb_horz = 0, sb_vert = 1, sb_ctl = 2, sb_both = 3;
constexpr uint32_t sif_range = 1, sif_pos = 4;
constexpr uint32_t sw_hide = 0, sw_show = 5;
// SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED.
constexpr uint32_t swp_relayout_frame = 0x37;

} // namespace

// info is a SCROLLINFO as seven dwords: size, mask, minimum, maximum, page, position and track
// position. It is copied to the emulated stack for the message and back when the block goes, so
// callers find the answer in the same array.
uint32_t windows_process_t::send_scroll_info(uint32_t bar, uint32_t msg, uint32_t redraw, uint32_t (&info)[7])
{
    guest_stack_buffer_t block(*cpu, sizeof info, info, sizeof info, true);
    return send_message<false>(bar, msg, redraw, block.address());
}

uint32_t windows_process_t::GetScrollPos(uint32_t hWnd, uint32_t nBar)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    // A single value cannot describe two bars, so for sb_both the horizontal one answers.
    if (nBar == sb_horz || nBar == sb_both)
        return GetScrollPos(window->hscroll.handle(), sb_ctl);
    if (nBar == sb_vert)
        return GetScrollPos(window->vscroll.handle(), sb_ctl);
    if (nBar != sb_ctl)
        return 0;
    // 28 is the structure's size in bytes, and the mask asks for the position only.
    uint32_t info[7] = {28, sif_pos};
    // A failed query also answers 0, which cannot be told from a bar at position 0.
    return send_scroll_info(hWnd, sbm_getscrollinfo, 0, info) ? info[5] : 0;
}

// Finds the bar as GetScrollPos does, then copies its two limits to the guest's pointers.
uint32_t windows_process_t::GetScrollRange(uint32_t hWnd, uint32_t nBar, uint32_t lpMinPos, uint32_t lpMaxPos)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    if (nBar == sb_horz || nBar == sb_both)
        return GetScrollRange(window->hscroll.handle(), sb_ctl, lpMinPos, lpMaxPos);
    if (nBar == sb_vert)
        return GetScrollRange(window->vscroll.handle(), sb_ctl, lpMinPos, lpMaxPos);
    if (nBar != sb_ctl)
        return 0;
    uint32_t info[7] = {28, sif_range};
    // On failure the guest's two values stay untouched.
    if (!send_scroll_info(hWnd, sbm_getscrollinfo, 0, info))
        return 0;
    write_guest(lpMinPos, &info[2], 4);
    write_guest(lpMaxPos, &info[3], 4);
    return 1;
}

uint32_t windows_process_t::SetScrollPos(uint32_t hWnd, uint32_t nBar, uint32_t nPos, uint32_t bRedraw)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    // For sb_both the horizontal bar is set here and its answer dropped. Control then falls
    // through to the vertical bar, whose answer is returned.
    if (nBar == sb_both)
        SetScrollPos(window->hscroll.handle(), sb_ctl, nPos, bRedraw);
    if (nBar == sb_horz)
        return SetScrollPos(window->hscroll.handle(), sb_ctl, nPos, bRedraw);
    if (nBar == sb_vert || nBar == sb_both)
        return SetScrollPos(window->vscroll.handle(), sb_ctl, nPos, bRedraw);
    if (nBar != sb_ctl)
        return 0;
    // The mask names the position alone, so the zeros for range and page are not taken as new
    // values.
    uint32_t info[7] = {28, sif_pos, 0, 0, 0, nPos};
    return send_scroll_info(hWnd, sbm_setscrollinfo, bRedraw, info);
}

uint32_t windows_process_t::SetScrollRange(uint32_t hWnd, uint32_t nBar, uint32_t nMinPos, uint32_t nMaxPos,
                                           uint32_t bRedraw)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    // Both bars get the same range, again with the vertical one's answer returned.
    if (nBar == sb_both)
        SetScrollRange(window->hscroll.handle(), sb_ctl, nMinPos, nMaxPos, bRedraw);
    if (nBar == sb_horz)
        return SetScrollRange(window->hscroll.handle(), sb_ctl, nMinPos, nMaxPos, bRedraw);
    if (nBar == sb_vert || nBar == sb_both)
        return SetScrollRange(window->vscroll.handle(), sb_ctl, nMinPos, nMaxPos, bRedraw);
    if (nBar != sb_ctl)
        return 0;
    uint32_t info[7] = {28, sif_range, nMinPos, nMaxPos};
    return send_scroll_info(hWnd, sbm_setscrollinfo, bRedraw, info);
}

uint32_t windows_process_t::ShowScrollBar(uint32_t hWnd, uint32_t wBar, uint32_t bShow)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    // A bar control is a window of its own, so it is simply shown or hidden.
    if (wBar == sb_ctl)
        return ShowWindow(hWnd, bShow ? sw_show : sw_hide);
    // An unknown bar value yields no bits. The style then stays equal and the call still answers
    // 1.
    const uint32_t bits = wBar == sb_horz ? ws_hscroll : wBar == sb_vert ? ws_vscroll
                                                       : wBar == sb_both ? ws_hscroll | ws_vscroll
                                                                         : 0;
    const uint32_t style = window->style();
    const uint32_t wanted = bShow ? style | bits : style & ~bits;
    // The frame is laid out again only if a style bit really changed, so showing a bar that is
    // already there costs nothing.
    if (wanted != style) {
        window->set_style(wanted);
        // The flags keep size, place, order and activation, which makes the zeros before them
        // meaningless; the call only has the frame recomputed.
        SetWindowPos(hWnd, 0, 0, 0, 0, 0, swp_relayout_frame);
    }
    return 1;
}

// Passes wArrows on to each bar concerned. The answer is 1 for any valid window, whether or not a
// bar was reached.
uint32_t windows_process_t::EnableScrollBar(uint32_t hWnd, uint32_t wSBflags, uint32_t wArrows)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    const uint32_t style = window->style();
    if (wSBflags == sb_ctl)
        send_message<false>(hWnd, sbm_enable_arrows, wArrows, 0);
    // The style bit is checked first, so a standard bar gets the message only while the window's
    // style includes it.
    if ((wSBflags == sb_horz || wSBflags == sb_both) && (style & ws_hscroll))
        send_message<false>(window->hscroll.handle(), sbm_enable_arrows, wArrows, 0);
    if ((wSBflags == sb_vert || wSBflags == sb_both) && (style & ws_vscroll))
        send_message<false>(window->vscroll.handle(), sbm_enable_arrows, wArrows, 0);
    return 1;
}

} // namespace windows
