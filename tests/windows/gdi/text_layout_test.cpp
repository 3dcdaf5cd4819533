// Text measurement and line layout on the fixture font.

#include "tests/windows/gdi/fixture_font.h"

#include "windows/core/handle_table.h"
#include "windows/gdi/font.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

using windows::font_t;
using row_t = font_t::row_entry_t;

constexpr uint32_t singleline = windows::draw_text_flags::dt_singleline;
constexpr uint32_t noprefix = windows::draw_text_flags::dt_noprefix;
constexpr uint32_t ellipsis = windows::draw_text_flags::dt_end_ellipsis;

// The fixture's advance of a unit; units without a glyph take 1Fh's.
int32_t adv(char16_t c)
{
    // Printable ASCII and A0h use their own glyph here. Breaks and tabs do not, so '\r', '\n' and
    // '\t' still have a width, and sums such as sum(u"ab\r\n") rely on it.
    const bool known = (c >= 0x20 && c <= 0x7E) || c == 0xA0;
    return fixture_glyph(known ? c : 0x1F).advance;
}

// Counts '&' like any other unit, so the prefix cases pass the text as it is shown: "&File" is
// expected to measure sum(u"File").
int32_t sum(std::u16string_view text)
{
    int32_t total = 0;
    for (const char16_t c : text)
        total += adv(c);
    return total;
}

class text_layout_test : public ::testing::Test {
protected:
    ~text_layout_test() override
    {
        // The handle lets go of its font before the table is cleared. Members are destroyed only
        // after this body, which would be too late.
        font = {};
        table.clear();
    }
    std::vector<row_t> layout(std::u16string_view text, int32_t width, uint32_t flags = 0)
    {
        // Starts with a junk row, so layout_text has to replace the old contents rather than
        // append. The "empty" case, which expects no rows, would fail otherwise.
        std::vector<row_t> rows{{9, 9, 9, 9}};
        font->layout_text(text, rows, width, flags);
        return rows;
    }

    // Declared before font, because font's initializer creates the object in this table and
    // members are initialized in declaration order.
    windows::handle_table_t table;
    windows::live_handle_t<font_t> font =
        table.create<font_t>(u"Fixture", 0, 0, false, false, false, fixture_font().fonts);
};

// Both first and last are inclusive unit indices: the eleven units of "Hello world" are 0 to 10.
// When ellipsis is 1, width includes the three dots.
struct expected_row_t {
    uint32_t first, last;
    int32_t width;
    uint8_t ellipsis;
};

void expect_rows(const std::vector<row_t>& rows, const std::vector<expected_row_t>& expected, const char* name)
{
    // A size mismatch leaves only this helper, before the loop can index past the shorter vector,
    // and the caller goes on to its next case.
    ASSERT_EQ(rows.size(), expected.size()) << name;
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].first, expected[k].first) << name << " row " << k;
        EXPECT_EQ(rows[k].last, expected[k].last) << name << " row " << k;
        EXPECT_EQ(rows[k].width, expected[k].width) << name << " row " << k;
        EXPECT_EQ(rows[k].ellipsis, expected[k].ellipsis) << name << " row " << k;
    }
}

