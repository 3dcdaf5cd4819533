// The modal menu loop of a window's menu bar, driven by the mouse alone:
// level 0 is the bar, levels 1-7 the popups opened from it, each shown by
// a "#32768" window made on first use and hidden for reuse until the loop
// ends. Keys are translated and dispatched as usual while it runs.

#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/thread_messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/menu.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

#include <array>

namespace windows {

namespace {

using wintypes::rect_t;

constexpr int32_t wh_msgfilter = -1;
constexpr uint32_t msgf_menu = 2;
constexpr uint32_t pm_noremove = 0;
constexpr uint32_t hwnd_topmost = 0xFFFFFFFF;
constexpr uint32_t swp_nosize = 0x1, swp_nomove = 0x2, swp_noactivate = 0x10, swp_showwindow = 0x40,
                   swp_hidewindow = 0x80;
constexpr uint32_t popup_style = ws_child | ws_clipsiblings | ws_border;
constexpr uint32_t mf_mouseselect = 0x8000;
constexpr uint32_t idc_arrow = 0x7F00;
constexpr uint32_t pressed = 8;
constexpr size_t bar_part = 6;
// The bar and seven popups: a popup item on the seventh popup opens
// nothing, as there is no eighth.
constexpr uint32_t level_count = 8;
// A level no press can have.
constexpr uint32_t no_press = 100;
// Must equal the frame width that the "#32768" window procedure takes off each side, or the hit
// areas computed here drift away from the drawn items.
constexpr int32_t popup_frame = 3;

struct menu_level_t {
    live_handle_t<menu_t> menu;
    // The owner for the bar, else the popup window once made.
    live_handle_t<wnd_t> window;
    // The items' area on the screen.
    rect_t area;
    // Index into the menu's items, -1 for none. It is kept apart from mf_hilite because a
    // separator can be selected without being lit.
    int32_t selected = -1;
};

// Highlighting lives in the menu's own items, so it outlasts a popup window. It is wiped when a
// level opens and before each new selection, which leaves at most one item lit.
void clear_highlights(menu_t& menu)
{
    for (menu_item_t& item : menu.items)
        item.flags &= ~mf_hilite;
}

bool is_mouse_message(uint32_t msg)
{
    return (msg >= wm_mousemove && msg <= 0x20E) || (msg >= wm_ncmousemove && msg <= 0xAC);
}

bool is_button_up(uint32_t msg)
{
    return msg == wm_lbuttonup || msg == wm_rbuttonup || msg == wm_mbuttonup || msg == wm_nclbuttonup ||
           msg == wm_ncrbuttonup || msg == wm_ncmbuttonup;
}

} // namespace

void windows_process_t::menu_loop(const live_handle_t<wnd_t>& window, uint8_t enter_flag, uint8_t exit_flag)
{
    const live_handle_t<menu_t> bar = window->menu;
    if (!bar)
        return;
    const uint32_t hwnd = window.handle();
    ReleaseCapture();
    menu_window = window;
    send_message<false>(hwnd, wm_entermenuloop, enter_flag, 0);
    send_message<false>(hwnd, wm_initmenu, bar.handle(), 0);

    std::array<menu_level_t, level_count> levels;
    clear_highlights(*bar.object());
    // The window's rectangle is relative to its parent's client area and the bar's to the window's
    // corner, so both offsets are added. With a parent origin of (100, 50), a window at (10, 20)
    // and a bar at (3, 22), the bar's area starts at (113, 92) on the screen.
    const wintypes::point_t origin = window->parent_client_origin();
    const int32_t corner_x = origin.x + window->rect[0], corner_y = origin.y + window->rect[1];
    wnd_t::nc_button_t& bar_button = window->nc_buttons[bar_part];
    const int32_t* bar_rect = bar_button.rect;
    levels[0] = {bar, window,
                 rect_t{corner_x + bar_rect[0], corner_y + bar_rect[1], corner_x + bar_rect[2], corner_y + bar_rect[3]},
                 -1};
    // The number of levels showing, the bar included: 1 means no popup is open, and levels[active
    // - 1] is the deepest.
    uint32_t active = 1;
    uint32_t command = 0;
    // Kept apart from the identifier, so that an item whose id is 0 still sends its WM_COMMAND.
    bool has_command = false;
    uint32_t press_level = no_press;
    bool cancel = false;
    window->pressed_button = bar_part;
    bar_button.state |= pressed;
    const live_handle_t<windowclass_t> popup_class = find_class_by_name(u"#32768");

    // Levels from `count` on are hidden, deepest first.
    const auto close_from = [&](uint32_t count) {
        // The windows stay in their levels after hiding, so open_popup can show them again. The
        // bar's own level is not closed here, as the callers pass at least 1.
        for (; active > count; --active) {
            menu_level_t& level = levels[active - 1];
            SetWindowPos(level.window.handle(), 0, 0, 0, 0, 0, swp_nosize | swp_nomove | swp_hidewindow);
            send_message<false>(hwnd, wm_uninitmenupopup, level.menu.handle(), 0);
        }
    };
    const auto redraw = [&](uint32_t l) {
        // The bar has no window of its own: it is redrawn through the owner's non-client paint,
        // which takes the framed item from hot_button. Popups are invalidated and paint later.
        if (l == 0) {
            window->hot_button = levels[0].selected;
            send_message<false>(hwnd, wm_ncpaint, 1, 0);
        } else {
            invalidate_window(levels[l].window, true);
        }
    };
    // Opens the submenu of item `index` of level l as level l + 1; false
    // when there is no room or the submenu is gone.
    const auto open_popup = [&](uint32_t l, uint32_t index) {
        const menu_item_t& item = levels[l].menu->items[index];
        const live_handle_t<menu_t> submenu = lookup_as<menu_t>(*handles, item.id);
        if (l + 1 >= level_count || !submenu)
            return false;
        // The rectangle is copied before WM_INITMENUPOPUP is sent, because a handler that appends
        // to the parent menu may move its items and leave `item` dangling. `item` must not be used
        // after the send.
        const int32_t item_rect[4] = {item.rect[0], item.rect[1], item.rect[2], item.rect[3]};
        menu_level_t& next = levels[l + 1];
        next.menu = submenu;
        clear_highlights(*submenu.object());
        send_message<false>(hwnd, wm_initmenupopup, submenu.handle(), index);
        if (!next.window && popup_class) {
            const uint32_t atom = popup_class.handle() & 0xFFFF;
            next.window = create_window<false>(popup_style, ws_ex_topmost, atom, {}, 0, 0, 0, 0,
                                               handles->desktop_window.handle(), 0, 0, 0);
        }
        if (!next.window)
            return false;
        // The popup's paint code looks the menu up by this handle, so a reused window must be
        // given the new submenu before it is shown.
        if (uint32_t* shown = next.window->long_entry(0))
            *shown = submenu.handle();
        next.selected = -1;
        // Measured after WM_INITMENUPOPUP, so that items changed by the handler are counted. The
        // width comes back in the low 32 bits and the height in the high 32.
        const uint64_t size = submenu->layout(true);
        const int32_t w = int32_t(uint32_t(size)), h = int32_t(uint32_t(size >> 32));
        const rect_t& area = levels[l].area;
        // A popup from the bar drops below its item, a nested one opens to the right of it. With
        // the bar's area at (113, 92) and an item {0, 0, 40, 19}, the popup window goes to (113,
        // 111). A 120 by 80 menu then gets the area {116, 114, 236, 194} in a window of 126 by 86.
        const int32_t x = area.left + (l == 0 ? item_rect[0] : item_rect[2]);
        const int32_t y = area.top + (l == 0 ? item_rect[3] : item_rect[1]);
        next.area = {x + popup_frame, y + popup_frame, x + popup_frame + w, y + popup_frame + h};
        SetWindowPos(next.window.handle(), hwnd_topmost, uint32_t(x), uint32_t(y), uint32_t(w + 2 * popup_frame),
                     uint32_t(h + 2 * popup_frame), swp_showwindow | swp_noactivate);
        active = l + 2;
        return true;
    };
    // The selection of level l moves to `index` (-1 for none). The popups
    // below it close before a new one opens, so each gets its
    // WM_UNINITMENUPOPUP.
    const auto select = [&](uint32_t l, int32_t index) {
        menu_level_t& level = levels[l];
        level.selected = index;
        clear_highlights(*level.menu.object());
        // Only a popup level gets here with -1, as the caller filters out the bar, so l - 1 is
        // valid. The owner is told that the parent's popup item is the current one again.
        if (index < 0) {
            send_message<false>(hwnd, wm_menuselect,
                                uint32_t(levels[l - 1].selected) | (mf_popup | mf_hilite | mf_mouseselect) << 16,
                                levels[l - 1].menu.handle());
            close_from(l + 1);
        } else {
            menu_item_t& item = level.menu->items[size_t(index)];
            if (!(item.flags & mf_separator))
                item.flags |= mf_hilite;
            // The item is not held across the sends: a handler may append
            // to its menu.
            const uint32_t flags = item.flags;
            // WM_MENUSELECT names a popup item by its index and a command by the low 16 bits of
            // its id; the item flags travel in the upper half.
            const uint32_t what = (flags & mf_popup) ? uint32_t(index) : item.id & 0xFFFF;
            send_message<false>(hwnd, wm_menuselect, flags << 16 | what | 0x80000000, level.menu.handle());
            close_from(l + 1);
            if (flags & mf_popup)
                open_popup(l, uint32_t(index));
        }
        redraw(l);
    };

    // The loop starts with a made-up button press at the current cursor position. It goes through
    // the same hit test as real input, so the item under the mouse opens its popup at once.
    message_t m{hwnd, wm_nclbuttondown, 0, 0, 0, owner->cursor_pos[0], owner->cursor_pos[1]};
    // The message functions take guest addresses, so the message lives on the guest stack and is
    // copied back into `m` after each GetMessage.
    guest_stack_buffer_t block(*cpu, sizeof m, &m, sizeof m, false);
    for (bool first = true;; first = false) {
        if (!first) {
            // A zero result, as for WM_QUIT, leaves the loop but still runs the cleanup below it.
            if (!GetMessageAW<false>(block.address(), 0, 0, 0))
                break;
            TranslateMessage(block.address());
            read_guest(block.address(), &m, sizeof m);
        }
        // A hook that returns nonzero swallows the message: no hit test, no dispatch and no check
        // for the end of the loop.
        if (call_hook(wh_msgfilter, msgf_menu, 0, block.address()))
            continue;
        const live_handle_t<wnd_t> target = lookup_as<wnd_t>(*handles, m.hwnd);
        const bool owners = target && (m.hwnd == hwnd || target->is_descendant_of(hwnd));
        int32_t hit_level = -1;
        bool hit = false;
        if (is_mouse_message(m.message)) {
            if (owners) {
                const auto arrow = cursors.find(idc_arrow);
                SetCursor(arrow == cursors.end() ? 0 : arrow->second.handle());
            }
            for (uint32_t l = 0; l < active; ++l) {
                const rect_t& a = levels[l].area;
                if (a.left <= m.pt_x && m.pt_x < a.right && a.top <= m.pt_y && m.pt_y < a.bottom) {
                    hit_level = int32_t(l);
                    break;
                }
            }
            if (hit_level >= 0) {
                menu_level_t& level = levels[size_t(hit_level)];
                // The point is made relative to the level's area and packed with y in the high 32
                // bits and x in the low.
                const uint32_t found = level.menu->item_at_point(
                    uint64_t(uint32_t(m.pt_y - level.area.top)) << 32 | uint32_t(m.pt_x - level.area.left));
                const int32_t index = found == 0xFFFFFFFF ? -1 : int32_t(found);
                hit = index >= 0;
                // A spot on the bar without an item leaves the bar's selection and its open popup
                // alone. In a popup, the same case clears the selection and closes the levels
                // below.
                if (index != level.selected && (hit_level > 0 || hit))
                    select(uint32_t(hit_level), index);
            }
            // Off every item, the deepest popup loses its highlight but stays open, and so do the
            // levels above it. No WM_MENUSELECT is sent for this.
            if (!hit && active > 1) {
                menu_level_t& deepest = levels[active - 1];
                if (deepest.selected != -1) {
                    deepest.selected = -1;
                    clear_highlights(*deepest.menu.object());
                    invalidate_window(deepest.window, true);
                }
            }
        }

        bool end = cancel;
        switch (m.message) {
        case wm_mousemove:
        case wm_ncmousemove:
        case wm_setcursor:
            // Mouse moves meant for the owner or its descendants stop here, so those windows do
            // not react to the mouse while the menu is up.
            if (!owners)
                DispatchMessageAW<false>(block.address());
            break;
        case wm_lbuttondown:
        case wm_nclbuttondown:
            end = !hit || cancel;
            if (!first)
                press_level = uint32_t(hit_level);
            break;
        case wm_rbuttondown:
        case wm_mbuttondown:
        case wm_ncrbuttondown:
        case wm_ncmbuttondown: end = true; break;
        case wm_cancelmode:
            cancel = true;
            DispatchMessageAW<false>(block.address());
            end = true;
            break;
        default:
            if (!is_button_up(m.message)) {
                DispatchMessageAW<false>(block.address());
                break;
            }
            // After a hit, `selected` is the item under the mouse, because the hit test above has
            // just moved the selection there. Without one it may be -1 or hit_level may be -1, so
            // the lookup must come after this check.
            if (!hit) {
                end = true;
                break;
            }
            const menu_item_t& item = levels[size_t(hit_level)].menu->items[size_t(levels[size_t(hit_level)].selected)];
            if (!(item.flags & (mf_popup | mf_grayed | mf_disabled))) {
                command = item.id;
                has_command = true;
                end = true;
            } else {
                // Releasing on a popup or disabled item keeps the menu open unless press and
                // release were both on the bar. The opening click has press_level 100, so its
                // release changes nothing; a second click on the bar sets it to 0 and closes the
                // menu.
                end = end || (hit_level == 0 && press_level == 0);
            }
            break;
        }
        if (!PeekMessageAW<false>(block.address(), 0, 0, 0, pm_noremove))
            send_message<false>(hwnd, wm_enteridle, msgf_menu, hwnd);
        if (end)
            break;
    }

    // A level's window can only be made from the level before it, so the first level without one
    // ends the walk. Hidden windows are destroyed here too.
    for (uint32_t l = 1; l < level_count && levels[l].window; ++l) {
        DestroyWindow(levels[l].window.handle());
        send_message<false>(hwnd, wm_uninitmenupopup, levels[l].menu.handle(), 0);
    }
    // The bar's state is reset before WM_NCPAINT, so that this repaint shows it neither pressed
    // nor with a framed item.
    window->hot_button = -1;
    bar_button.state &= ~pressed;
    window->pressed_button = 0;
    send_message<false>(hwnd, wm_ncpaint, 1, 0);
    send_message<false>(hwnd, wm_cancelmode, 0, 0);
    send_message<false>(hwnd, wm_exitmenuloop, exit_flag, 0);
    // The command goes out last, when the popups are gone and menu_window is empty, so its handler
    // may open another menu or a dialog.
    menu_window.reset();
    if (has_command)
        send_message<false>(hwnd, wm_command, command, 0);
}

} // namespace windows
