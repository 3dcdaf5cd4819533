// The list view's geometry: the heights it lays rows out by, the vertical
// bar's range, WM_PAINT's header and rows, and the hit test.

#include "cpu/i386.h"
#include "windows/controls/control_colors.h"
#include "windows/controls/listview_control.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/pen.h"
#include "windows/user/image_list.h"

#include <algorithm>
#include <limits>

namespace windows {

using namespace listview;
using namespace draw_text_flags;
using rect_t = wintypes::rect_t;

namespace {

// sif_range_page joins SIF_RANGE and SIF_PAGE, so setting the range does not pass a thumb
// position.
constexpr uint32_t sb_horz = 0, sb_vert = 1, sif_range_page = 3;
constexpr uint32_t header_line = 0xFF404040;
constexpr uint32_t ps_solid = 0;
// Cell texts stay on one line, show an ampersand as itself and end in an ellipsis when the cell is
// too narrow.
constexpr uint32_t cell_flags = dt_singleline | dt_noprefix | dt_end_ellipsis;

// Column sums run in 64 bits; a rectangle edge past the 32-bit range is
// off every surface anyway.
int32_t edge(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The two alignment bits can also hold 3, which draws left like 0.
uint32_t cell_alignment(const listview_data_t::column_t& column)
{
    switch (column.alignment()) {
    case lvcfmt_right: return dt_right;
    case lvcfmt_center: return dt_center;
    default: return 0;
    }
}

} // namespace

// Null both without list-view state and when the slot's value names no live list; callers then
// pass -1 as the icon size.
imagelist_t* listview_control_t::small_images() const
{
    const listview_data_t* list = state();
    return list ? list->image_lists[lvsil_small].list.object() : nullptr;
}

// Worked out anew on each call, so it follows a changed font, style, image list or client size.
// Without a font the height counts as 0.
layout_t listview_control_t::metrics() const
{
    const live_handle_t<font_t> font = process.control_font(*window.object());
    const imagelist_t* images = small_images();
    return layout(style(), font ? font->height() : 0, images ? int32_t(images->cy) : -1,
                  window->client_area().bottom);
}

void listview_control_t::scroll_update(bool force)
{
    const listview_data_t* list = state();
    if (!list)
        return;
    // Count and page are copied before the bars change, and `list` is not touched after this line.
    const int32_t page = metrics().count_per_page, n = list->count();
    const bool need = n > page;
    const auto visible = [](const handle_allocation_t<wnd_t>& bar) {
        return bar.object() && (bar.object()->style() & ws_visible);
    };
    // Read before ShowScrollBar, which changes the very visibility being compared.
    bool changed = force || need != visible(window->vscroll);
    process.ShowScrollBar(hwnd, sb_vert, need);
    // The range ends at the last useful top row: 25 items with a page of 10 scroll from 0 to 15.
    process.set_control_scroll_range(*window.object(), sif_range_page, std::max(0, n - page), page);
    // A horizontal bar still showing is about to be hidden, which uncovers client area, so it
    // forces a repaint too.
    if (visible(window->hscroll))
        changed = true;
    process.ShowScrollBar(hwnd, sb_horz, 0);
    if (changed)
        repaint();
}

void listview_control_t::paint()
{
    process.paint_control(hwnd, [&](dc_t& dc) {
        // The parent's brush first: its answer runs guest code, so the
        // items are read only after it.
        const uint32_t parent = window->parent_handle();
        live_handle_t<brush_t> brush =
            lookup_as<brush_t>(*process.handles, process.listview_send(parent, wm_ctlcolorlistbox, dc.handle, hwnd));
        // An answer that names no live brush falls back to what `control_default` gives for the
        // same message.
        if (!brush)
            brush = lookup_as<brush_t>(*process.handles,
                                       process.control_default(parent, wm_ctlcolorlistbox, dc.handle, hwnd));
        // Looked up only now, since the parent's handler may have replaced the state or removed
        // it.
        listview_data_t* list = state();
        if (!list)
            return;
        const live_handle_t<font_t> font = process.control_font(*window.object());
        dc.swap_font(font);
        const uint32_t s = style();
        const int32_t h = font ? font->height() : 0;
        const rect_t area = window->client_area();
        const int32_t width = area.right, height = area.bottom;
        const imagelist_t* images = small_images();
        const layout_t metrics = layout(s, h, images ? int32_t(images->cy) : -1, height);
        rect_t bounds;

        // The header: a face band, separator lines unless the header has
        // no sort buttons, a raised cell per column and an open one after.
        int32_t rows_top = 0;
        if (!(s & lvs_nocolumnheader)) {
            const int32_t hb = h + 2;
            const bool lines = !(s & lvs_nosortheader);
            (dc.*dc.ops->fill_rect)({0, 0, width, hb}, control_face);
            const live_handle_t<pen_t> pen = process.handles->create<pen_t>(ps_solid, 1, header_line);
            if (lines)
                dc.draw_line(0, hb, width, hb, pen);
            const uint32_t saved_bk = dc.bk_color;
            // The header texts take the band's colour as their background; the old colour is put
            // back after the last cell, because the rows use the dc's own.
            dc.bk_color = control_face;
            // Without separator lines each frame starts one pixel further left and up, so its left
            // edge meets the previous frame's right edge at right - 1.
            const int32_t lift = lines ? 0 : 1;
            int64_t x = 0;
            for (const listview_data_t::column_t& column : list->columns) {
                // A column that starts past the client area ends the loop, and `x` then also rules
                // out the open cell below.
                if (x >= width)
                    break;
                const int64_t right = x + column.width();
                if (lines)
                    dc.draw_line(edge(right), 0, edge(right), hb, pen);
                (dc.*dc.ops->frame_rect)({edge(x - lift), -lift, edge(right - 1), hb}, control_white, control_shadow);
                dc.draw_text({edge(x + 6), 1, edge(right - 6), hb - 1}, column.text, cell_flags | cell_alignment(column),
                             bounds);
                x = right;
            }
            // The right edge is put 10 pixels past the client area, so this last cell shows no
            // right border.
            if (x < width)
                (dc.*dc.ops->frame_rect)({edge(x - lift), -lift, width + 10, hb}, control_white, control_shadow);
            dc.bk_color = saved_bk;
            // The pen was made for this one paint and is given back here.
            if (pen)
                pen->release(pen.handle());
            // The background starts right under the band, above the first row: with h 16 and lines
            // it begins at 19, while layout's header height puts row text from 21 on.
            rows_top = lines ? hb + 1 : hb;
        }
        dc.fill_rect({0, rows_top, width, height}, brush);

        // The rows from the top one down to the bottom edge.
        const int32_t ih = metrics.item_height;
        const bool focused = list->flags & 4;
        const uint32_t highlight = selection_highlight(process.owner->display_mode.bits_per_pixel);
        // Without the focus a selected item keeps its normal text colour on the face colour; with
        // it, the text turns white on the highlight.
        const uint32_t selection = focused ? highlight : control_face;
        const bool full_row = list->extended_style & lvs_ex_fullrowselect;
        // Bit 0 is UISF_HIDEFOCUS, which suppresses the focus rectangle.
        const bool hide_focus = window->ui_state & 1;
        const uint32_t saved_text = dc.text_color, saved_bk = dc.bk_color;
        const auto restore = [&] {
            dc.text_color = saved_text;
            dc.bk_color = saved_bk;
        };
        const auto select_colours = [&] {
            if (focused)
                dc.text_color = control_white;
            dc.bk_color = selection;
        };
        for (int64_t i = std::max(0, list->top_index); i < list->count(); ++i) {
            // With header 21, row height 17 and top row 3, item 5 is drawn at 21 + 2 * 17 = 55.
            // The loop runs to the bottom edge, so a partly visible last row is drawn although the
            // page count leaves it out.
            const int64_t y64 = metrics.header_height + (i - list->top_index) * int64_t(ih);
            if (y64 >= height)
                break;
            const int32_t y = int32_t(y64);
            listview_data_t::item_t& item = list->items[size_t(i)];
            const bool selected = item.state() & lvis_selected;
            // In full-row mode the colours are set once and hold for all cells until the row ends;
            // otherwise only the first cell is marked and the colours are restored after each
            // cell.
            if (full_row && selected) {
                select_colours();
                (dc.*dc.ops->fill_rect)({0, y, width, y + ih}, selection);
            }
            int64_t x = 0;
            for (size_t c = 0; c < list->columns.size() && x < width; ++c) {
                const listview_data_t::column_t& column = list->columns[c];
                const int64_t left = x;
                x += column.width();
                // An item holds texts only up to the highest subitem set, so cells beyond them
                // keep the background.
                if (c >= item.texts.size())
                    continue;
                const uint32_t alignment = column.alignment();
                const int32_t pad = alignment == 0 ? (c == 0 ? 4 : 6) : 2;
                rect_t text = {edge(left + pad), y, edge(x - (alignment == lvcfmt_right ? 6 : 2)), y + ih};
                if (c == 0 && images) {
                    // For a left-aligned first column this is x 2, the icon's left edge in the
                    // data's `hit_test`; change both together.
                    const int32_t icon_left = text.left - 2;
                    // An image index outside the list, such as -1, draws no icon, but the text
                    // still moves right so that all labels line up.
                    if (item.image() >= 0 && uint32_t(item.image()) < images->count())
                        if (const live_handle_t<icon_t>& icon = images->images[size_t(item.image())].holder())
                            dc.draw_icon({icon_left, y, edge(int64_t(icon_left) + images->cx),
                                          edge(int64_t(y) + images->cy)},
                                         icon);
                    text.left = edge(int64_t(icon_left) + images->cx + 2);
                }
                const uint32_t flags = cell_flags | cell_alignment(column);
                rect_t measured;
                // This call only measures. Half the spare height, rounded up, then lowers the
                // text: 14 pixels of text in a 17-pixel row move down (17 - 14 + 1) / 2 = 2.
                dc.draw_text(text, item.texts[c], flags | dt_calcrect, measured);
                text.top += (ih - (measured.bottom - measured.top) + 1) / 2;
                // The mark reaches 2 pixels left and 6 right of the measured text, but not past
                // the cell's text area.
                const rect_t marked = {measured.left - 2, y, std::min(measured.right + 6, text.right), y + ih};
                if (c == 0 && selected && !full_row) {
                    (dc.*dc.ops->fill_rect)(marked, selection);
                    select_colours();
                }
                dc.draw_text(text, item.texts[c], flags, bounds);
                if (c == 0) {
                    // The hit test's label is the cell's whole text area, not just the letters: a
                    // 100-pixel left-aligned column without icons runs from 4 to 98, so 94.
                    item.label_width = text.right - text.left;
                    if (!full_row && (item.state() & lvis_focused) && focused && !hide_focus)
                        (dc.*dc.ops->focus_rect)(selected ? marked : measured);
                }
                if (!full_row)
                    restore();
            }
            restore();
        }
    });
}

uint32_t listview_control_t::hit_test(uint32_t info, bool subitem)
{
    // The words are x, y, flags, iItem and iSubItem. Only the point's 8 bytes are read, and
    // LVM_HITTEST writes back 16 bytes, because its caller may pass the shorter structure without
    // iSubItem. Without state nothing is written and the result is -1.
    int32_t words[5];
    process.cpu->memory_read_block(reinterpret_cast<uint8_t*>(words), info, 8, false);
    const listview_data_t* list = state();
    if (!list)
        return 0xFFFFFFFF;
    const imagelist_t* images = small_images();
    const rect_t area = window->client_area();
    const listview_data_t::hit_t hit =
        list->hit_test(words[0], words[1], area.right, area.bottom, metrics(), images ? int32_t(images->cx) : -1);
    words[2] = int32_t(hit.flags);
    words[3] = hit.item;
    words[4] = hit.subitem;
    process.cpu->memory_write_block(info, reinterpret_cast<const uint8_t*>(words), subitem ? 20 : 16, false);
    return uint32_t(hit.result);
}

} // namespace windows
