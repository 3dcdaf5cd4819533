// The "SysTabControl32" class: one row of text tabs over a raised page,
// the selected one merged with the page; the parent may veto a change.

#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/controls/tab_data.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/pen.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t tcif_text = 1;
constexpr uint32_t white_pen = 6;

constexpr named_stop_t stops[] = {
    {0x1302, "tcm_GETIMAGELIST"},    {0x1303, "tcm_SETIMAGELIST"},    {0x1305, "tcm_GETITEMA"},
    {0x1306, "tcm_SETITEMA"},        {0x1308, "tcm_DELETEITEM"},      {0x1309, "tcm_DELETEALLITEMS"},
    {0x130A, "tcm_GETITEMRECT"},     {0x130D, "tcm_HITTEST"},         {0x130E, "tcm_SETITEMEXTRA"},
    {0x1328, "tcm_ADJUSTRECT"},      {0x1329, "tcm_SETITEMSIZE"},     {0x132A, "tcm_REMOVEIMAGE"},
    {0x132B, "tcm_SETPADDING"},      {0x132C, "tcm_GETROWCOUNT"},     {0x132D, "tcm_GETTOOLTIPS"},
    {0x132E, "tcm_SETTOOLTIPS"},     {0x132F, "tcm_GETCURFOCUS"},     {0x1330, "tcm_SETCURFOCUS"},
    {0x1332, "tcm_DESELECTALL"},     {0x1333, "tcm_HIGHLIGHTITEM"},   {0x1334, "tcm_SETEXTENDEDSTYLE"},
    {0x1335, "tcm_GETEXTENDEDSTYLE"}, {0x133C, "tcm_GETITEMW"},       {0x133D, "tcm_SETITEMW"},
};

using rect_t = wintypes::rect_t;

// The pens of the tabs' edges.
struct tab_pens_t {
    dc_t::pen_handle_t white, face, dark_shadow, shadow;
};

// One tab's label and edges; the neighbours of the selected tab leave it
// the shared edge, and the selected tab erases the page's top under it.
void draw_tab(dc_t& dc, const tab_data_t& tabs, size_t i, const tab_pens_t& pens, bool focus)
{
    const tab_data_t::item_t& item = tabs.items[i];
    const auto [l, t, r, b] = item.rect;
    // Compared in 64 bits, so a selection of -1 matches no tab.
    const bool selected = int64_t(i) == tabs.selection;
    const int32_t s = selected ? 1 : 0;
    rect_t bounds;
    dc.draw_text({l + 6, t + 2 - s, r, b}, item.text, 0x820, bounds);
    // The selected tab grows 2 pixels to the left, up and right and 1 down, over its neighbours
    // and the page. With a font height of 13 the tabs and the page's top meet at y = 19, and the
    // selected tab's bottom becomes 20, so its last row is the page's first.
    const rect_t edge = selected ? rect_t{l - 2, t - 2, r + 2, b + 1} : item.rect;
    const auto [L, T, R, B] = edge;
    if (selected && focus)
        (dc.*dc.ops->focus_rect)({l + 1, t, r - 1, b - 1});
    // The tab just after the selected one leaves out its left edge, as the selected tab's right
    // edge stands there. The test for i == 0 matters with no selection: i - 1 is then -1, equal to
    // the selection, and the first tab would lose its left edge.
    if (int64_t(i) - 1 != tabs.selection || i == 0) {
        dc.draw_line(L, B - 1, L, T + 2, pens.white);
        dc.draw_line(L, T + 2, L + 2, T, pens.white);
    }
    dc.draw_line(L + 2, T, R - 3, T, pens.white);
    // Likewise the tab just before the selected one leaves out its right edge. The last tab keeps
    // its own, since tcm_setcursel accepts only indexes below the count.
    if (int64_t(i) + 1 != tabs.selection) {
        dc.draw_line(R - 2, T + 1, R - 1, T + 2, pens.dark_shadow);
        dc.draw_line(R - 1, T + 2, R - 1, B - 1, pens.dark_shadow);
        dc.draw_line(R - 2, T + 2, R - 2, B - 1, pens.shadow);
    }
    // Painted over the page's white top line, which wm_paint has drawn before the tabs.
    if (selected)
        dc.draw_line(L + 1, B - 1, R - 2, B - 1, pens.face);
}

} // namespace

