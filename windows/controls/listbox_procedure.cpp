// The "ListBox" class: one column of string items with at most one
// selected, a vertical bar shown when they overflow, and the combo box's
// drop-down mode.

#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/controls/listbox_data.h"
#include "windows/core/messages.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/user/window.h"

#include <algorithm>

namespace windows {

namespace {

// Goes to the parent as a WM_COMMAND code when Enter or a mouse release ends the choice in a
// drop-down.
constexpr uint32_t combo_pick = 1000;
constexpr uint32_t sb_horz = 0, sb_vert = 1, sb_linedown = 1, sb_lineup = 0;
constexpr uint32_t mk_lbutton = 1;
constexpr uint32_t ma_noactivate = 3;
constexpr uint32_t sif_range_page = 3;
constexpr uint32_t lb_err = 0xFFFFFFFF;

// List box messages that the procedure's switch has no case for, handed to open_control with their
// names.
constexpr named_stop_t stops[] = {
    {0x183, "lb_SELITEMRANGEEX"},  {0x185, "lb_SETSEL"},          {0x187, "lb_GETSEL"},
    {0x18C, "lb_SELECTSTRING"},    {0x18D, "lb_DIR"},             {0x18E, "lb_GETTOPINDEX"},
    {0x190, "lb_GETSELCOUNT"},     {0x191, "lb_GETSELITEMS"},     {0x192, "lb_SETTABSTOPS"},
    {0x193, "lb_GETHORIZONTALEXTENT"}, {0x194, "lb_SETHORIZONTALEXTENT"}, {0x195, "lb_SETCOLUMNWIDTH"},
    {0x196, "lb_ADDFILE"},         {0x197, "lb_SETTOPINDEX"},     {0x198, "lb_GETITEMRECT"},
    {0x19B, "lb_SELITEMRANGE"},    {0x19C, "lb_SETANCHORINDEX"},  {0x19D, "lb_GETANCHORINDEX"},
    {0x19E, "lb_SETCARETINDEX"},   {0x19F, "lb_GETCARETINDEX"},   {0x1A0, "lb_SETITEMHEIGHT"},
    {0x1A1, "lb_GETITEMHEIGHT"},   {0x1A5, "lb_SETLOCALE"},       {0x1A6, "lb_GETLOCALE"},
    {0x1A7, "lb_SETCOUNT"},        {0x1A8, "lb_INITSTORAGE"},     {0x1A9, "lb_ITEMFROMPOINT"},
};

using rect_t = wintypes::rect_t;

} // namespace

// Opens the control's state, works out the row geometry, then answers by message. The key, mouse
// and timer cases call the procedure again with lb_setcursel, wm_vscroll or wm_timer, so that a
// selection or a scroll takes the same path whoever asks, and the inner call takes its geometry
// afresh.
uint32_t windows_process_t::__ListboxWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<listbox_data_t> call = open_control<listbox_data_t>(*this, hWnd, Msg, wParam, lParam, stops);
    // The list box's own messages, from 0x180 up, lie between these two bounds, so one range test
    // covers them as well.
    if (!call || Msg < wm_size || Msg > wm_lbuttondblclk)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    listbox_data_t* const list = call.state;

