#pragma once

#include "lib/shared_budget.h"
#include "lib/string.h"
#include "windows/core/handle_base.h"
#include "windows/user/window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace windows {

class imagelist_t;

namespace listview {

constexpr uint32_t lvs_sortascending = 0x10, lvs_sortdescending = 0x20, lvs_shareimagelists = 0x40,
                   lvs_ownerdata = 0x1000, lvs_nocolumnheader = 0x4000, lvs_nosortheader = 0x8000;
constexpr uint32_t lvs_ex_fullrowselect = 0x20;
constexpr uint32_t lvis_focused = 1, lvis_selected = 2;
constexpr uint32_t lvcfmt_right = 1, lvcfmt_center = 2;
constexpr uint32_t lvht_nowhere = 1, lvht_onitemicon = 2, lvht_onitemlabel = 4, lvht_above = 8, lvht_below = 0x10,
                   lvht_toright = 0x20, lvht_toleft = 0x40;
constexpr uint32_t lvsil_small = 1;
// Subitem indexes from here up are refused: the texts grow to the index
// asked for, and a guest's 7FFFFFFFh would ask for 2^31 strings.
constexpr int32_t subitem_limit = 1024;

// The heights a report view is laid out by, from the font's character
// height `h`, the small image list's image height (none: -1), the style and
// the client height.
struct layout_t {
    int32_t header_height;
    int32_t item_height;
    int32_t count_per_page;
};
layout_t layout(uint32_t style, int32_t h, int32_t small_icon_height, int32_t client_height);

} // namespace listview

// The state of a list view: a report view of items in rows and their texts
// in columns under a header.
struct listview_data_t : wnd_t::extra_t {
    struct item_t {
        // The guest's LVITEM words: mask, iItem, iSubItem, state, stateMask,
        // pszText, cchTextMax, iImage, lParam, iIndent, iGroupId, cColumns,
        // puColumns, piColFmt, iGroup.
        std::array<uint32_t, 15> lvitem{};
        // Subitem text 0 lower-cased for A-Z.
        zul::string_t<char16_t> sort_key;
        // The first column's text width as last drawn, for the hit test.
        int32_t label_width = 0;
        std::vector<zul::string_t<char16_t>> texts;
        // The record's, the texts' and the key's bytes, from the window
        // texts' budget.
        zul::shared_budget_t::hold_t bytes{wnd_t::held_texts};

        uint32_t& state() { return lvitem[3]; }
        uint32_t state() const { return lvitem[3]; }
        int32_t image() const { return int32_t(lvitem[7]); }
        uint32_t param() const { return lvitem[8]; }
    };
    struct column_t {
        // The guest's LVCOLUMN words: mask, fmt, cx, pszText, cchTextMax,
        // iSubItem, iImage, iOrder, cxMin, cxDefault, cxIdeal.
        std::array<uint32_t, 11> lvcolumn{};
        zul::string_t<char16_t> text;
        zul::shared_budget_t::hold_t bytes{wnd_t::held_texts};

        uint32_t alignment() const { return lvcolumn[1] & 3; }
        int32_t width() const { return int32_t(lvcolumn[2]); }
    };
    // An LVM_SETIMAGELIST slot keeps the value it was given, which need
    // not name a list.
    struct image_slot_t {
        uint32_t value = 0;
        live_handle_t<imagelist_t> list;
    };
    // What a hit test gives back: LVHITTESTINFO's flags, iItem and iSubItem
    // and the message's result.
    struct hit_t {
        uint32_t flags = 0;
        int32_t item = 0;
        int32_t subitem = 0;
        int32_t result = -1;
    };

    int32_t count() const { return int32_t(items.size()); }
    bool valid(int64_t index) const { return index >= 0 && index < int64_t(items.size()); }

    // Where an item with `key` goes under the sort style: before the first
    // greater-or-equal key ascending, before the first smaller one
    // descending; the end when none is, or without a sort style.
    size_t sorted_place(std::u16string_view key, uint32_t style) const;
    // A new item from the guest's LVITEM and its text, placed by the sort
    // style or at iItem (the end when that is no index); its index, -1 when
    // the window texts' budget has no room for it.
    int32_t insert(const std::array<uint32_t, 15>& lvitem, const zul::string_t<char16_t>* text, uint32_t style);
    // Text `subitem` of the item, the texts lengthened to reach it; text 0
    // also re-keys the item and, under a sort style, moves it to its place.
    // The item's index afterwards; none for a bad index or subitem, or a
    // text the window texts' budget has no room for.
    std::optional<int32_t> set_text(int32_t index, int32_t subitem, const zul::string_t<char16_t>& text,
                                    uint32_t style);
    // LVM_GETNEXTITEM: the first item after `start` with every state flag of
    // `flags` (the next one for none); -1 when none is.
    int32_t next_item(int32_t start, uint32_t flags) const;
    // The state the item would take under the mask; none for no item and
    // for a state that stays.
    std::optional<uint32_t> state_change(int32_t index, uint32_t state, uint32_t mask) const;
    void set_all_states(uint32_t state, uint32_t mask);
    int32_t selected_count() const;
    // The lowest selected item; -1 for none.
    int32_t selection() const;
    // A new column at `position` (the end past the columns); one at 0 is
    // always left-aligned. Its index, -1 when the window texts' budget has
    // no room for it.
    int32_t insert_column(uint32_t position, const std::array<uint32_t, 11>& lvcolumn,
                          const zul::string_t<char16_t>& text);
    // LVSCW_AUTOSIZE (-1) and LVSCW_AUTOSIZE_USEHEADER (-2) widths, texts
    // measured by `measure`; any other request is the width itself.
    int32_t column_width(size_t column, int32_t request, int32_t client_width,
                         const std::function<int32_t(std::u16string_view)>& measure) const;
    // The point's hit in client coordinates; `small_icon_width` -1 without
    // a small image list.
    hit_t hit_test(int32_t x, int32_t y, int32_t client_width, int32_t client_height,
                   const listview::layout_t& metrics, int32_t small_icon_width) const;
    // Scrolls the item into the page; whether the top row moved.
    bool ensure_visible(int32_t index, int32_t page);
    // The top row a WM_VSCROLL code asks for, kept within the items.
    int32_t scrolled_top(uint32_t code, uint32_t thumb, int32_t page) const;
    // The item a navigation key selects from `sel`; none for other keys and
    // for a move that goes nowhere.
    std::optional<int32_t> key_target(uint32_t key, int32_t sel, int32_t page) const;

    std::vector<column_t> columns;
    std::vector<item_t> items;
    // Set while LVM_DELETEALLITEMS removes the items: nothing repaints.
    uint8_t deleting_all = 0;
    int32_t top_index = 0;
    // Bit 2: the control has the focus.
    uint32_t flags = 0;
    uint32_t extended_style = 0;
    // 0x00RRGGBB; only stored and answered.
    uint32_t bk_color = 0xFFFFFFFF;
    // LVSIL_NORMAL, SMALL, STATE and GROUPHEADER; declared last so they go
    // first, the last slot first.
    std::array<image_slot_t, 4> image_lists;
};

} // namespace windows
