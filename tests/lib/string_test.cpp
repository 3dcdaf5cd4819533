/*
 * Exercises string_t and vformat: printf-style formatting, cutting and searching by position,
 * trimming, and working together with standard strings. The position and trim tests walk tables of
 * rows, each named by SCOPED_TRACE so that a failure tells which input broke. Positions are signed
 * 32-bit numbers, and -1 from a search that found nothing can go straight into split.
 */
#include "lib/string.h"

#include <gtest/gtest.h>

#include <unordered_set>

using zul::string_t;

TEST(string_format, format_replaces_and_append_format_keeps)
{
    string_t<char> text("old");
    text.format("%d-%s", 42, "x");
    EXPECT_EQ(text, "42-x");
    text.append_format("/%04X", 0xBEEFu);
    EXPECT_EQ(text, "42-x/BEEF");
    // The terminator is read directly, since comparing the contents need not notice that it is
    // gone.
    EXPECT_EQ(text.c_str()[text.size()], '\0');
}

// 254 characters still fit the stack pass; from 255 on the heap pass must
// deliver the whole text, also when appended to existing contents.
TEST(string_format, lengths_around_the_stack_area)
{
    for (int length : {0, 1, 253, 254, 255, 256, 1000, 100000}) {
        SCOPED_TRACE(length);
        std::string expected(size_t(length), 'a');
        string_t<char> text;
        text.format("%s", expected.c_str());
        EXPECT_EQ(text, expected);
        // Here the length comes from the field width, not from an argument: an empty string padded
        // to 255 gives 255 spaces.
        text.format("%*s", length, "");
        EXPECT_EQ(text, std::string(size_t(length), ' '));
        string_t<char> appended("pre");
        // The digit makes the appended piece one longer than `length`: 253 gives 254 characters,
        // the last size for the stack, and 254 gives 255, the first for the heap.
        appended.append_format("%s%d", expected.c_str(), 7);
        EXPECT_EQ(appended, "pre" + expected + "7");
    }
}

// The C library refuses a wide character it cannot encode in the "C"
// locale; that gives an empty text, not a failure.
TEST(string_format, encoding_error_gives_an_empty_text)
{
    string_t<char> text("old");
    text.format("%ls", L"\x20AC");
    EXPECT_EQ(text, "");
    text.assign_cstr("keep");
    // A failed append adds nothing, so the earlier contents stay.
    text.append_format("%ls", L"\x20AC");
    EXPECT_EQ(text, "keep");
}

// The result is the length without the terminator. The caller tells from `heap` where the text is:
// empty means the stack area, otherwise the heap holds it.
TEST(string_format, vformat_reports_where_the_text_is)
{
    // vformat takes a va_list, which only a variadic function can make; the length is kept in a
    // variable so that va_end runs before the return.
    auto run = [](std::vector<char>& heap, char* stack, const char* format, ...) {
        va_list args;
        va_start(args, format);
        int32_t length = zul::vformat(stack, zul::format_stack_length, heap, format, args);
        va_end(args);
        return length;
    };
    char stack[zul::format_stack_length];
    std::vector<char> heap;
    EXPECT_EQ(run(heap, stack, "%s", std::string(254, 'x').c_str()), 254);
    EXPECT_TRUE(heap.empty());
    EXPECT_EQ(run(heap, stack, "%s", std::string(300, 'y').c_str()), 300);
    // 300 characters and the terminator, which the next check relies on to find the end.
    ASSERT_EQ(heap.size(), 301u);
    EXPECT_EQ(std::string(heap.data()), std::string(300, 'y'));
}