// Handles one message with the state that open_control finds for the window. Messages without a
// case, and calls without a state, go to control_default. Selecting and laying out are done by
// messages to the same window, so keys, clicks and the program's own calls share one path.
uint32_t windows_process_t::__TabWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<tab_data_t> call = open_control<tab_data_t>(*this, hWnd, Msg, wParam, lParam, stops);
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    tab_data_t* const tabs = call.state;

    const live_handle_t<font_t> font = control_font(*window.object());
    // The tab strip is hf + 6 high here, in painting and in tab_data_t::layout; the three must
    // agree, or the tabs part from the page.
    const int32_t hf = font ? font->height() : 0;
    const auto repaint = [&] { repaint_client_now(window); };
    // Goes through tcm_setcursel, so a key or a click gets the same range check, parent's veto and
    // notifications as a program's request.
    const auto select = [&](int64_t index) { send_message<false>(hWnd, tcm_setcursel, uint32_t(index), 0); };

    switch (Msg) {
    case wm_nccreate: return 1;
    case wm_setfocus:
    case wm_killfocus:
    case wm_enable:
        keep_focus_and_enable(tabs->flags, Msg, wParam);
        repaint();
        return 0;
    case wm_paint:
        paint_control(hWnd, [&](dc_t& dc) {
            const rect_t area = window->client_area();
            const live_handle_t<font_t> previous = dc.swap_font(font);
            const rect_t page{0, hf + 6, area.right, area.bottom};
            (dc.*dc.ops->frame_rect)(page, control_white, control_dark_shadow);
            (dc.*dc.ops->frame_rect)({1, page.top + 1, page.right - 1, page.bottom - 1}, control_face,
                                     control_shadow);
            (dc.*dc.ops->fill_rect)({0, 0, area.right, hf + 6}, control_face);
            dc.text_color = control_black;
            dc.bk_mode = 1;
            // Cosmetic pens made for this paint only and deleted after the last tab; white is a
            // stock pen and is not deleted.
            const uint32_t made[3] = {CreatePen(0, 1, 0xC8D0D4), CreatePen(0, 1, 0x404040), CreatePen(0, 1, 0x808080)};
            const tab_pens_t pens{lookup_as<pen_t>(*handles, handles->stock_object(white_pen).handle()),
                                  lookup_as<pen_t>(*handles, made[0]), lookup_as<pen_t>(*handles, made[1]),
                                  lookup_as<pen_t>(*handles, made[2])};
            // Bit 0 of ui_state hides the focus rectangle even while the control has the focus.
            const bool focus = (tabs->flags & 4) && !(window->ui_state & 1);
            for (size_t i = 0; i < tabs->items.size(); ++i)
                draw_tab(dc, *tabs, i, pens, focus);
            for (const uint32_t pen : made)
                DeleteObject(pen);
            dc.swap_font(previous);
        });
        return 0;
    // Asks a dialog to leave the arrow keys to the control; wm_keydown below needs them to move
    // the selection.
    case wm_getdlgcode: return 1;
    case wm_keydown: {
        // Signed 64-bit copies, so that count - 1 and comparisons with a selection of -1 don't
        // wrap.
        const int64_t count = tabs->count(), current = tabs->selection;
        // End, Home, Left and Right. With no selection, Left and Right do nothing while End and
        // Home pick a tab; Home on an empty control is turned down by tcm_setcursel, as 0 is not
        // below the count.
        if (wParam == 0x23 && count > 0 && current != count - 1)
            select(count - 1);
        else if (wParam == 0x24 && current != 0)
            select(0);
        else if (wParam == 0x25 && current > 0)
            select(current - 1);
        else if (wParam == 0x27 && current >= 0 && current < count - 1)
            select(current + 1);
        return 0;
    }
    case wm_updateuistate:
        // The default handling goes first, because the repaint reads ui_state.
        control_default(hWnd, Msg, wParam, lParam);
        repaint();
        return 0;
    case wm_lbuttondown: {
        SetFocus(hWnd);
        // Each half is sign-extended: 0xFFFF is -1, left of or above the tabs, not 65535.
        const int32_t hit = tabs->hit(int16_t(lParam & 0xFFFF), int16_t(lParam >> 16));
        if (hit >= 0)
            select(hit);
        return 0;
    }
    case tcm_getitemcount: return tabs->count();
    case tcm_insertitema:
    case tcm_insertitemw: {
        uint32_t item[7];
        read_guest(lParam, item, sizeof item);
        zul::string_t<char16_t> text;
        // Only the mask in item[0] and the text pointer in item[3] are used. Without the text bit
        // or with a null pointer the tab gets an empty label.
        if ((item[0] & tcif_text) && item[3])
            text = Msg == tcm_insertitemw ? get_ustring<true>(item[3], -1) : get_ustring<false>(item[3], -1);
        const uint32_t index = tabs->insert(wParam, std::move(text));
        if (index == tab_data_t::no_room)
            return index;
        // Setting the minimum width to its present value lays out every tab again. The new tab has
        // no place until then, and those after it must move right.
        __TabWndProc(hWnd, tcm_setmintabwidth, 0, uint32_t(tabs->min_tab_width));
        return index;
    }
    case tcm_getcursel: return uint32_t(tabs->selection);
    case tcm_setcursel: {
        // An index of -1 arrives as 0xFFFFFFFF and fails the range check, so this message can't
        // clear a selection. Choosing the current tab again sends no notification.
        if (wParam >= tabs->count() || int64_t(wParam) == tabs->selection)
            return 0;
        const live_handle_t<wnd_t> parent = window->parent();
        if (!parent) {
            tabs->selection = int32_t(wParam);
            repaint();
            return 0;
        }
        const uint32_t id = window->get_long(gwl_id);
        // The parent is asked while the old tab is still selected; any nonzero answer keeps it.
        if (send_wm_notify(parent, hWnd, id, tcn_selchanging) != 0)
            return 0;
        // Stored before tcn_selchange, so a parent that asks for the selection while handling it
        // gets the new tab.
        tabs->selection = int32_t(wParam);
        send_wm_notify(parent, hWnd, id, tcn_selchange);
        repaint();
        return 0;
    }
    case tcm_setmintabwidth:
        tabs->min_tab_width = int32_t(lParam);
        // At the minimum of 45, a text 30 pixels wide gives a tab of 45 (30 + 12 is less) and one
        // of 50 gives 62.
        tabs->layout(hf, [&](const zul::string_t<char16_t>& text) { return font_t::string_width(font.object(), text, 0x800); });
        return 0;
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
