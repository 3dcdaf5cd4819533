// DefWindowProc: one body for both forms. Every send of its own goes
// through the ANSI core but WM_WINDOWPOSCHANGED's WM_MOVE and WM_SIZE,
// which keep the width of the form that was called.

#include "board/system.h"
#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/icon.h"
#include "windows/gdi/region.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/hit_codes.h"
#include "windows/user/window.h"

namespace windows {

namespace {

// DefWindowProcAW supplies the default answer to a message, and returns 0 for an unknown window or
// a message it does not list. Several cases send further messages, so a program's own procedure
// can step in before control comes back here. Cursor choice and interface state travel the window
// tree this way: choose_cursor asks the parent first, while a state change climbs to a window
// without the child style and then spreads down through update_ui_state.
constexpr uint32_t last_handled = wm_querynewpalette;
constexpr uint32_t sc_minimize = 0xF020, sc_maximize = 0xF030, sc_close = 0xF060, sc_mousemenu = 0xF090,
                   sc_restore = 0xF120;
constexpr uint32_t swp_nosize = 0x1, swp_nomove = 0x2;
constexpr uint32_t uis_set = 1, uis_clear = 2, uis_initialize = 3;
constexpr uint32_t ma_noactivate = 3, ma_noactivateandeat = 4;
constexpr uint32_t sw_maximize = 3;
constexpr uint32_t white_brush = 0, ltgray_brush = 1, system_font = 13;
constexpr uint32_t black = 0xFF000000, white = 0xFFFFFFFF, face = 0xFFD4D0C8;

constexpr uint32_t idc_arrow = 32512, idc_sizenwse = 32642, idc_sizenesw = 32643, idc_sizewe = 32644,
                   idc_sizens = 32645;

// The low half is masked so that a negative value does not spill into the high half: pack(-1, 2)
// is 0002FFFFh.
constexpr uint32_t pack(int32_t low, int32_t high) { return uint32_t(high) << 16 | (uint32_t(low) & 0xFFFF); }

// The stock cursor of a hit code; the sizing shapes only over a thick frame.
constexpr uint32_t cursor_of_hit(uint32_t hit, bool thick)
{
    // The size box is tested before the frame, so it shows its sizing shape even in a window
    // without a thick frame.
    if (hit == htsize)
        return idc_sizenwse;
    if (!thick)
        return idc_arrow;
    switch (hit) {
    case htleft:
    case htright: return idc_sizewe;
    case httop:
    case htbottom: return idc_sizens;
    case httopleft:
    case htbottomright: return idc_sizenwse;
    case httopright:
    case htbottomleft: return idc_sizenesw;
    default: return idc_arrow;
    }
}

// Text and background colours of the WM_CTLCOLOR family, from 132h, and
// the stock brush each answers with.
struct control_colors_t {
    uint32_t text, background, brush;
};
// The index is the message less wm_ctlcolormsgbox, so the order must follow the message numbers:
// 133h takes entry 1, black on white.
constexpr control_colors_t control_colors[7] = {
    {black, face, ltgray_brush},  {black, white, white_brush}, {black, white, white_brush},
    {black, face, ltgray_brush},  {black, face, ltgray_brush}, {face, white, white_brush},
    {black, face, ltgray_brush},
};

} // namespace

template <bool wide>
uint32_t windows_process_t::DefWindowProcAW(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window || Msg == 0 || Msg > last_handled)
        return 0;
    const uint32_t style = window->style();
    switch (Msg) {
    case wm_setredraw:
        // Redraw is switched through the visible bit itself, so a window with redraw off also
        // reads as hidden by its style.
        window->set_style(wParam ? style | ws_visible : style & ~ws_visible);
        if (wParam)
            invalidate_window(window, true);
        return 0;
    case wm_settext:
        if (!store_window_text<wide>(window, lParam))
            return 0;
        if (IsWindowVisible(hWnd)) {
            // A child shows its text in its client area, a captioned window in its frame.
            // ws_caption is two bits, so both are compared; a plain border has just one of them.
            if (style & ws_child)
                repaint_client_now(window);
            else if ((style & ws_caption) == ws_caption)
                send_message<false>(hWnd, wm_ncpaint, 1, 0);
        }
        return 1;
    case wm_gettext: {
        const uint32_t length = uint32_t(window->text().size());
        // Without a buffer the answer is the size needed, terminator included: 6 for a text of
        // five characters.
        if (!lParam || !wParam)
            return length + 1;
        const uint32_t written = put_ustring<wide>(lParam, wParam, window->text());
        return written > length ? set_last_error(error_insufficient_buffer, written) : written;
    }
    case wm_gettextlength: return uint32_t(window->text().size());
    case wm_paint: {
        // BeginPaint fills a 64-byte PAINTSTRUCT in guest memory and EndPaint reads the same one,
        // so the block has to last over both calls.
        const uint8_t zeros[64] = {};
        guest_stack_buffer_t block(*cpu, sizeof zeros, const_cast<uint8_t*>(zeros), sizeof zeros, false);
        BeginPaint(hWnd, block.address());
        EndPaint(hWnd, block.address());
        return 0;
    }
    case wm_close: DestroyWindow(hWnd); return 0;
    case wm_erasebkgnd: {
        const live_handle_t<brush_t> brush = lookup_as<brush_t>(*handles, window->background);
        const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, wParam);
        if (brush && dc && !dc->clip.object()->empty())
            dc->fill_rect(window->client_area(), brush);
        return 1;
    }
    case wm_cancelmode:
        // Another window's capture is left alone.
        if (owner->thread_capture_window().handle() == hWnd)
            ReleaseCapture();
        return 0;
    case wm_setcursor: return choose_cursor(window, wParam, lParam);
    case wm_mouseactivate: {
        if (!(style & ws_child))
            return 1;
        // The parent can only forbid activation: its answers 3 and 4 are passed on, and any other
        // becomes 1.
        const uint32_t answer = send_message<false>(window->parent_handle(), Msg, wParam, lParam);
        return answer == ma_noactivate || answer == ma_noactivateandeat ? answer : 1;
    }
    case wm_setfont:
        window->font = wParam ? wParam : handles->stock_object(system_font).handle();
        invalidate_window(window, true);
        // The window is already invalidated; a nonzero low word of lParam also asks for the client
        // area to be painted before returning.
        if (lParam & 0xFFFF)
            repaint_client_now(window);
        return 0;
    case wm_getfont: return window->font;
    case wm_windowposchanging: apply_min_max_info(window); return 0;
    case wm_windowposchanged: {
        int32_t pos[7];
        // WINDOWPOS is seven 32-bit values: position at 2 and 3, size at 4 and 5, flags at 6. It
        // is copied first, so what the WM_MOVE handler does to guest memory cannot alter the
        // WM_SIZE that follows. Flags of 1 send WM_MOVE alone.
        read_guest(lParam, pos, sizeof pos);
        const uint32_t flags = uint32_t(pos[6]);
        if (!(flags & swp_nomove))
            send_message<wide>(hWnd, wm_move, 0, pack(pos[2], pos[3]));
        if (!(flags & swp_nosize))
            send_message<wide>(hWnd, wm_size, 0, pack(pos[4], pos[5]));
        return 0;
    }
    case wm_seticon:
        (wParam ? window->icon : window->small_icon) = lParam;
        if (IsWindowVisible(hWnd))
            send_message<false>(hWnd, wm_ncpaint, 1, 0);
        return 1;
    case wm_nccreate: return 1;
    case wm_nccalcsize: {
        // With wParam set, lParam points to an NCCALCSIZE_PARAMS instead of a bare rectangle, and
        // that form stops the machine.
        if (wParam)
            machine->fatal_error("WM_NCCALCSIZE called with wparam != 0\n");
        int32_t rect[4];
        read_guest(lParam, rect, sizeof rect);
        const std::array<int32_t, 4> insets = window->nonclient_insets();
        // Insets are added on all four sides, so those of the right and bottom must be negative to
        // shrink the rectangle. Scroll bars then take 16 pixels more.
        for (size_t side = 0; side < 4; ++side)
            rect[side] += insets[side];
        if (style & ws_vscroll)
            rect[2] -= 16;
        if (style & ws_hscroll)
            rect[3] -= 16;
        write_guest(lParam, rect, sizeof rect);
        return 0;
    }
    // The halves are signed, since screen coordinates can be negative: a low half of FFFFh is -1.
    case wm_nchittest: return nc_hit_test(window, int16_t(lParam), int16_t(lParam >> 16));
    case wm_ncpaint: paint_non_client(window, wParam); return 0;
    case wm_ncactivate:
        if ((style & ws_caption) == ws_caption && IsWindowVisible(hWnd))
            paint_non_client(window, 1);
        return 1;
    case wm_syncpaint: redraw_frame(window, false); return 0;
    case wm_ncmousemove:
        if (wParam == htmenu) {
            // The message carries screen coordinates, and the menu bar wants them relative to the
            // window. With a parent origin of 100 and a left edge of 20, x 150 becomes 30.
            const wintypes::point_t origin = window->parent_client_origin();
            track_menu_bar_hot_item(window, int16_t(lParam) - origin.x - window->rect[0],
                                    int16_t(lParam >> 16) - origin.y - window->rect[1]);
        }
        return 0;
    case wm_nclbuttondown:
    case wm_nclbuttondblclk: press_non_client(window, wParam, lParam); return 0;
    case wm_syskeydown:
        // The shift binds first, so this sends 00030003h: initialize both state bits.
        // update_ui_state later turns that into set or clear.
        if (wParam == vk_menu || wParam == vk_lmenu || wParam == vk_rmenu)
            send_message<false>(hWnd, wm_changeuistate, uis_initialize | 3u << 16, 0);
        return 0;
    case wm_syscommand:
        // Windows uses the low four bits of a system command itself, so F063h must still count as
        // F060h.
        switch (wParam & 0xFFF0) {
        case sc_minimize: PostMessageAW<false>(hWnd, wm_syscommand, sc_restore, 0); break;
        case sc_maximize: ShowWindow(hWnd, sw_maximize); break;
        // Close is posted, so the window is not destroyed while this call is still running.
        case sc_close: PostMessageAW<false>(hWnd, wm_close, 0, 0); break;
        case sc_mousemenu: menu_loop(window, 0, 0); break;
        default: break;
        }
        return 0;
    case wm_changeuistate:
        // A child passes the request upward; the first window without the child style turns it
        // into the update that runs down the tree.
        if (style & ws_child)
            send_message<false>(window->parent_handle(), Msg, wParam, lParam);
        else
            send_message<false>(hWnd, wm_updateuistate, wParam, lParam);
        return 0;
    case wm_updateuistate: update_ui_state(window, wParam, lParam); return 0;
    case wm_mousemove:
    case wm_lbuttonup: track_non_client(window, Msg, lParam); return 0;
    default: break;
    }
    // The range spans seven messages, one for each entry of control_colors.
    if (Msg >= wm_ctlcolormsgbox && Msg <= wm_ctlcolorstatic) {
        const control_colors_t& colors = control_colors[Msg - wm_ctlcolormsgbox];
        // A wParam that names no DC still gets the brush.
        if (const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, wParam)) {
            dc->text_color = colors.text;
            dc->bk_color = colors.background;
        }
        return handles->stock_object(colors.brush).handle();
    }
    return 0;
}

