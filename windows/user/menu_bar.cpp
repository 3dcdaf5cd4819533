// A window's menu bar in its non-client area: the items drawn in a row
// below the caption, the item under the mouse framed raised (sunken while
// the bar is pressed), and which item that is.

#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/user/menu.h"
#include "windows/user/window.h"

namespace windows {

namespace {

using wintypes::rect_t;

using draw_text_flags::dt_hideprefix;
constexpr uint32_t dt_singleline = 0x20, transparent = 1;
constexpr uint32_t pressed = 8;
constexpr uint32_t black = 0xFF000000, grey = 0xFF808080, face = 0xFFD4D0C8, white = 0xFFFFFFFF;
constexpr int32_t bar_height = 19;
// Index of the bar's entry in nc_buttons; menu_loop uses the same index when it sets the pressed
// bit.
constexpr size_t bar_part = 6;

} // namespace

void windows_process_t::draw_menu_bar(const live_handle_t<wnd_t>& window, dc_t& d, const rect_t& inside, bool active)
{
    const menu_t* menu = window->menu.object();
    if (!menu)
        return;
    const dc_t::depth_ops_t& ops = *d.ops;
    const rect_t bar{inside.left, inside.top, inside.right, inside.top + bar_height};
    // Drawing also records where the bar is, relative to the window's corner. The hit test below
    // and menu_loop read this rectangle, so they depend on the bar having been drawn.
    wnd_t::nc_button_t& part = window->nc_buttons[bar_part];
    part.rect[0] = bar.left, part.rect[1] = bar.top, part.rect[2] = bar.right, part.rect[3] = bar.bottom;
    (d.*ops.fill_rect)(bar, face);
    const live_handle_t<font_t> previous = d.swap_font(handles->ui_font);
    const uint32_t saved_mode = d.bk_mode, saved_color = d.text_color;
    d.bk_mode = transparent;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const menu_item_t& item = menu->items[i];
        // Item rectangles count from the bar's corner, and the top edge moves down one pixel. With
        // the bar at left 3 and top 22, an item {0, 0, 40, 19} is drawn in {3, 23, 43, 41}.
        rect_t r{bar.left + item.rect[0], bar.top + item.rect[1] + 1, bar.left + item.rect[2], bar.top + item.rect[3]};
        if (int32_t(i) == window->hot_button) {
            if (part.state & pressed) {
                (d.*ops.frame_rect)(r, grey, white);
                // Moving the left and top edges shifts the label one pixel right and down while
                // the bar is pressed.
                ++r.left, ++r.top;
            } else {
                (d.*ops.frame_rect)(r, white, grey);
            }
        }
        d.text_color = active ? black : grey;
        rect_t out;
        draw_state_text(d, {r.left + 6, r.top + 2, r.right, r.bottom}, item.label,
                        (item.flags & (mf_grayed | mf_disabled)) != 0, dt_singleline | dt_hideprefix, out);
    }
    d.bk_mode = saved_mode;
    d.text_color = saved_color;
    d.swap_font(previous);
}

int32_t windows_process_t::track_menu_bar_hot_item(const live_handle_t<wnd_t>& window, int32_t x, int32_t y)
{
    // -1 stands for no item, and is also the result when the window has no menu.
    int32_t hot = -1;
    if (const menu_t* menu = window->menu.object()) {
        const int32_t qx = x - window->nc_buttons[bar_part].rect[0], qy = y - window->nc_buttons[bar_part].rect[1];
        for (size_t i = 0; i < menu->items.size(); ++i) {
            const int32_t* r = menu->items[i].rect;
            if (r[0] <= qx && qx < r[2] && r[1] <= qy && qy < r[3])
                hot = int32_t(i);
        }
    }
    // The new index is stored before WM_NCPAINT goes out, since draw_menu_bar reads hot_button to
    // choose the framed item. An unchanged index sends nothing, so moves within one item cause no
    // repaint.
    if (hot != window->hot_button) {
        window->hot_button = hot;
        send_message<false>(window.handle(), wm_ncpaint, 1, 0);
    }
    return hot;
}

} // namespace windows
