// The list box's sorting, searching, keys and scrolling on its state alone.
#include "windows/controls/listbox_data.h"

#include <gtest/gtest.h>

namespace windows {
namespace {

// Drives listbox_data_t directly, with no window or message in between. Each test fills a list
// through add and compares the returned indexes, the order or top_index with fixed values; texts
// copies the items in stored order so that one comparison covers the whole list.
std::vector<std::u16string> texts(const listbox_data_t& list)
{
    std::vector<std::u16string> out;
    for (const listbox_item_t& item : list.items)
        out.emplace_back(item.text);
    return out;
}

TEST(ListboxModel, SortedAddsKeepEqualKeysInArrivalOrder)
{
    listbox_data_t sorted, plain;
    for (const char16_t* text : {u"b", u"A", u"a", u"ab", u"\u00C9", u"B"}) {
        sorted.add(text, true);
        plain.add(text, false);
    }
    // The sort compares lowered keys: "a" follows the equal "A" and "B" follows "b", while U+00C9
    // comes last because its key stays U+00C9.
    EXPECT_EQ(texts(sorted), (std::vector<std::u16string>{u"A", u"a", u"ab", u"b", u"B", u"\u00C9"}));
    EXPECT_EQ(texts(plain), (std::vector<std::u16string>{u"b", u"A", u"a", u"ab", u"\u00C9", u"B"}));
    EXPECT_EQ(std::u16string_view(sorted.items[5].key), u"\u00C9");
    // The key "aa" falls after both "a" keys and before "ab", hence index 2.
    EXPECT_EQ(sorted.add(u"AA", true), 2u);
    // Inserting ignores the sort; a bad index appends.
    EXPECT_EQ(sorted.insert(0, u"z"), 0u);
    EXPECT_EQ(sorted.insert(0xFFFFFFFF, u"y"), 8u);
}

TEST(ListboxModel, SearchStartsAfterTheIndexAndWraps)
{
    listbox_data_t list;
    for (const char16_t* text : {u"Apple", u"banana", u"APRICOT", u"apple"})
        list.add(text, false);
    // The start item is examined last, not first: from 0, "ap" passes over Apple to 2, yet an
    // exact "banana" from 1 comes round to 1 again. A start past the end, such as 7, begins at
    // item 0.
    struct {
        uint32_t start;
        const char16_t* text;
        bool exact;
        int32_t found;
    } const cases[] = {
        {0xFFFFFFFF, u"ap", false, 0}, {0, u"ap", false, 2}, {2, u"ap", false, 3}, {3, u"ap", false, 0},
        {0, u"apple", true, 3},        {3, u"APPLE", true, 0}, {1, u"ban", true, -1}, {1, u"", false, 2},
        {3, u"", false, 0},            {1, u"banana", true, 1}, {7, u"b", false, 1},
        {0x7FFFFFFF, u"a", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start);
        EXPECT_EQ(list.find(c.start, c.text, c.exact), c.found);
    }
    EXPECT_EQ(listbox_data_t{}.find(0xFFFFFFFF, u"", false), -1);
}

TEST(ListboxModel, KeysMoveTheSelectionWithinTheList)
{
    listbox_data_t list;
    for (int i = 0; i < 5; ++i)
        list.add(u"x", false);
    struct {
        uint32_t key;
        int32_t current, next;
    } const cases[] = {{0x24, 3, 0}, {0x23, 1, 4},  {0x26, -1, 0}, {0x26, 0, 0}, {0x25, 3, 2},
                       {0x28, -1, 0}, {0x28, 4, 4}, {0x27, 2, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(list.key_selection(c.key, c.current), c.next) << c.key << " from " << c.current;
    EXPECT_FALSE(list.key_selection(0x0D, 2));
    EXPECT_FALSE(list.key_selection(0x22, 2));
    // Home on an empty list still names item 0, End names -1.
    EXPECT_EQ(listbox_data_t{}.key_selection(0x24, -1), 0);
    EXPECT_EQ(listbox_data_t{}.key_selection(0x23, -1), -1);
}

TEST(ListboxModel, SelectionScrollsIntoView)
{
    listbox_data_t list;
    for (int i = 0; i < 20; ++i)
        list.add(u"x", false);
    EXPECT_FALSE(list.select(3, 5));
    EXPECT_EQ(list.current_selection(), 3);
    // With five rows, item 12 becomes the bottom one: 12 - 5 + 1 = 8.
    EXPECT_TRUE(list.select(12, 5));
    EXPECT_EQ(list.top_index, 8);
    EXPECT_TRUE(list.select(2, 5));
    EXPECT_EQ(list.top_index, 2);
    EXPECT_FALSE(list.select(0xFFFFFFFF, 5));
    EXPECT_EQ(list.current_selection(), -1);

    // Each row starts from the top_index 2 left by the selections above, since scrolled_top only
    // computes. Page up gives 2 - 5, held at 0; thumb 900 is held at 20 - 5 = 15.
    struct {
        uint32_t code, thumb;
        int32_t top;
    } const scrolls[] = {{0, 0, 1}, {1, 0, 3}, {2, 0, 0}, {3, 0, 7}, {5, 9, 9}, {4, 900, 15}, {6, 0, 0},
                         {7, 0, 15}, {8, 0, 2}};
    for (const auto& s : scrolls)
        EXPECT_EQ(list.scrolled_top(s.code, s.thumb, 5), s.top) << s.code;
}

} // namespace
} // namespace windows
