// Time conversions and the UTF-16 builders.

#include "windows/core/time_conversion.h"
#include "windows/core/utf16_text.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

TEST(utilities, time_conversions)
{
    EXPECT_EQ(windows::unix_time_to_filetime(0), 116444736000000000ull);
    EXPECT_EQ(windows::unix_time_to_filetime(0xFFFFFFFF), 0xFFFFFFFFull * 10000000 + 116444736000000000ull);
    EXPECT_EQ(windows::filetime_to_unix_time(116444736000000000ull), 0u);
    EXPECT_EQ(windows::filetime_to_unix_time(116444736000000000ull + 9999999), 0u);
    EXPECT_EQ(windows::filetime_to_unix_time(116444736000000000ull + 10000000), 1u);
    // Before 1970 the difference wraps, as the real conversion does.
    EXPECT_EQ(windows::filetime_to_unix_time(0), (0 - 116444736000000000ull) / 10000000);

    struct row_t {
        uint32_t seconds;
        bool utc;
        windows::systemtime_t expected;
    } rows[] = {
        {0, true, {1970, 1, 4, 1, 0, 0, 0, 123}},
        {951782400, true, {2000, 2, 2, 29, 0, 0, 0, 123}},
        {0xFFFFFFFF, true, {2106, 2, 0, 7, 6, 28, 15, 123}},
        // The zone of the test's environment: one hour ahead in winter.
        {0, false, {1970, 1, 4, 1, 1, 0, 0, 123}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.seconds);
        windows::systemtime_t out{};
        windows::unix_time_to_systemtime(row.seconds, out, 123, row.utc);
        const windows::systemtime_t& e = row.expected;
        EXPECT_EQ(std::vector<uint16_t>({out.year, out.month, out.day_of_week, out.day, out.hour, out.minute,
                                         out.second, out.milliseconds}),
                  std::vector<uint16_t>({e.year, e.month, e.day_of_week, e.day, e.hour, e.minute, e.second,
                                         e.milliseconds}));
    }
}

TEST(utilities, utf16_to_host_wide_characters)
{
    struct row_t {
        std::u16string units;
        std::wstring expected;
    } rows[] = {
        {u"A\u00E9", L"A\u00E9"},
        {{0xD83D, 0xDE00}, {wchar_t(0x1F600)}},
        {{0xD83D, 0x0041}, L"A"},          // a high surrogate without its low half
        {{0x0041, 0xD83D}, L"A"},          // a lone high surrogate at the end
        {{0xDE00, 0x0042}, L"B"},          // a low surrogate alone
        {{0x0043, 0x0000, 0x0044}, L"C"},  // the text ends at a NUL
    };
    for (const row_t& row : rows) {
        std::wstring out = L">";
        EXPECT_EQ(windows::append_utf16_as_wchar(out, zul::string_t<char16_t>(row.units)), L">" + row.expected);
    }
}

TEST(utilities, utf8_to_utf16)
{
    struct row_t {
        std::string bytes;
        std::u16string expected;
    } rows[] = {
        {"A\xC3\xA9" "B", u"A\u00E9B"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xED\xA0\x80", u"\uFFFD"},               // an encoded surrogate
        {"\xF4\x90\x80\x80" "x", u"\uFFFDx"},      // above 10FFFFh
        {"\xC3" "A" "B", u"B"},                    // the bad byte goes with its sequence
        {"\xE2\x82", u""},                         // cut off by the end
        {"\x80" "a\xFF" "b", u"ab"},               // bytes that lead nothing
        {"\xC1\x81", u"A"},                        // overlong, taken as its value
        {std::string("a\xC0\x80" "b", 4), u"a"},   // an overlong NUL ends the text
        {std::string("a\0b", 3), u"a"},
        {"\xE9" "t\xE9", u""},                     // Windows-1252 text loses letters
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.bytes);
        zul::string_t<char16_t> out(u"<");
        EXPECT_EQ(windows::append_utf8_as_utf16(out, zul::string_t<char>(row.bytes)), u"<" + row.expected);
    }
}

TEST(utilities, concat_skips_null_parts)
{
    zul::string_t<char16_t> out(u"old");
    windows::concat_ustring(out, u"PATH", u"=", u"C:\\", nullptr, u";");
    EXPECT_EQ(out, u"PATH=C:\\;");
    windows::concat_ustring(out, u"a", u"b");
    EXPECT_EQ(out, u"ab");
    windows::concat_ustring(out, u"", u"");
    EXPECT_EQ(out, u"");
}

} // namespace
} // namespace windows_test
