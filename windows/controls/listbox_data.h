#pragma once

#include "lib/string.h"
#include "windows/controls/keyed_items.h"
#include "windows/user/window.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace windows {

constexpr uint32_t lbs_notify = 0x1;
constexpr uint32_t lbs_sort = 0x2;

// The top row a WM_VSCROLL code asks for from `top`, kept so that the last
// page of the `count` rows stays full.
int32_t scrolled_top(int32_t top, int32_t count, uint32_t code, uint32_t thumb, int32_t page);

struct listbox_item_t {
    zul::string_t<char16_t> text;
    zul::string_t<char16_t> key;
    // Bit 0 selected.
    uint32_t selected = 0;
    uint32_t data = 0;
    zul::shared_budget_t::hold_t bytes{wnd_t::held_texts};
};

// The state of a list box: its items in display order, at most one of them
// selected, and the item in the top row.
struct listbox_data_t : wnd_t::extra_t {
    std::vector<listbox_item_t> items;
    int32_t top_index = 0;
    // Bit 0 disabled, bit 2 focused.
    uint32_t flags = 0;
    // 0 for a plain list; 1-4 while it serves an open combo drop-down.
    uint32_t combo_mode = 0;
    uint8_t autoscroll_on = 0;

    uint32_t count() const { return uint32_t(items.size()); }
    // Appends, or with `sorted` goes before the first greater key, behind
    // equal ones. The answer is the new item's index, or no_item_room
    // when the window texts' budget has none for it.
    uint32_t add(std::u16string_view text, bool sorted);
    // At `index` when it is an item's, else at the end.
    uint32_t insert(uint32_t index, std::u16string_view text);
    // The item after `start` and on round the list; -1 when none matches.
    int32_t find(uint32_t start, std::u16string_view text, bool exact) const;
    // The last selected item, -1 for none.
    int32_t current_selection() const;
    // Selects `index` alone (none for an index past the items) and scrolls
    // it into view; the answer says whether the top row moved.
    bool select(uint32_t index, int32_t visible_rows);
    // The selection a key moves to from `current`; none for keys that move
    // nothing.
    std::optional<int32_t> key_selection(uint32_t key, int32_t current) const;
    // The top row a scroll code asks for, kept so the last page stays full.
    int32_t scrolled_top(uint32_t code, uint32_t thumb, int32_t visible_rows) const;
};

} // namespace windows
