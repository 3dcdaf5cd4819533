// The list view's model on its own: the layout, sorted placement, texts,
// LVM_GETNEXTITEM, state changes, the hit test, column widths and the
// scrolling and key targets.

#include "windows/controls/listview_data.h"

#include <gtest/gtest.h>

#include <limits>

namespace windows_test {
namespace {

using windows::listview_data_t;
namespace lv = windows::listview;

// Builds listview_data_t values in memory and checks their methods against tables of worked
// results, without a window, font or parent. The helpers add items and read their order back; what
// would come from a screen is passed in as plain numbers, such as row heights, client sizes and a
// measuring function. Indexes come back as -1 or an empty optional when there is no item or
// nothing to change, and the tests keep these two answers apart.
constexpr uint32_t lvis_selected = 2, lvis_focused = 1;

// Joins text 0 of each item, so one-letter items read as a word. Longer texts run together without
// a separator, and each item must have at least one text.
std::u16string order(const listview_data_t& list)
{
    std::u16string keys;
    for (const listview_data_t::item_t& item : list.items)
        keys += item.texts[0];
    return keys;
}

int32_t add(listview_data_t& list, const char16_t* text, uint32_t style, int32_t at = 0)
{
    std::array<uint32_t, 15> lvitem{};
    // Word 1 is the item index; -1 becomes 0xFFFFFFFF, which appends when no sort style is set.
    lvitem[1] = uint32_t(at);
    // The string ends with this function, so the list must copy it during insert.
    const zul::string_t<char16_t> copy{std::u16string_view(text)};
    return list.insert(lvitem, &copy, style);
}

// Makes one item for each state given, whatever the number: the state test passes three.
listview_data_t five_with_states(std::initializer_list<uint32_t> states)
{
    listview_data_t list;
    for (uint32_t state : states) {
        // Appending makes the new item the last one, which the next line relies on. The state is
        // then written straight in, without state_change and its mask.
        add(list, u"x", 0, -1);
        list.items.back().state() = state;
    }
    return list;
}

TEST(listview_model, layout_follows_the_font_the_header_and_the_icons)
{
    // The header is h + 5, or h + 4 without sort buttons, and a row is the larger of h and the
    // icon height + 1, with -1 for no icons. The page is what remains divided by the row: (100 -
    // 13) / 17 = 5 for the second entry.
    struct {
        uint32_t style;
        int32_t h, icon_height, client_height;
        lv::layout_t expected;
    } const rows[] = {
        {0, 8, -1, 100, {13, 8, 10}},
        {0, 8, 16, 100, {13, 17, 5}},
        {lv::lvs_nosortheader, 8, -1, 100, {12, 8, 11}},
        {lv::lvs_nocolumnheader, 8, -1, 100, {0, 8, 12}},
        {0, 20, 4, 100, {25, 20, 3}},
        // A font of no height still pages by one-pixel rows.
        {lv::lvs_nocolumnheader, 0, -1, 7, {0, 0, 7}},
    };
    for (const auto& row : rows) {
        const lv::layout_t got = lv::layout(row.style, row.h, row.icon_height, row.client_height);
        EXPECT_EQ(got.header_height, row.expected.header_height);
        EXPECT_EQ(got.item_height, row.expected.item_height);
        EXPECT_EQ(got.count_per_page, row.expected.count_per_page);
    }
}

TEST(listview_model, sort_styles_place_new_items_by_their_lowered_keys)
{
    listview_data_t up, down, plain;
    for (const char16_t* text : {u"b", u"A", u"c"}) {
        // The index 2 given here has no effect under a sort style: "A" still lands before "b".
        add(up, text, lv::lvs_sortascending, 2);
        add(down, text, lv::lvs_sortdescending);
        add(plain, text, 0, -1);
    }
    EXPECT_EQ(order(up), u"Abc");
    EXPECT_EQ(order(down), u"cbA");
    // Ascending puts a new item before equal keys, descending after them.
    EXPECT_EQ(add(up, u"a", lv::lvs_sortascending), 0);
    EXPECT_EQ(order(up), u"aAbc");
    EXPECT_EQ(add(down, u"a", lv::lvs_sortdescending | 0), 3);
    EXPECT_EQ(order(down), u"cbAa");
    // Both bits: ascending.
    EXPECT_EQ(add(up, u"bb", lv::lvs_sortascending | lv::lvs_sortdescending), 3);
    // No sort style: iItem inside the items, else the end.
    EXPECT_EQ(order(plain), u"bAc");
    // The list has three items, so 99 appends at 3 and -1 then at 4; only the 1 lies inside and
    // pushes "A" back.
    EXPECT_EQ(add(plain, u"x", 0, 99), 3);
    EXPECT_EQ(add(plain, u"y", 0, -1), 4);
    EXPECT_EQ(add(plain, u"z", 0, 1), 1);
    EXPECT_EQ(order(plain), u"bzAcxy");
    // Unsigned units: U+00E9 sorts after z, and a prefix before its longer key.
    listview_data_t units;
    for (const char16_t* text : {u"\u00e9", u"zz", u"z"})
        add(units, text, lv::lvs_sortascending);
    // Read the result as z, zz and U+00E9, since order puts no separator between texts.
    EXPECT_EQ(order(units), u"zzz\u00e9");
}

TEST(listview_model, texts_grow_to_the_subitem_and_refuse_bad_indexes)
{
    listview_data_t list;
    add(list, u"one", 0, -1);
    const zul::string_t<char16_t> text{std::u16string_view(u"three")};
    // The item had one text, so storing subitem 3 grows it to four and leaves 1 and 2 empty.
    EXPECT_EQ(list.set_text(0, 3, text, 0), 0);
    ASSERT_EQ(list.items[0].texts.size(), 4u);
    EXPECT_TRUE(list.items[0].texts[2].empty());
    EXPECT_EQ(std::u16string_view(list.items[0].texts[3]), u"three");
    EXPECT_EQ(list.set_text(1, 0, text, 0), std::nullopt);
    EXPECT_EQ(list.set_text(-1, 0, text, 0), std::nullopt);
    EXPECT_EQ(list.set_text(0, -1, text, 0), std::nullopt);
    // The limit keeps a guest's huge index from asking for that many texts.
    EXPECT_EQ(list.set_text(0, lv::subitem_limit, text, 0), std::nullopt);
    EXPECT_EQ(list.set_text(0, std::numeric_limits<int32_t>::max(), text, 0), std::nullopt);
    // The highest subitem accepted is the limit less one, which brings the count of texts exactly
    // to the limit.
    EXPECT_EQ(list.set_text(0, lv::subitem_limit - 1, text, 0), 0);
    EXPECT_EQ(list.items[0].texts.size(), size_t(lv::subitem_limit));

    // Under a sort style a new text 0 moves the item; other texts do not.
    listview_data_t sorted;
    for (const char16_t* name : {u"a", u"b", u"c"})
        add(sorted, name, lv::lvs_sortascending);
    // The answer is the item's new index: "a" at 0 becomes "D", whose key "d" sorts after b and c,
    // so it moves to 2. A caller must go on with this index, not the one it passed.
    EXPECT_EQ(sorted.set_text(0, 0, zul::string_t<char16_t>{std::u16string_view(u"D")}, lv::lvs_sortascending), 2);
    EXPECT_EQ(order(sorted), u"bcD");
    // Only the key is lowered; the text keeps its capital, as the order above shows.
    EXPECT_EQ(std::u16string_view(sorted.items[2].sort_key), u"d");
    EXPECT_EQ(sorted.set_text(1, 1, text, lv::lvs_sortascending), 1);
    EXPECT_EQ(sorted.set_text(2, 0, zul::string_t<char16_t>{std::u16string_view(u"a")}, lv::lvs_sortascending), 0);
    EXPECT_EQ(order(sorted), u"abc");
}

TEST(listview_model, next_item_and_selection)
{
    const listview_data_t list = five_with_states({0, lvis_selected, lvis_focused, lvis_selected | lvis_focused, 0});
    // The search begins after start, and any negative start means from item 0. An item must have
    // all the bits asked for: both together skip items 1 and 2 and find 3. With flags 0 the next
    // item matches whatever its state.
    struct {
        int32_t start;
        uint32_t flags;
        int32_t expected;
    } const rows[] = {
        {-1, lvis_selected, 1}, {1, lvis_selected, 3}, {3, lvis_selected, -1},
        {-1, lvis_selected | lvis_focused, 3}, {-1, 0, 0}, {3, 0, 4}, {4, 0, -1}, {-7, 0, 0},
        // The direction flags are ignored.
        {0, 0x100 | lvis_focused, 2},
    };
    for (const auto& row : rows)
        EXPECT_EQ(list.next_item(row.start, row.flags), row.expected) << row.start << " " << row.flags;
    EXPECT_EQ(list.selected_count(), 2);
    // Items 1 and 3 are both selected; selection names the first.
    EXPECT_EQ(list.selection(), 1);
    EXPECT_EQ(listview_data_t().next_item(-1, 0), -1);
    EXPECT_EQ(listview_data_t().selection(), -1);
}

TEST(listview_model, state_changes_under_the_mask)
{
    listview_data_t list = five_with_states({0, lvis_selected, 0});
    EXPECT_EQ(list.state_change(0, lvis_selected, lvis_selected), lvis_selected);
    // Item 1 is already selected, so there is no change to report. An index without an item, as in
    // 457 and 458, gives the same empty answer.
    EXPECT_EQ(list.state_change(1, lvis_selected, lvis_selected), std::nullopt);
    // The arguments are the state, then the mask. Item 1 holds 2, and only bit 1 may change: (2 &
    // ~1) | (0xFFFFFFFF & 1) = 3.
    EXPECT_EQ(list.state_change(1, 0xFFFFFFFF, lvis_focused), lvis_selected | lvis_focused);
    // A new state of 0 is still a change and differs from the empty answer, so test the optional
    // and not its value.
    EXPECT_EQ(list.state_change(1, 0, 0xFFFFFFFF), 0u);
    EXPECT_EQ(list.state_change(3, lvis_selected, lvis_selected), std::nullopt);
    EXPECT_EQ(list.state_change(-1, lvis_selected, lvis_selected), std::nullopt);
    // Bits in the mask but not in the new state are cleared, so item 1 loses its selection as each
    // item gains the focus bit.
    list.set_all_states(lvis_focused, lvis_focused | lvis_selected);
    for (const listview_data_t::item_t& item : list.items)
        EXPECT_EQ(item.state(), lvis_focused);
}

TEST(listview_model, hit_tests)
{
    listview_data_t list;
    for (int i = 0; i < 5; ++i)
        add(list, u"x", 0, -1);
    list.items[2].label_width = 30;
    std::array<uint32_t, 11> column{};
    column[2] = 100;
    list.insert_column(0, column, {});
    list.insert_column(1, column, {});
    const lv::layout_t metrics = lv::layout(0, 8, -1, 100);
    // Rows start at 13 and are 8 high, so item 2 covers y 29 to 36. Its label covers x 4 to 33, or
    // starts at 20 behind a 16-pixel icon. Beside the label the flags say nowhere, yet result
    // still names the row's item; it is -1 only off the items. Past both columns, at x 250, the
    // subitem is the column count, 2.
    struct {
        int32_t x, y, icon_width;
        listview_data_t::hit_t expected;
    } const rows[] = {
        {10, 5, -1, {lv::lvht_above, 0, 0, -1}},
        {10, 13 + 5 * 8, -1, {lv::lvht_nowhere, 0, 0, -1}},
        {3, 13 + 2 * 8, -1, {lv::lvht_nowhere, 2, 0, 2}},
        {4, 13 + 2 * 8, -1, {lv::lvht_onitemlabel, 2, 0, 2}},
        {33, 13 + 2 * 8 + 7, -1, {lv::lvht_onitemlabel, 2, 0, 2}},
        {34, 13 + 2 * 8, -1, {lv::lvht_nowhere, 2, 0, 2}},
        {150, 13, -1, {lv::lvht_nowhere, 0, 1, 0}},
        {250, 13, -1, {lv::lvht_nowhere, 0, 2, 0}},
        {2, 13 + 2 * 8, 16, {lv::lvht_onitemicon, 2, 0, 2}},
        {19, 13 + 2 * 8, 16, {lv::lvht_nowhere, 2, 0, 2}},
        {20, 13 + 2 * 8, 16, {lv::lvht_onitemlabel, 2, 0, 2}},
        {-1, -1, -1, {lv::lvht_toleft | lv::lvht_above, 0, 0, -1}},
        {300, 100, -1, {lv::lvht_toright | lv::lvht_below, 0, 0, -1}},
    };
    for (const auto& row : rows) {
        const listview_data_t::hit_t hit = list.hit_test(row.x, row.y, 300, 100, metrics, row.icon_width);
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        EXPECT_EQ(hit.flags, row.expected.flags);
        EXPECT_EQ(hit.item, row.expected.item);
        EXPECT_EQ(hit.subitem, row.expected.subitem);
        EXPECT_EQ(hit.result, row.expected.result);
    }
    // Scrolled by two rows the same point hits item 4.
    list.top_index = 2;
    EXPECT_EQ(list.hit_test(10, 13 + 2 * 8, 300, 100, metrics, -1).result, 4);
    // Column edges past 2^31 do not wrap.
    list.columns[0].lvcolumn[2] = 0x7FFFFFFF;
    list.columns[1].lvcolumn[2] = 0x7FFFFFFF;
    // Column 0 alone reaches far past x 299, and the sum of both widths must not wrap while the
    // edges are added up.
    EXPECT_EQ(list.hit_test(299, 13, 300, 100, metrics, -1).subitem, 0);
    // Widths count as signed: column 0 now ends at -2^31 and column 1 at -1, so x 299 lies past
    // both. Read as unsigned, the first column would contain it.
    list.columns[0].lvcolumn[2] = 0x80000000;
    EXPECT_EQ(list.hit_test(299, 13, 300, 100, metrics, -1).subitem, 2);
}

TEST(listview_model, columns_and_their_widths)
{
    listview_data_t list;
    std::array<uint32_t, 11> right{};
    right[1] = lv::lvcfmt_right;
    right[2] = 100;
    // At position 0 a column is always left-aligned; elsewhere it keeps it.
    EXPECT_EQ(list.insert_column(0, right, {}), 0);
    // Position 7 is past the end, so the column is appended at 1.
    EXPECT_EQ(list.insert_column(7, right, zul::string_t<char16_t>{std::u16string_view(u"abcd")}), 1);
    EXPECT_EQ(list.columns[0].alignment(), 0u);
    EXPECT_EQ(list.columns[1].alignment(), lv::lvcfmt_right);
    add(list, u"a", 0, -1);
    list.set_text(0, 1, zul::string_t<char16_t>{std::u16string_view(u"longer text")}, 0);
    // Five pixels a character keeps the expected widths easy to work out by hand.
    const auto measure = [](std::u16string_view text) { return int32_t(text.size()) * 5; };
    EXPECT_EQ(list.column_width(1, 77, 300, measure), 77);
    // Width -1 fits the item texts: "longer text" has 11 characters, 55 pixels, plus 12 of margin.
    EXPECT_EQ(list.column_width(1, -1, 300, measure), 55 + 12);
    EXPECT_EQ(list.column_width(0, -1, 300, measure), 5 + 12);
    // The last column fills the client area when its header is narrower.
    EXPECT_EQ(list.column_width(1, -2, 300, measure), 200);
    EXPECT_EQ(list.column_width(1, -2, 100, measure), 20 + 12);
    // Column 0 is not the last, so it gets only its header's width, and an empty header leaves the
    // margin of 12.
    EXPECT_EQ(list.column_width(0, -2, 300, measure), 12);
    // Widths before it that sum past 32 bits.
    list.columns[0].lvcolumn[2] = 0x80000000;
    // Column 0 counts as -2^31, so 300 less that is 2^31 + 300, which is held at the largest
    // int32_t instead of wrapping negative.
    EXPECT_EQ(list.column_width(1, -2, 300, measure), std::numeric_limits<int32_t>::max());
}

TEST(listview_model, scrolling_and_key_targets)
{
    listview_data_t list;
    for (int i = 0; i < 25; ++i)
        add(list, u"x", 0, -1);
    // Ten rows from the top show items 0 to 9, so item 9 needs no scroll. Item 20 then becomes the
    // bottom row, 20 - 10 + 1 = 11, while item 3 above the top becomes the top row itself.
    EXPECT_FALSE(list.ensure_visible(9, 10));
    EXPECT_TRUE(list.ensure_visible(20, 10));
    EXPECT_EQ(list.top_index, 11);
    EXPECT_TRUE(list.ensure_visible(3, 10));
    EXPECT_EQ(list.top_index, 3);
    list.top_index = 0;
    // The last full page starts at 25 - 10 = 15, which also bounds the thumb position 40 below.
    EXPECT_EQ(list.scrolled_top(7, 0, 10), 15);
    EXPECT_EQ(list.scrolled_top(5, 40, 10), 15);
    EXPECT_EQ(list.scrolled_top(0, 0, 10), 0);
    EXPECT_EQ(list.scrolled_top(3, 0, 10), 10);
    EXPECT_EQ(list.scrolled_top(8, 0, 10), 0);

    listview_data_t fifty;
    for (int i = 0; i < 50; ++i)
        add(fifty, u"x", 0, -1);
    // An empty answer means the selection would not move or the key is not a selection key. Page
    // Down from 45 stops at 49, and from no selection it reaches 9. Up from -1 gives -2 without a
    // bound, so a caller has to check the target against the items.
    struct {
        uint32_t key;
        int32_t sel;
        std::optional<int32_t> expected;
    } const rows[] = {
        {0x22, 45, 49}, {0x22, 3, 13}, {0x22, -1, 9}, {0x22, 49, std::nullopt},
        {0x21, 5, 0}, {0x21, 0, std::nullopt}, {0x23, 7, 49}, {0x24, 7, 0}, {0x24, 0, std::nullopt},
        {0x26, -1, -2}, {0x25, 4, 3}, {0x28, -1, 0}, {0x27, 48, 49}, {0x28, 49, std::nullopt},
        {0x41, 4, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(fifty.key_target(row.key, row.sel, 10), row.expected) << std::hex << row.key << " " << row.sel;
    // An empty list: no selection is also the last item.
    const listview_data_t empty;
    for (uint32_t key : {0x22u, 0x23u, 0x27u, 0x28u})
        EXPECT_EQ(empty.key_target(key, -1, 10), std::nullopt);
    // Home compares with item 0, not with the last item, so it names 0 even though the list is
    // empty.
    EXPECT_EQ(empty.key_target(0x24, -1, 10), 0);
}

} // namespace
} // namespace windows_test