uint32_t windows_process_t::choose_cursor(const live_handle_t<wnd_t>& window, uint32_t wparam, uint32_t lparam)
{
    const live_handle_t<wnd_t> parent = window->parent();
    // A nonzero answer means the parent has set the cursor. A parent that takes the default sets
    // one too but answers 0, and the child's choice then replaces it. The desktop is not asked.
    if ((window->style() & ws_child) && parent && parent.handle() != handles->desktop_window.handle())
        if (send_message<false>(parent.handle(), wm_setcursor, wparam, lparam))
            return 1;
    // wparam names the window under the mouse, which differs from this one when a child has passed
    // the message up; that window's cursor and frame decide.
    const live_handle_t<wnd_t> under = lookup_as<wnd_t>(*handles, wparam);
    const uint32_t hit = lparam & 0xFFFF;
    const auto stock = [this](uint32_t id) {
        const auto found = cursors.find(id);
        return found == cursors.end() ? 0u : found->second.handle();
    };
    uint32_t chosen = 0;
    if (hit == htclient && under && lookup_as<icon_t>(*handles, under->cursor))
        chosen = under->cursor;
    else
        chosen = stock(cursor_of_hit(hit, under && (under->style() & ws_thickframe)));
    // A handle that names no icon gives way to the arrow, and if no arrow is registered the cursor
    // becomes 0.
    if (!lookup_as<icon_t>(*handles, chosen))
        chosen = stock(idc_arrow);
    SetCursor(chosen);
    return 0;
}

