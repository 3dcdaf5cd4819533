// The UTF-16 text helpers and the folded key order.

#include "windows/core/ustring.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using u16 = zul::string_t<char16_t>;

// Runs the UTF-16 helpers over tables of inputs and expected results: trimming by a byte set,
// slicing with signed positions, and comparing with A-Z folded. The comparison is also tried
// through a std::map ordered by it, where the lookup helper must find keys in whatever case they
// were stored.
TEST(ustring, trims_units_of_the_set)
{
    struct row_t {
        u16 text;
        const char* set;
        u16 left, right;
    } rows[] = {
        {u" \t a b \r\n", " \r\n\t", u"a b \r\n", u" \t a b"},
        {u" \t\r\n", " \r\n\t", u"", u""},
        {u"\"x\"", "\"", u"x\"", u"\"x"},
        {u"", " ", u"", u""},
        // A unit above FFh never matches a byte of the set: 120h is not 20h.
        {u"\u0120a\u0120", " ", u"\u0120a\u0120", u"\u0120a\u0120"},
    };
    for (const row_t& row : rows) {
        // Trimming changes its argument and also returns the result, so each direction gets its
        // own copy of the text.
        u16 left = row.text, right = row.text;
        EXPECT_EQ(windows::ustring_trim_left(left, row.set), row.left);
        EXPECT_EQ(windows::ustring_trim_right(right, row.set), row.right);
        EXPECT_EQ(left, row.left);
    }
}

TEST(ustring, slices_count_from_either_end)
{
    const u16 five = u"abcde";
    // A negative start counts from the end and stops at the front: -2 begins at d, and -9 begins
    // at a. A count of -1 takes the rest, and a start at or past the end gives an empty slice.
    struct row_t {
        int32_t start, count;
        u16 slice;
    } rows[] = {
        {-2, -1, u"de"}, {7, 1, u""}, {-9, 2, u"ab"}, {1, 2, u"bc"}, {3, 10, u"de"}, {0, 0, u""}, {5, -1, u""},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.start);
        EXPECT_EQ(windows::ustring_substr(five, row.start, row.count), row.slice);
    }
    u16 joined = u"x";
    // -3 is the c of abcde, and two units from there are appended to what the string already
    // holds.
    windows::ustring_append_substr(joined, five, -3, 2);
    EXPECT_EQ(joined, u"xcd");
}

TEST(ustring, folded_order_and_lookup)
{
    struct row_t {
        u16 a, b;
        int order;
    } rows[] = {
        {u"PATH", u"path", 0},
        {u"PAT", u"PATH", -1},
        {u"[", u"A", -1},  // A folds to a, after [
        {u"\u00C9", u"\u00E9", -1},  // only A-Z fold
        {u"a", u"", 1},
        {u"", u"", 0},
        {u"\uFFFF", u"a", 1},  // unsigned
        {u16(u"ab\0x", 4), u"ab", 0},  // up to the first NUL
    };
    for (const row_t& row : rows) {
        EXPECT_EQ(windows::ustring_nocase_compare(row.a, row.b), row.order);
        // Swapping the sides must flip the sign; the map below relies on such a consistent order.
        EXPECT_EQ(windows::ustring_nocase_compare(row.b, row.a), -row.order);
    }

    std::map<u16, int, windows::ustring_nocase_less_t> map = {{u"PATH", 1}, {u"Temp", 2}};
    ASSERT_NE(windows::ustring_nocase_map_find(map, u"path"), map.end());
    EXPECT_EQ(windows::ustring_nocase_map_find(map, u"path")->second, 1);
    EXPECT_EQ(windows::ustring_nocase_map_find(map, u"TEMP")->second, 2);
    // A key must match in full: neither a shorter nor a longer name finds PATH.
    EXPECT_EQ(windows::ustring_nocase_map_find(map, u"PAT"), map.end());
    EXPECT_EQ(windows::ustring_nocase_map_find(map, u"PATHS"), map.end());
    // The lookup must also work on a map that is const.
    const auto& constant = map;
    EXPECT_EQ(windows::ustring_nocase_map_find(constant, u"temp")->second, 2);
}

} // namespace
