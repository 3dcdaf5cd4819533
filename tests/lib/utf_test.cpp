#include "lib/utf.h"

#include <gtest/gtest.h>

using zul::string_t;

TEST(utf, append_utf8_lengths)
{
    struct row_t {
        uint32_t code_point;
        std::string bytes;
    } rows[] = {
        {0x41, "\x41"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"}, // no encoding: the replacement character
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code_point);
        string_t<char> text("x");
        zul::append_utf8(text, row.code_point);
        EXPECT_EQ(text, "x" + row.bytes);
    }
}

TEST(utf, utf16_to_utf8)
{
    struct row_t {
        std::u16string units;
        std::string bytes;
    } rows[] = {
        {u"\x0041\xD800\x0042", "\x41"},               // high surrogate and the unit after it dropped
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},         // joined pair
        {u"\xDC00" u"A", "A"},                         // lone low surrogate dropped
        {u"A\xD800", "A"},                             // high surrogate before the end
        {u"\x00E9\x4E2D", "\xC3\xA9\xE4\xB8\xAD"},
        {u"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        string_t<char> text("previous");
        zul::utf16_to_utf8(text, string_t<char16_t>(row.units));
        EXPECT_EQ(text, row.bytes);
    }
    // Conversion ends at the first 0 unit.
    string_t<char> text;
    zul::utf16_to_utf8(text, u"AB\0CD");
    EXPECT_EQ(text, "AB");
}

TEST(utf, utf8_to_utf16)
{
    struct row_t {
        const char* bytes;
        std::u16string units;
    } rows[] = {
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xED\xA0\x80", u"\xFFFD"},           // an encoded surrogate
        {"\x41\xC3\x42", u"\x0041"},           // C3 and the byte failing to continue it dropped together
        {"\xC3\xA9t\xC3\xA9", u"\x00E9t\x00E9"},
        {"\x80\xBF" "A\xF8\xFF" "B", u"AB"},   // stray continuations and F8h-FFh dropped one by one
        {"A\xE4\xB8", u"A"},                   // the text ends inside a sequence
        {"\xC1\x81", u"A"},                    // overlong forms decode as they stand
        {"A\xC0\x80" "B", u"A"},               // a decoded 0 ends the text
        {"\xF7\xBF\xBF\xBF", u"\xFFFD"},       // above 10FFFFh
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        string_t<char16_t> units(u"<");
        zul::utf8_to_utf16(units, row.bytes);
        EXPECT_EQ(units, u"<" + row.units);
    }
}

TEST(utf, round_trip_keeps_valid_text)
{
    const char* text = "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5 end";
    string_t<char16_t> units;
    zul::utf8_to_utf16(units, text);
    string_t<char> back;
    zul::utf16_to_utf8(back, units);
    EXPECT_EQ(back, text);
}

TEST(utf, decode_utf8)
{
    struct row_t {
        std::string bytes;
        uint32_t code_point;
        size_t consumed;
    } rows[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x98\x91", 0x2611, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\x80", 0, 2},                // over-long forms are not refused
        {"\xED\xA0\x80", 0xD800, 3},       // nor are surrogates
        {"\xC3", 0, 1},                    // cut short: stays on the NUL
        {std::string("\xE2\x98\0x", 4), 0, 2},
        {"\xFF", 0xFFFFFFFF, 1},
        {"\xF8\x80", 0xFFFFFFFF, 1},
        {"\x80", 0xFFFFFFFF, 1},           // a lone continuation byte
        {"\xC3" "A", 0xFFFFFFFF, 2},       // a broken continuation is examined
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.bytes));
        const char* at = row.bytes.c_str();
        EXPECT_EQ(zul::decode_utf8(at), row.code_point);
        EXPECT_EQ(static_cast<size_t>(at - row.bytes.c_str()), row.consumed);
    }
}
