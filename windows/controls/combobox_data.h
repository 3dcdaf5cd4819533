#pragma once

#include "lib/string.h"
#include "windows/controls/keyed_items.h"
#include "windows/core/wintypes.h"
#include "windows/user/window.h"

#include <cstdint>
#include <vector>

namespace windows {

constexpr uint32_t cbs_sort = 0x100, cbs_nointegralheight = 0x400;

struct combobox_item_t {
    zul::string_t<char16_t> text;
    zul::string_t<char16_t> key;
    uint32_t data = 0;
    zul::shared_budget_t::hold_t bytes{wnd_t::held_texts};
};

// The state of a combo box: its items, the selected one, and while its
// list is open the drop-down window and its roll-down. The drop-down
// ("ComboLBox") keeps no items of its own and works on this state.
struct combobox_data_t : wnd_t::extra_t {
    std::vector<combobox_item_t> items;
    // May point past the items after CB_RESETCONTENT.
    int32_t selection = -1;
    // Bit 0 disabled, bit 2 focused.
    uint32_t flags = 0;
    // The window's height at the last WM_NCCALCSIZE.
    int32_t window_height = 0;
    // The tick count the open list started rolling down at; 0 once it is
    // down.
    uint32_t drop_start = 0;
    // The open list's full window rectangle on the screen.
    wintypes::rect_t drop_rect;
    // Empty while the list is closed.
    live_handle_t<wnd_t> drop_list;

    uint32_t count() const { return uint32_t(items.size()); }
    // As the list box's add: the index, or no_item_room.
    uint32_t add(std::u16string_view text, bool sorted)
    {
        std::optional<combobox_item_t> item = make_keyed<combobox_item_t>(text);
        return item ? add_keyed(items, std::move(*item), sorted) : no_item_room;
    }
    int32_t find(uint32_t start, std::u16string_view text, bool exact) const
    {
        return find_keyed(items, start, text, exact);
    }
    // The bottom of the list window opened under a combo box whose window
    // ends at `bottom` and is `height` high now: at least 48 pixels of
    // list, whole lines of `line` unless `whole_lines` is off, plus the
    // border, and no more than the items need.
    int32_t drop_bottom(int32_t bottom, int32_t height, int32_t line, bool whole_lines) const;
};

// How far the list has rolled down `elapsed` ms after it opened: the
// window's height out of the full height, over 200 ms.
constexpr uint32_t rolled_height(uint32_t elapsed, uint32_t full_height)
{
    const uint64_t percent = std::min<uint64_t>(uint64_t(elapsed) * 100 / 200, 100);
    return uint32_t(percent * full_height / 100);
}

} // namespace windows
