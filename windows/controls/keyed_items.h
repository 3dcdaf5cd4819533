#pragma once

#include "lib/shared_budget.h"
#include "lib/string.h"
#include "windows/user/window.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace windows {

// The order and search of the list box's and the combo box's string items,
// by a key that is the text lower-cased for A-Z only, as the C locale's
// tolower does. Keys compare unit by unit, unsigned, a prefix first.
zul::string_t<char16_t> lower_key(std::u16string_view text);

// LB_ERRSPACE and CB_ERRSPACE: the item found no room.
constexpr uint32_t no_item_room = 0xFFFFFFFE;

// The host bytes of an item of `characters`: its record, and its text
// twice, as shown and as key.
template <class Item>
constexpr uint64_t keyed_item_bytes(size_t characters)
{
    return sizeof(Item) + uint64_t(characters) * 2 * sizeof(char16_t);
}

// The most characters a new item may have now.
template <class Item>
size_t string_item_room()
{
    const uint64_t room = wnd_t::held_texts.room();
    return size_t(room < sizeof(Item) ? 0 : (room - sizeof(Item)) / (2 * sizeof(char16_t)));
}

// A new item of the text, its bytes taken from the window texts' budget
// (wnd_t::held_texts) until it goes, so that a program adding strings
// without end holds a bounded size; empty when the budget has no room.
template <class Item>
std::optional<Item> make_keyed(std::u16string_view text)
{
    zul::shared_budget_t::hold_t bytes(wnd_t::held_texts);
    if (!bytes.resize(keyed_item_bytes<Item>(text.size())))
        return std::nullopt;
    std::optional<Item> item{std::in_place};
    item->text = zul::string_t<char16_t>{text};
    item->key = lower_key(text);
    item->bytes = std::move(bytes);
    return item;
}

// Appends the item, or with `sorted` puts it before the first greater
// key, behind the equal ones; its index.
template <class Item>
uint32_t add_keyed(std::vector<Item>& items, Item item, bool sorted)
{
    auto place = items.end();
    if (sorted)
        place = std::upper_bound(items.begin(), items.end(), item.key,
                                 [](const zul::string_t<char16_t>& key, const Item& other) { return key < other.key; });
    return uint32_t(items.insert(place, std::move(item)) - items.begin());
}

// The first item after `start` and on round the list whose key begins
// with the text's (or, `exact`, equals it); -1 when none does.
template <class Item>
int32_t find_keyed(const std::vector<Item>& items, uint32_t start, std::u16string_view text, bool exact)
{
    const zul::string_t<char16_t> wanted = lower_key(text);
    const uint64_t n = items.size();
    if (n == 0)
        return -1;
    // The item after the start in 32 bits, so that -1 begins at item 0;
    // the walk then visits every item once, the start's own last.
    const uint64_t first = uint32_t(start + 1) % n;
    for (uint64_t k = 0; k < n; ++k) {
        const size_t i = size_t((first + k) % n);
        const std::u16string_view key = items[i].key;
        if (exact ? key == wanted : key.starts_with(wanted))
            return int32_t(i);
    }
    return -1;
}

} // namespace windows
