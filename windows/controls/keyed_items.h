#pragma once

#include "lib/string.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace windows {

// The order and search of the list box's and the combo box's string items,
// by a key that is the text lower-cased for A-Z only, as the C locale's
// tolower does. Keys compare unit by unit, unsigned, a prefix first.
zul::string_t<char16_t> lower_key(std::u16string_view text);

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
