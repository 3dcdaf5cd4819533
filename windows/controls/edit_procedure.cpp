// The "Edit" class: a plain single- or multi-line text field. It lays its
// whole text out again after every change, sends its parent no EN_
// notification and answers only a subset of the EM_ messages.

#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/controls/edit_data.h"
#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/pen.h"
#include "windows/gdi/region.h"
#include "windows/user/window.h"

#include <algorithm>

namespace windows {

namespace {

constexpr uint32_t sb_vert = 1;
// Range, page and "disable instead of hide"; the position is not among them, so setting the range
// leaves it alone.
constexpr uint32_t sif_range_page_disablenoscroll = 0x0B;
constexpr uint32_t black_pen = 7;

// open_control ends the machine on these before the procedure's own switch is reached, once the
// window has its edit state.
constexpr named_stop_t stops[] = {
    {0xB2, "EM_GETRECT\n"},          {0xB3, "EM_SETRECT\n"},           {0xB4, "EM_SETRECTNP\n"},
    {0xB5, "EM_SCROLL\n"},           {0xB8, "EM_GETMODIFY\n"},         {0xB9, "EM_SETMODIFY\n"},
    {0xBB, "EM_LINEINDEX\n"},        {0xBC, "EM_SETHANDLE\n"},         {0xBD, "EM_GETHANDLE\n"},
    {0xBE, "EM_GETTHUMB\n"},         {0xC1, "EM_LINELENGTH\n"},        {0xC4, "EM_GETLINE\n"},
    {0xC6, "EM_CANUNDO\n"},          {0xC7, "EM_UNDO\n"},              {0xC8, "EM_FMTLINES\n"},
    {0xC9, "EM_LINEFROMCHAR\n"},     {0xCB, "EM_SETTABSTOPS\n"},       {0xCC, "EM_SETPASSWORDCHAR\n"},
    {0xCD, "EM_EMPTYUNDOBUFFER\n"},  {0xCE, "EM_GETFIRSTVISIBLELINE\n"}, {0xCF, "EM_SETREADONLY\n"},
    {0xD0, "EM_SETWORDBREAKPROC\n"}, {0xD1, "EM_GETWORDBREAKPROC\n"},  {0xD2, "EM_GETPASSWORDCHAR\n"},
    {0xD3, "EM_SETMARGINS\n"},       {0xD4, "EM_GETMARGINS\n"},        {0xD5, "EM_GETLIMITTEXT\n"},
    {0xD6, "EM_POSFROMCHAR\n"},      {0xD7, "EM_CHARFROMPOS\n"},       {0xD8, "EM_SETIMESTATUS\n"},
    {0xD9, "EM_GETIMESTATUS\n"},
};

using rect_t = wintypes::rect_t;

} // namespace

uint32_t windows_process_t::__EditWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<edit_data_t> call = open_control<edit_data_t>(*this, hWnd, Msg, wParam, lParam, stops);
    // Messages outside this span go straight to the default procedure, without the work on font
    // and area below. Any new case in the switch must lie within it or the bounds must be widened.
    if (!call || Msg < wm_size || Msg > wm_lbuttonup)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    edit_data_t* const edit = call.state;

