// The popup-menu window procedure of class "#32768": a raised three-pixel
// frame around the items of the menu named by the window's first extra
// long, the selected item in the highlight colours, disabled items etched
// and checked ones with the check mark.

#include "board/system.h"
#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/menu_window.h"
#include "windows/user/nibble_art.h"

#include <array>
#include <memory>
#include <string_view>

namespace windows {

namespace {

using wintypes::rect_t;

constexpr uint32_t ma_noactivate = 3;
constexpr uint32_t dcx_window = 0x1, dcx_cache = 0x2, dcx_intersectrgn = 0x80, dcx_nodeletergn = 0x40000;
using draw_text_flags::dt_hideprefix;
constexpr uint32_t dt_singleline = 0x20, transparent = 1;
// Displays of 8 bits per pixel or fewer use highlight_8bpp for the selected item's band, deeper
// ones use highlight.
constexpr uint32_t black = 0xFF000000, grey = 0xFF808080, dark = 0xFF404040, face = 0xFFD4D0C8,
                   white = 0xFFFFFFFF, highlight_8bpp = 0xFF000080, highlight = 0xFF0A246A;
// The frame width is the sum of the three one-pixel rings drawn for WM_NCPAINT, and menu_loop adds
// the same 3 pixels on each side. label_left leaves room for the 16-pixel check mark and one pixel
// more.
constexpr int32_t frame = 3, label_left = 17;

// The check mark, drawn at the item's left edge one pixel down.
constexpr std::array<std::string_view, 16> check_art = {
    "................", "................", "................", "................",
    "..........K.....", ".........KK.....", "....K...KKK.....", "....KK.KKK......",
    "....KKKKK.......", ".....KKK........", "......K.........", "................",
    "................", "................", "................", "................",
};

// Runs at compile time and packs each row of 16 characters into one 64-bit word, four bits per
// pixel. Each string must therefore keep its 16 characters.
constexpr std::array<uint64_t, 16> make_check_rows()
{
    std::array<uint64_t, 16> rows{};
    for (size_t row = 0; row < 16; ++row)
        rows[row] = pack_nibble_row(nibble_indexes(check_art[row]));
    return rows;
}
constexpr std::array<uint64_t, 16> check_rows = make_check_rows();

// Index 0 is the mark's own colour: white on the highlight band.
constexpr std::array<uint32_t, 16> check_colors = {black, grey, face, white, dark};
constexpr std::array<uint32_t, 16> check_colors_highlighted = {white, grey, face, white, dark};

} // namespace

uint32_t windows_process_t::__MenuWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return DefWindowProcAW<false>(hWnd, Msg, wParam, lParam);
    switch (Msg) {
    case wm_nccreate:
        // The window's private data is attached before the default procedure runs, and that
        // procedure's answer decides whether creation goes on.
        window->extra = std::make_unique<menu_data_t>();
        break;
    case wm_nccalcsize: {
        if (wParam)
            machine->fatal_error("WM_NCCALCSIZE called with wparam != 0\n");
        int32_t rect[4];
        read_guest(lParam, rect, sizeof rect);
        // Leaves the client area at exactly the size of the menu's items: a window rectangle {100,
        // 50, 226, 136} becomes {103, 53, 223, 133}, which is 120 by 80. Item rectangles can then
        // be used as client coordinates when painting.
        rect[0] += frame, rect[1] += frame, rect[2] -= frame, rect[3] -= frame;
        write_guest(lParam, rect, sizeof rect);
        return 0;
    }
    case wm_ncpaint: {
        // For WM_NCPAINT, wParam carries the update region. Drawing is clipped to it, and the
        // region stays with its owner rather than being deleted with the DC.
        const uint32_t hdc = GetDCEx(hWnd, wParam, dcx_window | dcx_cache | dcx_intersectrgn | dcx_nodeletergn);
        if (const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, hdc)) {
            dc_t& d = *dc.object();
            static constexpr uint32_t edges[3][2] = {{face, dark}, {white, grey}, {face, face}};
            // The DC covers the whole window and rect[2] and rect[3] hold its width and height, so
            // the frame starts at (0, 0). Each pass draws one ring and moves in by a pixel.
            rect_t r{0, 0, window->rect[2], window->rect[3]};
            for (const auto& edge : edges) {
                (d.*d.ops->frame_rect)(r, edge[0], edge[1]);
                r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            }
        }
        ReleaseDC(hWnd, hdc);
        return 0;
    }
    case wm_erasebkgnd:
        // Fills the client area with the face colour, on which paint_popup relies: it draws text
        // transparently and paints no background for items that are not lit.
        if (const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, wParam))
            (dc.object()->*dc->ops->fill_rect)(window->client_area(), face);
        return 0;
    // A click on a popup must not activate it, so the owner keeps its active caption while the
    // menu is open.
    case wm_mouseactivate: return ma_noactivate;
    case wm_paint: {
        const uint8_t zeros[64] = {};
        // BeginPaint and EndPaint fill and read their structure through a guest address, hence the
        // zeroed 64 bytes on the guest stack.
        guest_stack_buffer_t block(*cpu, sizeof zeros, const_cast<uint8_t*>(zeros), sizeof zeros, false);
        const uint32_t hdc = BeginPaint(hWnd, block.address());
        // The menu is looked up by handle at each paint, so one destroyed in the meantime draws
        // nothing. BeginPaint and EndPaint stay paired in that case too, which keeps the window
        // from being asked to paint again without end.
        const live_handle_t<menu_t> menu = lookup_as<menu_t>(*handles, window->get_long(0));
        if (const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, hdc); dc && menu)
            paint_popup(*menu.object(), *dc.object());
        EndPaint(hWnd, block.address());
        return 0;
    }
    default: break;
    }
    return DefWindowProcAW<false>(hWnd, Msg, wParam, lParam);
}