    const uint32_t style = window->style();
    const rect_t area = window->client_area();
    const live_handle_t<font_t> font = control_font(*window.object());
    // At least 1, because the height divides the client area here and the mouse position further
    // down.
    const int32_t h = std::max(1, font ? font->height() : 1);
    // Counts whole rows: 100 pixels at height 16 give 6, and painting adds the cut-off seventh.
    const int32_t visible_rows = area.bottom / h;
    const uint32_t id = window->get_long(-12) & 0xFFFF;
    const auto notify = [&](uint32_t code) {
        // The id fills the low word and the code the high one: id 5 with code 1 is sent as
        // 0x10005.
        send_message<false>(window->parent_handle(), wm_command, id | code << 16, hWnd);
    };
    const auto repaint = [&] { repaint_client_now(window); };
    // The bar shows while the items overflow; the horizontal one never.
    const auto update_bars = [&](bool repaint_required) {
        const int32_t count = int32_t(list->count());
        const bool wanted = count > visible_rows;
        const wnd_t* vertical = window->vscroll.object();
        // Compared before ShowScrollBar changes the style; afterwards the change could no longer
        // be seen, and a list whose bar came or went would miss its repaint.
        if (bool(vertical && (vertical->style() & ws_visible)) != wanted)
            repaint_required = true;
        ShowScrollBar(hWnd, sb_vert, wanted);
        // The range ends at the highest top row, the same limit scrolled_top clamps to: 20 items
        // with 6 visible give 14.
        set_control_scroll_range(*window.object(), sif_range_page, std::max(0, count - visible_rows), visible_rows);
        if (const wnd_t* horizontal = window->hscroll.object(); horizontal && (horizontal->style() & ws_visible))
            repaint_required = true;
        ShowScrollBar(hWnd, sb_horz, 0);
        if (repaint_required)
            repaint();
    };
    // For choices made by the user. lb_setcursel itself sends no lbn_selchange, so a selection set
    // by message stays silent and the notice is added here.
    const auto select = [&](uint32_t index) {
        const uint32_t result = __ListboxWndProc(hWnd, lb_setcursel, index, 0);
        if (style & lbs_notify)
            notify(lbn_selchange);
        return result;
    };
    // Undoes what tracking set up: the capture, timer 1 and the flag that stops a second timer
    // start. A flag left set would keep the next drag from scrolling.
    const auto release_mouse = [&] {
        ReleaseCapture();
        KillTimer(hWnd, 1);
        list->autoscroll_on = 0;
    };
    const auto has_capture = [&] { return owner->thread_capture_window().base() == window.base(); };

