/*
 * Holds the item, selection and scroll arithmetic of a list box, without drawing or messages. New
 * items pass through make_keyed first, so one without room leaves the list untouched. select
 * stores the new top row itself, while scrolled_top just works one out for the caller to store.
 */
#include "windows/controls/listbox_data.h"

#include <algorithm>

namespace windows {

uint32_t listbox_data_t::add(std::u16string_view text, bool sorted)
{
    std::optional<listbox_item_t> item = make_keyed<listbox_item_t>(text);
    return item ? add_keyed(items, std::move(*item), sorted) : no_item_room;
}

uint32_t listbox_data_t::insert(uint32_t index, std::u16string_view text)
{
    std::optional<listbox_item_t> item = make_keyed<listbox_item_t>(text);
    if (!item)
        return no_item_room;
    const auto place = index < count() ? items.begin() + index : items.end();
    return uint32_t(items.insert(place, std::move(*item)) - items.begin());
}

int32_t listbox_data_t::find(uint32_t start, std::u16string_view text, bool exact) const
{
    return find_keyed(items, start, text, exact);
}

int32_t listbox_data_t::current_selection() const
{
    // Testing before the decrement keeps the unsigned index from wrapping on an empty list.
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].selected & 1)
            return int32_t(i);
    return -1;
}

bool listbox_data_t::select(uint32_t index, int32_t visible_rows)
{
    // Runs before the range check, so an index past the items, such as 0xFFFFFFFF, clears the
    // selection.
    for (size_t i = 0; i < items.size(); ++i)
        items[i].selected = i == index ? 1 : 0;
    if (index >= count())
        return false;
    int64_t top = top_index;
    // Scrolls the least that shows the item: with 5 visible rows and top 0, index 7 gives top 3,
    // showing rows 3 to 7.
    if (index < top)
        top = index;
    else if (int64_t(index) > top + visible_rows - 1)
        top = int64_t(index) - visible_rows + 1;
    if (top == top_index)
        return false;
    top_index = int32_t(top);
    return true;
}

std::optional<int32_t> listbox_data_t::key_selection(uint32_t key, int32_t current) const
{
    // An empty list makes this -1, which the caller sees as no change when nothing is selected.
    const int32_t last = int32_t(count()) - 1;
    switch (key) {
    case 0x24: return 0;
    case 0x23: return last;
    case 0x25:
    case 0x26: return current == -1 ? 0 : std::max(current - 1, 0);
    case 0x27:
    case 0x28: return current == -1 ? 0 : std::min(current + 1, last);
    default: return std::nullopt;
    }
}

int32_t listbox_data_t::scrolled_top(uint32_t code, uint32_t thumb, int32_t visible_rows) const
{
    return windows::scrolled_top(top_index, int32_t(count()), code, thumb, visible_rows);
}

int32_t scrolled_top(int32_t top, int32_t count, uint32_t code, uint32_t thumb, int32_t page)
{
    int64_t moved = top;
    switch (code) {
    case 0: moved -= 1; break;
    case 1: moved += 1; break;
    case 2: moved -= page; break;
    case 3: moved += page; break;
    case 4:
    case 5: moved = thumb; break;
    case 6: moved = 0; break;
    case 7: moved = int64_t(count) - 1; break;
    default: break;
    }
    // With 20 items and a page of 6 the highest top is 14, so code 7 asks for 19 and gets 14. A
    // list shorter than the page stays at 0.
    const int64_t highest = std::max<int64_t>(0, int64_t(count) - page);
    return int32_t(std::clamp<int64_t>(moved, 0, highest));
}

} // namespace windows