void windows_process_t::paint_popup(const menu_t& menu, dc_t& d)
{
    const dc_t::depth_ops_t& ops = *d.ops;
    d.bk_color = face;
    d.bk_mode = transparent;
    const live_handle_t<font_t> previous = d.swap_font(handles->ui_font);
    for (const menu_item_t& item : menu.items) {
        const rect_t r{item.rect[0], item.rect[1], item.rect[2], item.rect[3]};
        // A separator is a two-pixel line, grey above white, four pixels below the item's top. It
        // has no label, check mark or highlight, so the rest is skipped.
        if (item.flags & mf_separator) {
            (d.*ops.frame_rect)({r.left + 1, r.top + 4, r.right - 1, r.top + 6}, grey, white);
            continue;
        }
        const bool unavailable = item.flags & (mf_grayed | mf_disabled);
        const bool lit = item.flags & mf_hilite;
        if (lit) {
            (d.*ops.fill_rect)(r, owner->display_mode.bits_per_pixel <= 8 ? highlight_8bpp : highlight);
            // An unavailable item under the highlight is told apart by grey text alone, since it
            // is not etched there.
            d.text_color = unavailable ? grey : white;
        } else {
            d.text_color = black;
        }
        if (item.flags & mf_checked)
            d.draw_nibble_image(r.left, r.top + 1, check_rows.data(), 1,
                                (lit ? check_colors_highlighted : check_colors).data());
        // A highlighted item is drawn flat, also when it is unavailable.
        const bool etched = unavailable && !lit;
        rect_t out;
        const rect_t label{r.left + label_left, r.top + 2, r.right, r.bottom};
        draw_state_text(d, label, item.label, etched, dt_singleline | dt_hideprefix, out);
        if (!item.shortcut.empty()) {
            // Shortcuts share one column, placed after the menu's widest label. With an item at
            // left 0 and a label column of 60, labels start at 17 and shortcuts at 17 + 60 + 8 =
            // 85.
            const rect_t shortcut{label.left + int32_t(menu.label_column_width) + 8, label.top, r.right, r.bottom};
            draw_state_text(d, shortcut, item.shortcut, etched, dt_singleline | dt_hideprefix, out);
        }
    }
    // The font is put back, while the text colour and background settings stay changed in the DC.
    d.swap_font(previous);
}

} // namespace windows
