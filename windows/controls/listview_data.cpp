/*
 * Answers a report-style list's questions from its stored items, columns and top row, with client
 * sizes, row heights and text measuring handed in by the caller. Heights come from `layout`; its
 * page count then drives scrolling and key navigation, and its header and row heights turn a point
 * into an item. Adding items or columns and changing texts first reserve their bytes in the window
 * texts' budget, so a refusal leaves the list as it was. The sort order is kept only by placing
 * one item at a time, on insertion and when text 0 changes; nothing re-sorts the whole list.
 */
#include "windows/controls/listview_data.h"

#include "windows/controls/listbox_data.h"
#include "windows/core/virtual_keys.h"
#include "windows/user/image_list.h"

#include <algorithm>
#include <limits>

namespace windows {

using namespace listview;

namespace {

// The low four flags of LVM_GETNEXTITEM (focused, selected, cut, drop-highlighted) have the same
// values as the item state bits, so they compare directly; the direction flags above them are
// masked off.
constexpr uint32_t state_flags = 0xF;

// Saturates instead of wrapping, so a sum past the range stays a very large number and does not
// turn negative.
int32_t clamp32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

constexpr uint64_t text_bytes(const zul::string_t<char16_t>& text)
{
    return sizeof(text) + uint64_t(text.size()) * sizeof(char16_t);
}

// An item's host bytes: its record, its texts and its sort key. They count
// in the window texts' budget, so that a program inserting items or
// setting texts without end holds a bounded size.
uint64_t item_bytes(const listview_data_t::item_t& item)
{
    // The key's string object is part of sizeof(item), so only its characters are added, while the
    // texts live in the vector's storage and count their objects too. `set_text` adjusts this sum
    // by differences, so both must count the same things.
    uint64_t bytes = sizeof(item) + uint64_t(item.sort_key.size()) * sizeof(char16_t);
    for (const zul::string_t<char16_t>& text : item.texts)
        bytes += text_bytes(text);
    return bytes;
}

} // namespace

// With h 16, 16-pixel icons, a client height of 200 and neither header style, the header takes 21,
// a row max(16, 17) = 17 and the page is 179 / 17 = 10 whole rows. A client area lower than the
// header can give a page of zero or less.
layout_t listview::layout(uint32_t style, int32_t h, int32_t small_icon_height, int32_t client_height)
{
    const int32_t header = (style & lvs_nocolumnheader) ? 0 : h + 4 + ((style & lvs_nosortheader) ? 0 : 1);
    const int32_t row = small_icon_height >= 0 ? std::max(h, small_icon_height + 1) : h;
    // A font of no height would divide by zero; one pixel is the least a
    // row can take.
    const int32_t page = int32_t((int64_t(client_height) - header) / std::max(row, 1));
    return {header, row, page};
}

size_t listview_data_t::sorted_place(std::u16string_view key, uint32_t style) const
{
    // Equal keys differ by direction: ascending puts the new item before its equals, descending
    // after them. Ascending wins when both style bits are set.
    const auto beyond = [&](const item_t& item) {
        const std::u16string_view other = item.sort_key;
        return (style & lvs_sortascending) ? other >= key : other < key;
    };
    if (!(style & (lvs_sortascending | lvs_sortdescending)))
        return items.size();
    return size_t(std::find_if(items.begin(), items.end(), beyond) - items.begin());
}

int32_t listview_data_t::insert(const std::array<uint32_t, 15>& lvitem, const zul::string_t<char16_t>* text,
                                uint32_t style)
{
    item_t item;
    item.lvitem = lvitem;
    // Text slot 0 exists even without a text. The key is then empty, which sorts first ascending
    // and last descending.
    item.texts.resize(1);
    if (text) {
        item.texts[0] = *text;
        item.sort_key = lower_key(*text);
    }
    if (!item.bytes.resize(item_bytes(item)))
        return -1;
    // An iItem equal to the count is not a valid index and so appends. The word is stored as given
    // and not renumbered when items shift; an item's real index is its place in the vector.
    const int32_t wanted = int32_t(lvitem[1]);
    size_t place = valid(wanted) ? size_t(wanted) : items.size();
    if (style & (lvs_sortascending | lvs_sortdescending))
        place = sorted_place(item.sort_key, style);
    items.insert(items.begin() + ptrdiff_t(place), std::move(item));
    return int32_t(place);
}

std::optional<int32_t> listview_data_t::set_text(int32_t index, int32_t subitem, const zul::string_t<char16_t>& text,
                                                 uint32_t style)
{
    if (!valid(index) || subitem < 0 || subitem >= subitem_limit)
        return std::nullopt;
    item_t& item = items[size_t(index)];
    const size_t slot = size_t(subitem);
    // Slots missing up to the subitem: an item with one text asked for subitem 3 gains three.
    const size_t added = item.texts.size() <= slot ? slot + 1 - item.texts.size() : 0;
    // The new total is the held amount plus new string objects and characters, less the characters
    // replaced. Subitem 0 counts twice, as text and as key: "ab" becoming "abcd" adds 8 - 4 for
    // each, 8 bytes in all.
    uint64_t wanted = item.bytes.amount() + added * sizeof(text) + uint64_t(text.size()) * sizeof(char16_t);
    if (slot < item.texts.size())
        wanted -= uint64_t(item.texts[slot].size()) * sizeof(char16_t);
    if (subitem == 0)
        wanted = wanted - uint64_t(item.sort_key.size()) * sizeof(char16_t) + uint64_t(text.size()) * sizeof(char16_t);
    if (!item.bytes.resize(wanted))
        return std::nullopt;
    if (added)
        item.texts.resize(slot + 1);
    item.texts[slot] = text;
    if (subitem != 0)
        return index;
    item.sort_key = lower_key(text);
    if (!(style & (lvs_sortascending | lvs_sortdescending)))
        return index;
    // The item leaves the list before its place is sought, so it is not compared with itself and
    // the place found is its final index: in a, b, c ascending, a renamed to d lands at 2. `item`
    // must not be used after the erase.
    item_t moved = std::move(item);
    items.erase(items.begin() + index);
    const size_t place = sorted_place(moved.sort_key, style);
    items.insert(items.begin() + ptrdiff_t(place), std::move(moved));
    return int32_t(place);
}

int32_t listview_data_t::next_item(int32_t start, uint32_t flags) const
{
    const uint32_t wanted = flags & state_flags;
    // A start below -1 counts as -1, and 64 bits keep INT32_MAX + 1 from overflowing.
    const int64_t from = std::max<int64_t>(start, -1) + 1;
    for (int64_t i = from; i < count(); ++i)
        if ((items[size_t(i)].state() & wanted) == wanted)
            return int32_t(i);
    return -1;
}

std::optional<uint32_t> listview_data_t::state_change(int32_t index, uint32_t state, uint32_t mask) const
{
    if (!valid(index))
        return std::nullopt;
    const uint32_t old = items[size_t(index)].state();
    // Bits outside the mask survive: old state 3 with state 0 and mask 2 gives 1.
    const uint32_t changed = (old & ~mask) | (state & mask);
    return changed == old ? std::nullopt : std::optional<uint32_t>(changed);
}

void listview_data_t::set_all_states(uint32_t state, uint32_t mask)
{
    for (item_t& item : items)
        item.state() = (state & mask) | (item.state() & ~mask);
}

int32_t listview_data_t::selected_count() const
{
    return int32_t(std::count_if(items.begin(), items.end(),
                                 [](const item_t& item) { return item.state() & lvis_selected; }));
}

int32_t listview_data_t::selection() const
{
    return next_item(-1, lvis_selected);
}

int32_t listview_data_t::insert_column(uint32_t position, const std::array<uint32_t, 11>& lvcolumn,
                                       const zul::string_t<char16_t>& text)
{
    column_t column{lvcolumn, text};
    if (!column.bytes.resize(sizeof(column) + uint64_t(text.size()) * sizeof(char16_t)))
        return -1;
    // Clears only the two alignment bits; the rest of fmt stays.
    if (position == 0)
        column.lvcolumn[1] &= ~3u;
    const size_t place = std::min<size_t>(position, columns.size());
    columns.insert(columns.begin() + ptrdiff_t(place), std::move(column));
    return int32_t(place);
}

int32_t listview_data_t::column_width(size_t column, int32_t request, int32_t client_width,
                                      const std::function<int32_t(std::u16string_view)>& measure) const
{
    constexpr int32_t autosize = -1, autosize_useheader = -2, margin = 12;
    if (request != autosize && request != autosize_useheader)
        return request;
    // The header text sets the least width for both autosize requests. `column` is not checked
    // here, so the caller must pass an existing one.
    int64_t width = int64_t(measure(columns[column].text)) + margin;
    if (request == autosize) {
        for (const item_t& item : items)
            if (column < item.texts.size())
                width = std::max<int64_t>(width, int64_t(measure(item.texts[column])) + margin);
    } else if (column + 1 == columns.size()) {
        // The last column also fills what the others leave: after a 100-pixel column in a
        // 300-pixel client area it is at least 200 wide.
        int64_t before = 0;
        for (size_t c = 0; c < column; ++c)
            before += columns[c].width();
        width = std::max<int64_t>(width, client_width - before);
    }
    return clamp32(width);
}

listview_data_t::hit_t listview_data_t::hit_test(int32_t x, int32_t y, int32_t client_width, int32_t client_height,
                                                 const layout_t& metrics, int32_t small_icon_width) const
{
    // Outside the client area the directions combine, so (-1, -1) gives lvht_above | lvht_toleft,
    // and the result stays -1.
    hit_t hit;
    if (y < 0)
        hit.flags |= lvht_above;
    if (y >= client_height)
        hit.flags |= lvht_below;
    if (x < 0)
        hit.flags |= lvht_toleft;
    if (x >= client_width)
        hit.flags |= lvht_toright;
    if (hit.flags)
        return hit;
    const int64_t below_header = int64_t(y) - metrics.header_height;
    if (below_header < 0) {
        hit.flags = lvht_above;
        return hit;
    }
    // With a 21-pixel header, 17-pixel rows and top row 3, y 60 gives 39 / 17 + 3 = item 5.
    const int64_t index = below_header / std::max(metrics.item_height, 1) + top_index;
    if (!valid(index)) {
        hit.flags = lvht_nowhere;
        return hit;
    }
    hit.item = hit.result = int32_t(index);
    // These offsets must match where `paint` puts the first cell: 16-pixel icons cover x 2 to 17
    // and the label starts at 20. An item not yet drawn has label width 0, so no point hits its
    // label.
    const int64_t label_left = small_icon_width >= 0 ? int64_t(small_icon_width) + 4 : 4;
    if (small_icon_width >= 0 && x >= 2 && x < int64_t(small_icon_width) + 2)
        hit.flags = lvht_onitemicon;
    else if (x >= label_left && x < label_left + items[size_t(index)].label_width)
        hit.flags = lvht_onitemlabel;
    else {
        // The item and result stay set although the flag says nowhere. The subitem is the column
        // whose right edge first passes x, or the column count beyond the last one: widths 100 and
        // 80 give 1 at x 150 and 2 at x 200.
        hit.flags = lvht_nowhere;
        int64_t right = 0;
        hit.subitem = int32_t(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            right += columns[c].width();
            if (right > x) {
                hit.subitem = int32_t(c);
                break;
            }
        }
    }
    return hit;
}

bool listview_data_t::ensure_visible(int32_t index, int32_t page)
{
    // Moves by the least that shows the item: with top 3 and page 5, item 9 gives top 5 and item 1
    // gives top 1.
    int64_t top = top_index;
    if (index < top)
        top = index;
    else if (int64_t(index) >= top + page)
        top = int64_t(index) - page + 1;
    if (top == top_index)
        return false;
    top_index = clamp32(top);
    return true;
}

int32_t listview_data_t::scrolled_top(uint32_t code, uint32_t thumb, int32_t page) const
{
    // Qualified because this method's own name hides the free function.
    return windows::scrolled_top(top_index, count(), code, thumb, page);
}

std::optional<int32_t> listview_data_t::key_target(uint32_t key, int32_t sel, int32_t page) const
{
    // With no selection `sel` is -1, so Down goes to row 0. In an empty list `last` is -1 as well,
    // and Down, Page Down and End go nowhere.
    const int64_t last = int64_t(count()) - 1;
    const auto unless = [](bool stay, int64_t target) -> std::optional<int32_t> {
        if (stay)
            return std::nullopt;
        return clamp32(target);
    };
    switch (key) {
    // Paging stops at the ends: from row 8 of 11 with page 5, Page Up gives 3 and Page Down gives
    // 10.
    case vk_prior: return unless(sel == 0, std::max<int64_t>(0, int64_t(sel) - page));
    case vk_next: return unless(sel == last, std::min<int64_t>(last, int64_t(sel) + page));
    case vk_end: return unless(sel == last, last);
    case vk_home: return unless(sel == 0, 0);
    case vk_left:
    case vk_up: return unless(sel == 0, int64_t(sel) - 1);
    case vk_right:
    case vk_down: return unless(sel == last, int64_t(sel) + 1);
    default: return std::nullopt;
    }
}

} // namespace windows
