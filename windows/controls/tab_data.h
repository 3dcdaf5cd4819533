#pragma once

#include "lib/shared_budget.h"
#include "lib/string.h"
#include "windows/core/wintypes.h"
#include "windows/user/window.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace windows {

// The state of a tab control: one row of tabs along the top edge, each as
// wide as its text and a margin, at least the minimum width.
struct tab_data_t : wnd_t::extra_t {
    struct item_t {
        zul::string_t<char16_t> text;
        wintypes::rect_t rect;
        // The record's and the text's bytes, from the window texts'
        // budget, so that a program inserting tabs without end holds a
        // bounded size.
        zul::shared_budget_t::hold_t bytes{wnd_t::held_texts};
    };
    // TCM_INSERTITEM's failure.
    static constexpr uint32_t no_room = 0xFFFFFFFF;

    // Bit 0 disabled, bit 2 focused.
    uint32_t flags = 0;
    int32_t selection = -1;
    int32_t min_tab_width = 45;
    std::vector<item_t> items;

    uint32_t count() const { return uint32_t(items.size()); }
    // At `index`, or at the end past the tabs; the new tab's index, or
    // `no_room` when the window texts' budget has none for it. The
    // selection stays where it was.
    uint32_t insert(uint32_t index, zul::string_t<char16_t> text)
    {
        item_t item{std::move(text), {}};
        if (!item.bytes.resize(sizeof(item_t) + uint64_t(item.text.size()) * sizeof(char16_t)))
            return no_room;
        const uint32_t at = std::min(index, count());
        items.insert(items.begin() + at, std::move(item));
        return at;
    }
    // Side by side from x = 2 in a strip `font_height` + 6 high; `width_of`
    // measures a text.
    template <class Measure>
    void layout(int32_t font_height, Measure&& width_of)
    {
        int32_t x = 2;
        for (item_t& item : items) {
            const int32_t width = std::max(min_tab_width, int32_t(width_of(item.text)) + 12);
            item.rect = {x, 2, x + width, font_height + 6};
            x += width;
        }
    }
    // The first tab holding the point; -1 for none.
    int32_t hit(int32_t x, int32_t y) const
    {
        for (size_t i = 0; i < items.size(); ++i) {
            const wintypes::rect_t& r = items[i].rect;
            if (r.left <= x && x < r.right && r.top <= y && y < r.bottom)
                return int32_t(i);
        }
        return -1;
    }
};

} // namespace windows