    const uint32_t style = window->style();
    const bool multiline = style & es_multiline, read_only = style & es_readonly;
    const rect_t area = window->client_area();
    const live_handle_t<font_t> font = control_font(*window.object());
    // At least 1 even without a font, since it divides the heights below.
    const int32_t h = std::max(1, font ? font->height() : 1);
    // Whole rows only: an area 50 high with rows of 16 shows 3.
    const int32_t visible_rows = area.bottom / h;
    // The width of the characters first to last, both included. A last before first gives 0, so
    // width_of(first, caret - 1) is 0 for a caret at the row's start.
    const auto width_of = [&](int32_t first, int32_t last) {
        first = edit->clamp_index(first);
        last = std::min(last, edit->length() - 1);
        return font && last >= first ? int32_t(font->text_width(edit->text.data() + first, uint32_t(last - first + 1), false))
                                     : 0;
    };
    // A moved or resized window is merely marked for painting; other changes are painted at once.
    const auto repaint = [&] {
        if (Msg == wm_windowposchanged)
            invalidate_window_region(window, rgn_t(area), false);
        else
            repaint_client_now(window);
    };
    const auto update_bar = [&] {
        if (multiline && (style & ws_vscroll))
            set_control_scroll_range(*window.object(), sif_range_page_disablenoscroll,
                                     std::max(0, int32_t(edit->rows.size()) - visible_rows), visible_rows);
    };
    // An edit that would take the window texts past their budget is undone.
    const auto refresh = [&] {
        if (!window->set_text(edit->text))
            edit->text = window->text();
        edit->rows.clear();
        // Without a font there are no rows at all, which the code below has to allow for.
        if (font)
            font->layout_text(edit->text, edit->rows, area.right, multiline ? 0 : draw_text_flags::dt_singleline);
        edit->clamp_to_text();
        update_bar();
        repaint();
    };
    const auto index_at = [&](uint32_t point) {
        // The halves are signed, because a captured mouse can be left of or above the window:
        // FFFFh is -1, not 65535.
        return edit->index_at(int16_t(point & 0xFFFF), int16_t(point >> 16), h, area.right, style,
                              [&](char16_t c) { return font ? font->advance(c) : 0; });
    };
    // The top row that still fills the window: 15 for 20 rows with 5 visible. It is worked out
    // from the rows as they were before this message.
    const int32_t highest_top = std::max(0, int32_t(edit->rows.size()) - visible_rows);