TEST_F(text_layout_test, rows_of_the_cases)
{
    const int32_t dots = 3 * adv('.');
    const int32_t hello_w = sum(u"Hello w");
    // The widest prefix of "Hello world" that fits with the dots.
    int32_t fitting = 0;
    // Stops at 6 units at the latest, since a seventh makes "Hello w", which is already wider than
    // hello_w - 1. The ellipsis case uses fitting - 1 as an inclusive last index, so at least 'H'
    // must fit.
    while (sum(std::u16string_view(u"Hello world").substr(0, size_t(fitting + 1))) + dots <= hello_w - 1)
        ++fitting;
    const struct {
        const char* name;
        std::u16string text;
        // 0 sets no limit. With a limit of 1 a row still takes one unit, so the layout moves
        // forward. Blanks after a word stay on its row even past the limit: "ab \t\xA0" is one row
        // although the limit is sum(u"ab") + 1.
        int32_t width;
        uint32_t flags;
        // A break belongs to the row it ends and counts in its width, so "ab\r\ncd" gives 0 to 3
        // and 4 to 5. A hidden '&' stays in the index range but not in the width: "&File" is 0 to
        // 4, as wide as "File". Without the single-line flag, the text after an ellipsis carries
        // on in the next row, as "cd\n" does.
        std::vector<expected_row_t> rows;
    } cases[] = {
        {"no limit", u"Hello world", 0, 0, {{0, 10, sum(u"Hello world"), 0}}},
        {"line break", u"ab\r\ncd", 0, 0, {{0, 3, sum(u"ab\r\n"), 0}, {4, 5, sum(u"cd"), 0}}},
        {"empty", u"", 0, 0, {}},
        {"ends with a break", u"a\n", 0, 0, {{0, 1, sum(u"a\n"), 0}}},
        {"empty line", u"a\n\nb", 0, 0, {{0, 1, sum(u"a\n"), 0}, {2, 2, adv('\n'), 0}, {3, 3, adv('b'), 0}}},
        {"word break", u"Hello world", hello_w - 1, 0, {{0, 5, sum(u"Hello "), 0}, {6, 10, sum(u"world"), 0}}},
        {"long word", u"abcdefgh", sum(u"abc") + 1, 0,
         {{0, 2, sum(u"abc"), 0}, {3, 5, sum(u"def"), 0}, {6, 7, sum(u"gh"), 0}}},
        {"narrower than every unit", u"ab c", 1, 0,
         {{0, 0, adv('a'), 0}, {1, 2, sum(u"b "), 0}, {3, 3, adv('c'), 0}}},
        {"blanks absorbed", u"ab \t\xA0" u"cd", sum(u"ab") + 1, 0,
         {{0, 4, sum(u"ab \t\xA0"), 0}, {5, 6, sum(u"cd"), 0}}},
        {"single line keeps breaks", u"Hello\r\nworld", 0, singleline, {{0, 11, sum(u"Hello\r\nworld"), 0}}},
        {"single line cut", u"Hello world", hello_w - 1, singleline, {{0, 5, sum(u"Hello "), 0}}},
        {"ellipsis", u"Hello world", hello_w - 1, singleline | ellipsis,
         {{0, uint32_t(fitting - 1), sum(std::u16string_view(u"Hello world").substr(0, size_t(fitting))) + dots, 1}}},
        {"ellipsis, nothing fits", u"Hello", 1, singleline | ellipsis, {{0, 0, adv('H') + dots, 1}}},
        {"ellipsis on every row", u"abcd\nabcd", sum(u"ab") + dots, ellipsis,
         {{0, 1, sum(u"ab") + dots, 1}, {2, 4, sum(u"cd\n"), 0}, {5, 6, sum(u"ab") + dots, 1}, {7, 8, sum(u"cd"), 0}}},
        {"prefix", u"&File", 0, 0, {{0, 4, sum(u"File"), 0}}},
        {"no prefix", u"&File", 0, noprefix, {{0, 4, sum(u"&File"), 0}}},
        {"double prefix", u"a&&b", 0, 0, {{0, 3, sum(u"a&b"), 0}}},
        {"trailing prefix", u"a&", 0, 0, {{0, 1, sum(u"a&"), 0}}},
        {"cut through a prefix", u"ab&cd", sum(u"ab") + dots - 1, singleline | ellipsis, {{0, 0, adv('a') + dots, 1}}},
    };
    for (const auto& c : cases)
        expect_rows(layout(c.text, c.width, c.flags), c.rows, c.name);
}

TEST_F(text_layout_test, text_width_with_and_without_prefixes)
{
    const struct {
        std::u16string text;
        // The width covers at most this many units. With "a&b" and a count of 2 the '&' is the
        // last unit seen, so it has nothing to mark and is measured as itself.
        uint32_t count;
        // Without prefixes a zero unit ends the text, so "ab\0c" measures as "ab". With prefixes,
        // the unit after '&' is measured whatever it is: in "&\0b" the zero takes 1Fh's advance
        // and 'b' still counts.
        bool prefix;
        int32_t width;
    } cases[] = {
        {u"abc", 0, false, 0},
        {u"abc", 2, false, sum(u"ab")},
        {std::u16string(u"ab\0c", 4), 4, false, sum(u"ab")},
        {u"&&", 2, true, adv('&')},
        {u"&F", 2, true, adv('F')},
        {u"&F", 2, false, sum(u"&F")},
        {u"a&", 2, true, sum(u"a&")},
        {u"a&b", 2, true, sum(u"a&")},
        {std::u16string(u"&\0b", 3), 3, true, adv(0x1F) + adv('b')},
        {u"\t\n", 2, false, 2 * adv(0x1F)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font->text_width(c.text.data(), c.count, c.prefix), uint32_t(c.width))
            << std::string(c.text.begin(), c.text.end()) << " count " << c.count;
}

} // namespace
} // namespace windows_test