void windows_process_t::update_ui_state(const live_handle_t<wnd_t>& window, uint32_t wparam, uint32_t lparam)
{
    uint32_t action = wparam & 0xFFFF;
    const uint32_t bits = wparam >> 16;
    // Initialize is settled once and rewritten for the children: after mouse input 00030003h
    // becomes 00030001h, so they get a plain set or clear.
    if (action == uis_initialize) {
        action = owner->last_input_from_mouse ? uis_set : uis_clear;
        wparam = bits << 16 | action;
    }
    const uint8_t state = uint8_t(action == uis_set ? window->ui_state | bits : window->ui_state & ~bits);
    // An unchanged state ends the walk here, and the children are not told.
    if (state == window->ui_state)
        return;
    window->ui_state = state;
    // Each child is looked up afresh: a child's answer may change the list,
    // and a handle reused meanwhile may close it into a cycle, so the walk
    // takes no more steps than the table has windows.
    uint32_t steps = 0;
    for (uint32_t child = window->first_child; child && steps < handle_table_t::slot_count; ++steps) {
        const live_handle_t<wnd_t> held = lookup_as<wnd_t>(*handles, child);
        if (!held)
            break;
        send_message<false>(child, wm_updateuistate, wparam, lparam);
        child = held->next_sibling;
    }
}

uint32_t windows_process_t::SetCursor(uint32_t hCursor)
{
    const uint32_t previous = cursor;
    // Setting the same cursor again marks no change, so repeated WM_SETCURSOR messages cause no
    // redraw of the desktop bitmap by themselves.
    if (hCursor != previous) {
        cursor = hCursor;
        if (handles->desktop_bitmap)
            handles->desktop_bitmap->changed = 1;
    }
    return previous;
}

void windows_process_t::repaint_client_now(const live_handle_t<wnd_t>& window)
{
    paint_window_now(window, window->client_area());
}

// The template's body stands here and not in a header, so both widths are instantiated here for
// callers elsewhere to link.
#define VELMOX_DEFPROC_FORMS(W)                                                                                   \
    template uint32_t windows_process_t::DefWindowProcAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);
VELMOX_DEFPROC_FORMS(false)
VELMOX_DEFPROC_FORMS(true)
#undef VELMOX_DEFPROC_FORMS

} // namespace windows