    switch (Msg) {
    case wm_nccreate:
        // A creation text the budget has no room for at the control's cost
        // fails the creation.
        if (!window->set_text_cost(edit_data_t::text_cost))
            return set_last_error(error_not_enough_memory, 0);
        edit->text = window->text();
        refresh();
        return 1;
    case wm_nccalcsize: control_calc_size(window, wParam, lParam, 0); return 0;
    case wm_ncpaint:
        control_non_client_paint(window, wParam, [&](dc_t& dc, int32_t* rect) { draw_control_frame(window, dc, rect); });
        return 0;
    // The dialog manager is told that the control wants the arrow keys and characters and
    // understands EM_SETSEL.
    case wm_getdlgcode: return 0x89;
    case wm_size:
    case wm_windowposchanged: refresh(); return 0;
    case wm_setfocus:
        // Gaining the focus selects the whole text and puts the caret at its end.
        edit->sel_start = 0;
        edit->sel_end = edit->caret = edit->length();
        edit->flags |= 4;
        // Every 500 ms timer 1 flips caret_on, which makes the caret blink.
        SetTimer(hWnd, 1, 500, 0);
        repaint();
        return 0;
    case wm_killfocus:
        KillTimer(hWnd, 1);
        edit->flags &= ~4u;
        repaint();
        return 0;
    case wm_enable:
        edit->flags = (edit->flags & ~1u) | (wParam == 0 ? 1u : 0u);
        repaint();
        return 0;
    case wm_settext:
        // When the new text cannot be stored, the control keeps its old text, caret and rows.
        if (!store_window_text<false>(window, lParam))
            return 0;
        edit->text = window->text();
        edit->top_row = 0;
        edit->caret = edit->sel_start = edit->sel_end = edit->length();
        refresh();
        return 0;
    case wm_setfont: {
        const uint32_t result = control_default(hWnd, Msg, wParam, lParam);
        refresh();
        return result;
    }
    case wm_keydown:
        if (edit->disabled())
            return 0;
        // Bit 7 of a key's state is set while it is down.
        if (edit->key_down(wParam, key_state[vk_shift] & 0x80, key_state[vk_control] & 0x80, read_only))
            MessageBeep(0);
        refresh();
        return 0;
    case wm_char:
        if (edit->character(char16_t(wParam & 0xFFFF), multiline, read_only))
            MessageBeep(0);
        // Refused characters lead to a refresh too; it is skipped just where the text could not
        // have changed.
        if (!edit->disabled() && !read_only)
            refresh();
        return 0;
    case wm_timer:
        if (wParam == 1) {
            edit->caret_on ^= 1;
            repaint();
        }
        return 0;
    case wm_vscroll: {
        // 64 bits, so that no step can overflow before the clamp.
        int64_t top = edit->top_row;
        switch (wParam & 0xFFFF) {
        case 0: --top; break;
        case 1: ++top; break;
        case 2: top -= visible_rows; break;
        case 3: top += visible_rows; break;
        case 4:
        // The thumb's position comes in 16 bits, so dragging reaches row 65535 at most.
        case 5: top = wParam >> 16; break;
        case 6: top = 0; break;
        // Past the highest top on purpose of the clamp: of 20 rows with 5 visible, 19 comes back
        // to 15.
        case 7: top = int64_t(edit->rows.size()) - 1; break;
        default: break;
        }
        edit->top_row = int32_t(std::clamp<int64_t>(top, 0, highest_top));
        // The position has to be set by itself, since update_bar sends range and page alone.
        SetScrollPos(hWnd, sb_vert, uint32_t(edit->top_row), 1);
        repaint();
        return 0;
    }
    case wm_lbuttondown:
        // The focus must come first: WM_SETFOCUS selects the whole text and would overwrite the
        // caret and selection the click sets next.
        SetFocus(hWnd);
        edit->caret = edit->sel_start = edit->sel_end = edit->anchor = index_at(lParam);
        SetCapture(hWnd);
        return 0;
    case wm_mousemove:
    case wm_lbuttonup:
    case wm_cancelmode:
        // The mouse counts as dragging only while this window holds the capture taken on the
        // button press.
        if (owner->thread_capture_window().base() != window.base())
            return 0;
        edit->caret = index_at(lParam);
        // The anchor stays where the button went down, so dragging from 5 back to 2 selects 2 to 5
        // with the caret at 2.
        edit->sel_start = std::min(edit->caret, edit->anchor);
        edit->sel_end = std::max(edit->caret, edit->anchor);
        if (Msg != wm_mousemove)
            ReleaseCapture();
        refresh();
        return 0;
    case em_getsel:
        // Either pointer may be null. The indexes go out as stored, so an end set to -1 reads back
        // as -1.
        if (wParam)
            write_guest(wParam, &edit->sel_start, 4);
        if (lParam)
            write_guest(lParam, &edit->sel_end, 4);
        return 0;
    case em_setsel:
        // A start of -1 removes the selection; any other pair is stored unchecked and clamped
        // where it is used.
        if (wParam == 0xFFFFFFFF)
            edit->sel_start = edit->sel_end = 0;
        else {
            edit->sel_start = int32_t(wParam);
            edit->sel_end = int32_t(lParam);
        }
        repaint();
        return 0;
    case em_linescroll:
        // lParam counts rows and is signed, negative for up; the horizontal count in wParam is not
        // used.
        edit->top_row = int32_t(std::clamp<int64_t>(int64_t(edit->top_row) + int32_t(lParam), 0, highest_top));
        update_bar();
        repaint();
        return 0;
    case em_scrollcaret:
        edit->clamp_to_text();
        update_bar();
        repaint();
        return 0;
    // An empty text has no rows but counts as one line.
    case em_getlinecount: return uint32_t(std::max<size_t>(1, edit->rows.size()));
    case em_replacesel: {
        // What the budget leaves, the selection given back, bounds the read.
        const edit_data_t::range_t selection = edit->edit_selection();
        // With room for 100 characters, a text of 30 and 10 of them selected, 20 are kept and 80
        // may be read. The min below keeps the unsigned difference from wrapping when the text
        // already fills the room.
        const size_t kept = size_t(edit->length() - (selection.empty() ? 0 : selection.end - selection.start));
        zul::string_t<char16_t> inserted;
        if (!get_ustring_within<false>(lParam, window->text_room() - std::min(kept, window->text_room()), inserted))
            return set_last_error(error_not_enough_memory, 0);
        // Nothing is changed until the new text has been read, so a failed read leaves text and
        // selection whole. Without a selection, the insertion happens at the caret.
        edit->erase_selection();
        edit->caret = edit->clamp_index(edit->caret);
        edit->text.insert(size_t(edit->caret), inserted);
        edit->caret += inserted.length();
        edit->sel_start = edit->sel_end = edit->caret;
        refresh();
        return 0;
    }
    // Zero asks for the largest limit. A text already longer is not cut, as the limit is tested in
    // typing alone.
    case em_limittext: edit->limit = wParam ? wParam : multiline ? 0xFFFFFFFF : 0x7FFFFFFE; return 0;
    case wm_paint:
        paint_control(hWnd, [&](dc_t& dc) {
            // Read-only and disabled fields ask the parent for the static control's colours,
            // except in a 16-bit process, which is always asked for the edit colours.
            const bool plain_colors = !is_16bit && (read_only || edit->disabled());
            dc.fill_rect(area, control_brush(window, plain_colors ? wm_ctlcolorstatic : wm_ctlcoloredit, dc.handle));
            const live_handle_t<font_t> previous = dc.swap_font(font);
            rect_t text_area = area;
            if (style & ws_border)
                text_area = {area.left + 2, area.top + 1, area.right - 2, area.bottom - 1};
            const int32_t text_width = text_area.right - text_area.left;
            const bool live = !edit->disabled() && edit->focused();
            const live_handle_t<pen_t> pen = lookup_as<pen_t>(*handles, handles->stock_object(black_pen).handle());
            const auto caret_line = [&](int32_t x, int32_t top) { dc.draw_line(x, top, x, top + h, pen); };
            // An empty text has no row for the loop below to draw the caret in.
            if (edit->rows.empty() && live && edit->caret_on)
                caret_line(text_area.left, text_area.top);
            // May equal the number of rows, in which case the loop draws none.
            const size_t first_row = size_t(std::clamp<int64_t>(edit->top_row, 0, int64_t(edit->rows.size())));
            const size_t end_row = std::min(edit->rows.size(), first_row + size_t(visible_rows));
            const edit_data_t::range_t selection = edit->shown_selection();
            const uint32_t highlight = selection_highlight(owner->display_mode.bits_per_pixel);
            for (size_t i = first_row; i < end_row; ++i) {
                const font_row_entry_t& row = edit->rows[i];
                const int32_t top = text_area.top + int32_t(i - first_row) * h;
                int32_t left = text_area.left;
                if (style & es_center)
                    left += text_width / 2 - row.width / 2;
                else if (style & es_right)
                    left += text_width - row.width;
                const rect_t row_rect{left, top, text_area.right, top + h};
                const int32_t first = int32_t(row.first), last = int32_t(row.last);
                // Draws part of a row through a one-row copy in `scratch` with narrowed ends, so
                // the laid-out rows stay as they are.
                const auto piece = [&](const rect_t& r, int32_t from, int32_t to) {
                    edit->scratch.assign(1, row);
                    edit->scratch[0].first = uint32_t(from);
                    edit->scratch[0].last = uint32_t(to);
                    (dc.*dc.ops->draw_text)(r, edit->text, edit->scratch, 0, draw_text_flags::dt_noprefix);
                };
                // The selection's end is exclusive but the row's last is inclusive, hence <= on
                // one side and > on the other. Such rows are drawn in one go.
                if (!live || selection.empty() || selection.end <= first || selection.start > last)
                    (dc.*dc.ops->draw_text)(row_rect, edit->text, edit->rows, uint32_t(i), draw_text_flags::dt_noprefix);
                else {
                    // A row of characters 10 to 19 with 13 to 16 selected is drawn as 10 to 12,
                    // then 16 to 19, and then 13 to 15 over the highlight.
                    if (first < selection.start)
                        piece(row_rect, first, selection.start - 1);
                    if (selection.end <= last)
                        piece({left + width_of(first, selection.end - 1), top, text_area.right, top + h},
                              selection.end, last);
                    const int32_t from = std::max(first, selection.start), to = std::min(last, selection.end - 1);
                    const int32_t x0 = left + width_of(first, from - 1);
                    // When the selection goes on past this row, the highlight ends at the row's
                    // full width.
                    const int32_t x1 = selection.end - 1 > last ? left + row.width : left + width_of(first, selection.end - 1);
                    const rect_t selected{x0, top, x1, top + h};
                    (dc.*dc.ops->fill_rect)(selected, highlight);
                    // Saved because the DC's colours serve the remaining rows too.
                    const uint32_t text_color = dc.text_color, bk_color = dc.bk_color;
                    dc.text_color = control_white;
                    dc.bk_color = highlight;
                    piece({x0, top, text_area.right, top + h}, from, to);
                    dc.text_color = text_color;
                    dc.bk_color = bk_color;
                }
                // A caret belongs to the row whose start it has reached, up to the next row's
                // start: with rows starting at 0 and 10, caret 10 shows in the second. The last
                // row takes any position after its start.
                const int32_t caret = edit->clamp_index(edit->caret);
                if (live && edit->caret_on && first <= caret &&
                    (i + 1 == edit->rows.size() || caret < int32_t(edit->rows[i + 1].first)))
                    caret_line(left + width_of(first, caret - 1), top);
            }
            // Drawing must hand the DC back with the font it came with.
            dc.swap_font(previous);
        });
        return 0;
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