    switch (Msg) {
    case wm_nccreate: return control_default(hWnd, Msg, wParam, lParam);
    case wm_nccalcsize: control_calc_size(window, wParam, lParam, 0); return 0;
    case wm_ncpaint:
        control_non_client_paint(window, wParam, [&](dc_t& dc, int32_t* rect) { draw_control_frame(window, dc, rect); });
        return 0;
    case wm_getdlgcode: return 0x81;
    case wm_mouseactivate: return list->combo_mode ? ma_noactivate : control_default(hWnd, Msg, wParam, lParam);
    case wm_size: update_bars(false); return 0;
    case wm_setfocus:
    case wm_killfocus:
        if (style & lbs_notify)
            notify(Msg == wm_setfocus ? lbn_setfocus : lbn_killfocus);
        // The notice above goes out before bit 2 changes; the repaint comes after, since the
        // colour of the selected row depends on that bit.
        list->flags = (list->flags & ~4u) | (Msg == wm_setfocus ? 4u : 0u);
        repaint();
        return 0;
    case wm_enable:
        list->flags = (list->flags & ~1u) | (wParam == 0 ? 1u : 0u);
        repaint();
        return 0;
    case wm_paint:
        paint_control(hWnd, [&](dc_t& dc) {
            dc.fill_rect(area, control_brush(window, wm_ctlcolorlistbox, dc.handle));
            const live_handle_t<font_t> previous = dc.swap_font(font);
            const uint32_t highlight = selection_highlight(owner->display_mode.bits_per_pixel);
            const bool focused = list->flags & 4;
            // Rows below the client area would all be clipped away.
            const size_t first = size_t(std::max(0, list->top_index));
            // One row beyond the whole ones covers a partly visible last row. A top past the items
            // leaves the loop with nothing to draw.
            const size_t end = std::min(list->items.size(), first + size_t(visible_rows) + 1);
            for (size_t i = first; i < end; ++i) {
                const int32_t top = int32_t(i - first) * h;
                const rect_t row{0, top, area.right, top + h};
                const rect_t text_rect{2, top, area.right - 2, top + h};
                rect_t bounds;
                const listbox_item_t& item = list->items[i];
                if (!(item.selected & 1)) {
                    dc.draw_text(text_rect, item.text, 0x820, bounds);
                    continue;
                }
                // The colours are kept and put back because the same dc goes on to draw the
                // unselected rows that follow.
                const uint32_t text_color = dc.text_color, bk_color = dc.bk_color;
                (dc.*dc.ops->fill_rect)(row, focused ? highlight : control_face);
                dc.bk_color = focused ? highlight : control_face;
                if (focused)
                    dc.text_color = control_white;
                dc.draw_text(text_rect, item.text, 0x820, bounds);
                dc.text_color = text_color;
                dc.bk_color = bk_color;
                // Bit 0 of the window's UI state hides the focus rectangle, as after
                // wm_updateuistate, which therefore repaints.
                if (focused && !(window->ui_state & 1))
                    (dc.*dc.ops->focus_rect)(row);
            }
            dc.swap_font(previous);
        });
        return 0;
    // Enter counts only in a drop-down, while Escape notifies in both modes and without
    // lbs_notify. A key that leaves the selection where it is, such as Down on the last item,
    // sends nothing.
    case wm_keydown: {
        const int32_t current = list->current_selection();
        if (wParam == vk_return) {
            if (list->combo_mode)
                notify(combo_pick);
        } else if (wParam == vk_escape)
            notify(lbn_selcancel);
        else if (const auto next = list->key_selection(wParam, current); next && *next != current)
            select(uint32_t(*next));
        return 0;
    }
    case wm_timer: {
        // The cursor is held in screen coordinates, so the client origin is taken off. A tick
        // scrolls one row while the pointer is above or below the list and does nothing while it
        // is level with it.
        const int32_t y = owner->cursor_pos[1] - window->client_origin().y;
        if (y < 0)
            __ListboxWndProc(hWnd, wm_vscroll, sb_lineup, 0);
        else if (y >= area.bottom)
            __ListboxWndProc(hWnd, wm_vscroll, sb_linedown, 0);
        return 0;
    }
    case wm_vscroll:
        // The low word is the scroll code and the high word the thumb: 0x00070005 asks for top row
        // 7, before clamping.
        list->top_index = list->scrolled_top(wParam & 0xFFFF, wParam >> 16, visible_rows);
        SetScrollPos(hWnd, sb_vert, uint32_t(list->top_index), 1);
        repaint();
        return 0;
    case wm_updateuistate:
        control_default(hWnd, Msg, wParam, lParam);
        repaint();
        return 0;
    case wm_lbuttondblclk:
        if (style & lbs_notify)
            notify(lbn_dblclk);
        return 0;
    case wm_lbuttondown:
    case wm_mousemove:
    case wm_lbuttonup:
    case wm_cancelmode: {
        if (Msg == wm_lbuttondown) {
            SetFocus(hWnd);
            // Capture keeps moves and the release coming when the pointer leaves the list; without
            // it the other mouse messages are dropped here.
            SetCapture(hWnd);
        } else if (!has_capture())
            return 0;
        // Sign extension matters under capture: a high word of 0xFFFF is y = -1, just above the
        // list, not 65535.
        const int32_t x = int16_t(lParam & 0xFFFF), y = int16_t(lParam >> 16);
        const bool inside = 0 <= x && x < area.right && 0 <= y && y < area.bottom;
        if (list->combo_mode == 1 && !inside) {
            // Offered to the list's own bars, in their coordinates; a point
            // on neither goes on to the tracking, where a release picks.
            const bool below = x < area.right;
            const live_handle_t<wnd_t> bar = below ? window->hscroll.holder() : window->vscroll.holder();
            // The client area's size is taken off to get the bar's own coordinates: x 105 in a
            // list 100 wide is 5 in the vertical bar.
            const int32_t bx = below ? x : x - area.right, by = below ? y - area.bottom : y;
            if (bar) {
                const rect_t bar_area = bar->client_area();
                if (0 <= bx && bx < bar_area.right && 0 <= by && by < bar_area.bottom)
                    return send_message<false>(bar.handle(), Msg, wParam,
                                               (uint32_t(by) & 0xFFFF) << 16 | (uint32_t(bx) & 0xFFFF));
            }
        }
        // Mode 3 holds off tracking until the pointer first enters the list, then goes on as mode
        // 2.
        if (list->combo_mode == 3 && inside)
            list->combo_mode = 2;
        if (list->combo_mode <= 2) {
            const int32_t count = int32_t(list->count());
            const int32_t clamped_y = std::clamp(y, 0, std::max(0, area.bottom - 1));
            // With row height 16 and top 4, y = 40 is row 6. Clamping makes a drag above or below
            // the list aim at the edge row, and an empty list gives -1.
            const int32_t target =
                count == 0 ? -1 : int32_t(std::clamp<int64_t>(int64_t(list->top_index) + clamped_y / h, 0, count - 1));
            const int32_t current = list->current_selection();
            // Outside the list, a plain list follows the edge row, mode 1 keeps its selection and
            // mode 2 drops it. Moves within one row change nothing and so send no notice.
            const int32_t next = inside || list->combo_mode == 0 ? target : list->combo_mode == 1 ? current : -1;
            if (next != current)
                select(uint32_t(next));
            // The first step comes at once and the rest every 125 ms. The flag keeps further moves
            // outside from restarting the timer.
            if ((wParam & mk_lbutton) && (y < 0 || y >= area.bottom) && !list->autoscroll_on) {
                __ListboxWndProc(hWnd, wm_timer, 1, 0);
                SetTimer(hWnd, 1, 125, 0);
                list->autoscroll_on = 1;
            }
        }
        if (Msg == wm_lbuttonup) {
            if (list->combo_mode == 0)
                release_mouse();
            else if (list->combo_mode >= 3)
                list->combo_mode = 1;
            else {
                // Cleared before the pick is sent, so a parent that asks for the selection in
                // answer gets none. It bypasses select, so no lbn_selchange goes out.
                if (!inside)
                    __ListboxWndProc(hWnd, lb_setcursel, lb_err, 0);
                notify(combo_pick);
                release_mouse();
            }
        } else if (Msg == wm_cancelmode)
            release_mouse();
        return 0;
    }
    case lb_addstring:
    case lb_insertstring: {
        // A string the budget has no room for is not read past that room.
        zul::string_t<char16_t> text;
        if (!get_ustring_within<false>(lParam, string_item_room<listbox_item_t>(), text))
            return no_item_room;
        // lbs_sort guides added strings alone; an inserted one goes where wParam says.
        const uint32_t index = Msg == lb_addstring ? list->add(text, style & lbs_sort) : list->insert(wParam, text);
        update_bars(true);
        return index;
    }
    case lb_deletestring: {
        const bool valid = wParam < list->count();
        if (valid)
            list->items.erase(list->items.begin() + wParam);
        update_bars(true);
        // Success answers the number of items left, not the index.
        return valid ? list->count() : lb_err;
    }
    case lb_resetcontent:
        list->items.clear();
        update_bars(true);
        return 0;
    case lb_setcursel:
        // The bar is told just when the top row moved, but the repaint below is needed either way
        // to show the new selection.
        if (list->select(wParam, visible_rows))
            SetScrollPos(hWnd, sb_vert, uint32_t(list->top_index), 1);
        repaint();
        // Clearing with -1 also answers lb_err, though the selection was dropped as asked.
        return wParam < list->count() ? wParam : lb_err;
    // No selection is -1, which as unsigned equals lb_err.
    case lb_getcursel: return uint32_t(list->current_selection());
    case lb_gettext:
        if (wParam >= list->count())
            return lb_err;
        // Without a buffer the answer is the length plus one, and nothing is written.
        if (!lParam)
            return uint32_t(list->items[wParam].text.size()) + 1;
        return put_ustring<false>(lParam, 100000, list->items[wParam].text);
    case lb_gettextlen: return wParam < list->count() ? uint32_t(list->items[wParam].text.size()) : lb_err;
    case lb_getcount: return list->count();
    case lb_findstring:
    case lb_findstringexact:
        // A wParam of -1 starts the search at item 0, and no match comes back as lb_err.
        return uint32_t(list->find(wParam, get_ustring<false>(lParam, -1), Msg == lb_findstringexact));
    case lb_getitemdata: return wParam < list->count() ? list->items[wParam].data : lb_err;
    case lb_setitemdata:
        // An index of -1 writes the value to all items and succeeds even on an empty list.
        if (wParam == lb_err)
            for (listbox_item_t& item : list->items)
                item.data = lParam;
        else if (wParam < list->count())
            list->items[wParam].data = lParam;
        else
            return lb_err;
        return 0;
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