TEST(string_positions, substr)
{
    // A negative start counts from the end and stops at the beginning: -10 in "ABCD" becomes 0,
    // and the count of 2 then gives "AB". A negative count takes the rest of the text.
    struct row_t {
        const char* text;
        int32_t start, count;
        const char* expected;
    } rows[] = {
        {"ABCDEF", -2, -1, "EF"}, {"ABCDEF", 1, 2, "BC"}, {"ABCD", 3, 100, "D"},  {"ABCD", 10, 1, ""},
        {"ABCD", -10, 2, "AB"},   {"ABCD", 0, 0, ""},     {"ABCD", 4, -1, ""},    {"", -1, -1, ""},
        {"ABCD", 1, -5, "BCD"},   {"ABCD", -1, 1, "D"},   {"ABCD", INT32_MIN, INT32_MAX, "ABCD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.text << " " << row.start << " " << row.count);
        EXPECT_EQ(string_t<char>(row.text).substr(row.start, row.count), row.expected);
    }
}

TEST(string_positions, split)
{
    // `skip` characters at the position go to neither side. A negative position leaves everything
    // on the right with nothing skipped; one at or past the end leaves everything on the left.
    struct row_t {
        const char* text;
        int32_t position, skip;
        const char* left;
        const char* right;
    } rows[] = {
        {"key=value", 3, 1, "key", "value"}, {"key=value", -1, 1, "", "key=value"},
        {"key=value", 9, 1, "key=value", ""}, {"key=value", 100, 1, "key=value", ""},
        {"key=", 3, 1, "key", ""},           {"a::b", 1, 2, "a", "b"},
        {"ab", 1, 5, "a", ""},               {"ab", 0, 0, "", "ab"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.text << " " << row.position << " " << row.skip);
        // The junk must vanish even where a side comes out empty.
        string_t<char> left("junk"), right("junk");
        string_t<char>(row.text).split(row.position, left, right, row.skip);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(right, row.right);
    }
}

TEST(string_positions, split_into_itself)
{
    string_t<char> text("dir\\file");
    string_t<char> left;
    // `text` is both source and right side, so the left part has to be taken before it is
    // overwritten. The backslash is at 3: "dir" goes left, the default skip drops one character,
    // and "file" stays.
    text.split(text.find("\\"), left, text);
    EXPECT_EQ(left, "dir");
    EXPECT_EQ(text, "file");
    text.split(-1, left, text);
    EXPECT_EQ(left, "");
    EXPECT_EQ(text, "file");
}

TEST(string_positions, find)
{
    // An empty search matches at the start position itself, held to the length: 10 in "ABCD" gives
    // 4. A negative start counts from the end, so -2 begins at 2.
    struct row_t {
        const char* text;
        const char* search;
        int32_t start, expected;
    } rows[] = {
        {"ABCD", "", 2, 2},   {"ABCD", "CD", -2, 2}, {"ABCD", "X", 0, -1},   {"ABCD", "", 10, 4},
        {"ABAB", "AB", 1, 2}, {"ABAB", "AB", -9, 0}, {"ABCD", "ABCDE", 0, -1}, {"", "", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.text << " " << row.search << " " << row.start);
        EXPECT_EQ(string_t<char>(row.text).find(row.search, row.start), row.expected);
    }
    // The search begins at 'b', past the dot at 1, yet the result counts from the beginning of the
    // text.
    EXPECT_EQ(string_t<char>("a.b.c").find('.', 2), 3);
    EXPECT_EQ(string_t<char>("abc").find('.'), -1);
}

TEST(string_trim, removes_runs_from_the_set)
{
    // The set is a list of single characters in no order. Those inside the text stay, and an empty
    // set removes nothing.
    struct row_t {
        const char* text;
        const char* set;
        const char* left;
        const char* right;
    } rows[] = {
        {"  a b  ", " ", "a b  ", "  a b"}, {"\t \r\n", " \t\r\n", "", ""}, {"abc", "", "abc", "abc"},
        {"xxaxx", "x", "axx", "xxa"},       {"", " ", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(string_t<char>(row.text).trim_left(row.set), row.left);
        EXPECT_EQ(string_t<char>(row.text).trim_right(row.set), row.right);
    }
    EXPECT_EQ(string_t<char16_t>(u"  wide ").trim_left(u" "), u"wide ");
}

TEST(string_type, interoperates_with_standard_strings)
{
    string_t<char> text = std::string("abc") + "def";
    EXPECT_EQ(text.length(), 6);
    // The lookup uses another object of equal contents, so hash and equality must both go by the
    // characters.
    std::unordered_set<string_t<char>> set{text};
    EXPECT_TRUE(set.count(string_t<char>("abcdef")));
    EXPECT_LT(string_t<char>("abc"), string_t<char>("abd"));
    EXPECT_EQ(string_t<char>().assign_cstr("xyz"), "xyz");
    text = "plain";
    EXPECT_EQ(text, "plain");
    text = std::string("standard");
    EXPECT_EQ(text, "standard");
}
