// The user32 menu calls over the menu objects: appending, checking and
// enabling items, walking a menu's items and destroying menu trees.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/user/menu.h"
#include "windows/user/window.h"

#include <set>

namespace windows {

// An item the menus' budget has no room for fails as when memory runs out;
// its text is read no further than that room.
template <bool wide>
uint32_t windows_process_t::AppendMenuAW(uint32_t hMenu, uint32_t uFlags, uint32_t uIDNewItem, uint32_t lpNewItem)
{
    zul::string_t<char16_t> text;
    // For bitmap and owner-drawn items the argument is not read as text, only stored raw. The text
    // is read before the menu is looked up, so one that is too long reports lack of memory even
    // for a bad menu handle.
    if (!(uFlags & (mf_bitmap | mf_ownerdraw)) && lpNewItem &&
        !get_ustring_within<wide>(lpNewItem, menu_t::text_room(), text))
        return set_last_error(error_not_enough_memory, 0);
    const live_handle_t<menu_t> menu = lookup_as<menu_t>(*handles, hMenu);
    if (!menu)
        return set_last_error(error_invalid_parameter, 0);
    if (!menu->append_item(uFlags, uIDNewItem, lpNewItem, text))
        return set_last_error(error_not_enough_memory, 0);
    return 1;
}

// Finds the item for CheckMenuItem and EnableMenuItem. The pointer goes into the menu's item
// vector and keeps nothing alive, so use it before any append or destroy.
menu_item_t* windows_process_t::menu_item_for(uint32_t menu, uint32_t item, uint32_t flags)
{
    live_handle_t<menu_t> holder = lookup_as<menu_t>(*handles, menu);
    // By position, only the given menu counts; by command, the item may lie in a submenu, so the
    // holder is replaced by the menu that find_command names. A failed search leaves the holder
    // empty and ends in the error below.
    if (holder && !(flags & mf_byposition)) {
        const uint64_t found = holder->find_command(menu, item);
        holder = found ? lookup_as<menu_t>(*handles, uint32_t(found)) : live_handle_t<menu_t>();
        item = uint32_t(found >> 32);
    }
    if (!holder || item >= holder->items.size()) {
        set_last_error(error_invalid_parameter, 0);
        return nullptr;
    }
    return &holder->items[item];
}

uint32_t windows_process_t::CheckMenuItem(uint32_t hMenu, uint32_t uIDCheckItem, uint32_t uCheck)
{
    menu_item_t* item = menu_item_for(hMenu, uIDCheckItem, uCheck);
    if (!item)
        return 0xFFFFFFFF;
    const uint32_t before = item->flags & mf_checked;
    // Only the check bit is taken from uCheck, so the by-position flag never reaches the item.
    item->flags = (item->flags & ~mf_checked) | (uCheck & mf_checked);
    return before;
}

uint32_t windows_process_t::EnableMenuItem(uint32_t hMenu, uint32_t uIDEnableItem, uint32_t uEnable)
{
    menu_item_t* item = menu_item_for(hMenu, uIDEnableItem, uEnable);
    if (!item)
        return 0xFFFFFFFF;
    // The mask 3 is grayed and disabled together: an item at 2 given 1 returns 2 and becomes 1.
    const uint32_t before = item->flags & 3;
    item->flags = (item->flags & ~3u) | (uEnable & 3);
    return before;
}

uint32_t windows_process_t::DestroyMenu(uint32_t hMenu)
{
    const live_handle_t<menu_t> root = lookup_as<menu_t>(*handles, hMenu);
    if (!root)
        return 0;
    // Depth first, each menu closed after its submenus; a menu already on
    // the way is not entered again.
    struct level_t {
        live_handle_t<menu_t> menu;
        size_t next;
    };
    std::set<uint32_t> visited{hMenu & 0xFFFC};
    std::vector<level_t> path{{root, 0}};
    while (!path.empty()) {
        level_t& level = path.back();
        if (level.next == level.menu->items.size()) {
            // The handle is read while the level still exists; pop_back ends both the level and
            // its hold on the menu.
            handles->close(level.menu.handle(), menu_t::handle_type);
            path.pop_back();
            continue;
        }
        const menu_item_t& item = level.menu->items[level.next++];
        // The popup test comes first because a plain item's id is a command, and entering it as
        // visited could hide a submenu whose handle has the same bits. The limit is tested before
        // the insert, so no more than walk_limit handles are recorded.
        if (!(item.flags & mf_popup) || visited.size() >= menu_t::walk_limit || !visited.insert(item.id & 0xFFFC).second)
            continue;
        if (live_handle_t<menu_t> submenu = lookup_as<menu_t>(*handles, item.id))
            path.push_back({std::move(submenu), 0});
    }
    return 1;
}

uint32_t windows_process_t::GetMenu(uint32_t hWnd)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    // A window without a menu sets no error; only a bad window handle does.
    return window->menu.handle();
}

uint32_t windows_process_t::GetMenuItemCount(uint32_t hMenu)
{
    const live_handle_t<menu_t> menu = lookup_as<menu_t>(*handles, hMenu);
    // An empty menu gives 0, which keeps it apart from a bad handle.
    return menu ? uint32_t(menu->items.size()) : 0xFFFFFFFF;
}

uint32_t windows_process_t::GetMenuItemID(uint32_t hMenu, uint32_t nPos)
{
    const live_handle_t<menu_t> menu = lookup_as<menu_t>(*handles, hMenu);
    if (!menu)
        return 0;
    // A popup's id is a submenu handle rather than a command, so it is refused here and given out
    // by GetSubMenu.
    if (nPos >= menu->items.size() || (menu->items[nPos].flags & mf_popup))
        return 0xFFFFFFFF;
    return menu->items[nPos].id;
}

uint32_t windows_process_t::GetSubMenu(uint32_t hMenu, uint32_t nPos)
{
    const live_handle_t<menu_t> menu = lookup_as<menu_t>(*handles, hMenu);
    if (!menu || nPos >= menu->items.size() || !(menu->items[nPos].flags & mf_popup))
        return 0;
    // The handle as it was appended, with no check that it still names a menu.
    return menu->items[nPos].id;
}

uint32_t windows_process_t::GetSystemMenu(uint32_t, uint32_t)
{
    // No window has a system menu to give, whatever the arguments.
    return 0;
}

// The template's body is in this source file, so both character widths are instantiated here for
// callers elsewhere to link to.
template uint32_t windows_process_t::AppendMenuAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::AppendMenuAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
