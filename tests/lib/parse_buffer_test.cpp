/*
 * Pins down how a parse buffer moves over text and which position a parse error takes from it. A
 * buffer carries a cursor and a line count, and the pieces cut from it are buffers that keep their
 * place in the whole text. Several reads take a flag that decides whether the cursor moves, so the
 * tests try both settings and compare what is left. Lines and columns count from 1.
 */
#include "lib/parse_buffer.h"

#include "lib/exception.h"

#include <gtest/gtest.h>

using zul::parse_buffer_t;
using zul::parse_error_t;

namespace {

parse_error_t error_at(parse_buffer_t<char>& buffer, const char* text)
{
    return parse_error_t(buffer, text);
}

// Goes one character at a time so that the buffer counts the line ends it passes.
void skip(parse_buffer_t<char>& buffer, int count)
{
    for (int i = 0; i < count; ++i)
        buffer.advance();
}

} // namespace

TEST(parse_buffer, lines_end_with_lf_crlf_or_a_lone_cr)
{
    // The delimiter LF stands for all three line ends, and none of them ends up in the piece. The
    // doubled CR-LF gives an empty fifth line rather than being merged.
    parse_buffer_t<char> buffer("one\r\ntwo\nthree\rfour\r\n\r\nsix");
    const char* expected[] = {"one", "two", "three", "four", "", "six"};
    uint32_t line = 1;
    for (const char* text : expected) {
        SCOPED_TRACE(text);
        EXPECT_EQ(buffer.line(), line);
        parse_buffer_t<char> piece = buffer.read_until('\n', false);
        EXPECT_EQ(piece.text(), text);
        EXPECT_EQ(piece.line(), line);
        ++line;
    }
    EXPECT_TRUE(buffer.at_end());
    EXPECT_EQ(buffer.line(), 6u); // the last line has no line end
}

TEST(parse_buffer, quotes_hide_delimiters)
{
    parse_buffer_t<char> buffer("first,\"a, b\",last");
    EXPECT_EQ(buffer.read_until(',', true).text(), "first");
    EXPECT_EQ(buffer.read_until(',', true).text(), "\"a, b\"");
    EXPECT_EQ(buffer.read_until(',', true).text(), "last");
    EXPECT_TRUE(buffer.at_end());

    // With the quote flag off, the comma inside the quotes ends the field, and the piece keeps its
    // opening quote.
    parse_buffer_t<char> plain("first,\"a, b\"");
    plain.read_until(',', false);
    EXPECT_EQ(plain.read_until(',', false).text(), "\"a");
}

TEST(parse_buffer, split_at_without_the_delimiter_changes_nothing)
{
    parse_buffer_t<char> buffer("line one\nkey value");
    skip(buffer, 9);
    auto before = buffer.save();
    parse_buffer_t<char> piece = buffer.split_at('=', false);
    EXPECT_EQ(piece.text(), "");
    EXPECT_EQ(piece.line(), 1u);
    EXPECT_EQ(buffer.cursor(), before.cursor);
    EXPECT_EQ(buffer.line(), 2u);
    EXPECT_EQ(buffer.split_at(' ', false).text(), "key");
    EXPECT_EQ(buffer.rest(true), "value");
    EXPECT_TRUE(buffer.at_end());
}

TEST(parse_buffer, words)
{
    parse_buffer_t<char> buffer("FILE \"my game.bin\" BINARY");
    zul::string_t<char> word;
    ASSERT_TRUE(buffer.read_word(word, true));
    EXPECT_EQ(word, "FILE");
    ASSERT_TRUE(buffer.read_word(word, false));
    EXPECT_EQ(word, "my game.bin");
    ASSERT_TRUE(buffer.read_word(word, true)); // the peek left the buffer alone
    EXPECT_EQ(word, "my game.bin");
    ASSERT_TRUE(buffer.read_word(word, true));
    EXPECT_EQ(word, "BINARY");
    EXPECT_FALSE(buffer.read_word(word, true));

    parse_buffer_t<char> open("\"unclosed name");
    // A quoted word needs its closing quote. Without one the cursor stays on the opening quote.
    EXPECT_FALSE(open.read_word(word, true));
    EXPECT_EQ(open.cursor(), open.begin());
}

TEST(parse_buffer, integers)
{
    // When no number is found, value gets the fallback 99 and the cursor stays, even after a lone
    // minus sign. Too large a number wraps: 4294967297 is 2^32 + 1 and gives 1, with all ten
    // digits consumed.
    struct row_t {
        const char* text;
        bool found;
        uint32_t value;
        size_t consumed;
    } rows[] = {
        {"-12x", true, uint32_t(-12), 3}, {"x12", false, 99, 0},       {"+7", true, 7, 2},
        {"-", false, 99, 0},              {"4294967297", true, 1, 10}, {"", false, 99, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        parse_buffer_t<char> buffer(row.text);
        uint32_t value = 0;
        EXPECT_EQ(buffer.parse_int(value, 99u, false), row.found);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(buffer.cursor(), buffer.begin());
        EXPECT_EQ(buffer.parse_int(value, 99u, true), row.found);
        EXPECT_EQ(size_t(buffer.cursor() - buffer.begin()), row.consumed);
    }
    parse_buffer_t<char> small("300");
    uint8_t byte = 0;
    EXPECT_TRUE(small.parse_int<uint8_t>(byte, 0, true));
    EXPECT_EQ(byte, 300 % 256);
}

TEST(parse_buffer, token_sets)
{
    const auto& digits = parse_buffer_t<char>::digit_tokens();
    const auto& hex = parse_buffer_t<char>::hex_tokens();
    EXPECT_EQ(digits.count(), 10u);
    // Ten digits, plus six letters in both cases.
    EXPECT_EQ(hex.count(), 22u);
    EXPECT_TRUE(digits['7'] && hex['f'] && hex['C']);
    EXPECT_FALSE(digits['a'] || hex['g'] || hex['G']);
}

TEST(parse_error, position_and_message)
{
    parse_buffer_t<char> buffer("{\n  \"a\": 1,\r\n  bad");
    // 2 characters for the first line with its LF, 11 for the second with its CR-LF, and 4 into
    // the third.
    skip(buffer, 2 + 11 + 4); // the fifth character of line 3
    parse_error_t error = error_at(buffer, "Unexpected end of data");
    EXPECT_EQ(error.start_line, 3u);
    EXPECT_EQ(error.start_column, 5u);
    EXPECT_EQ(error.end_line, 3u);
    EXPECT_EQ(error.end_column, 6u);
    EXPECT_STREQ(error.what(), "Line 3.5: Unexpected end of data");

    parse_error_t formatted(buffer, "Expected %s for item '%s'", "string", "name");
    EXPECT_STREQ(formatted.what(), "Line 3.5: Expected string for item 'name'");

    // Standing on the LF of a CR-LF pair is still the line the CR ends.
    parse_buffer_t<char> crlf("ab\r\ncd");
    skip(crlf, 3);
    EXPECT_STREQ(error_at(crlf, "x").what(), "Line 1.4: x");

    parse_buffer_t<char> empty;
    EXPECT_STREQ(error_at(empty, "x").what(), "Line 1.1: x");
}

// Errors raised inside a slice name the whole text's line and column.
TEST(parse_error, slices_keep_whole_text_positions)
{
    parse_buffer_t<char> buffer("key = value\nname = \"x\" y");
    parse_buffer_t<char> first = buffer.read_until('\n', false);
    parse_buffer_t<char> key = first.read_until('=', false);
    // The cursor is just after '=' at offset 5, so three more characters lead to offset 8, which
    // is column 9.
    skip(first, 3);
    EXPECT_STREQ(error_at(first, "x").what(), "Line 1.9: x");

    parse_buffer_t<char> second = buffer.read_until('\n', false);
    second.read_until('"', false);
    // The opening quote is at offset 7 of the second line, so the quoted text begins at column 9.
    parse_buffer_t<char> quoted = second.read_until('"', false);
    EXPECT_EQ(quoted.text(), "x");
    EXPECT_STREQ(error_at(quoted, "x").what(), "Line 2.9: x");
    EXPECT_STREQ(error_at(key, "k").what(), "Line 1.1: k");
}

TEST(parse_buffer, wide_text)
{
    parse_buffer_t<char16_t> buffer(u"[HKEY]\r\n\"v\"=dword:1");
    EXPECT_EQ(buffer.read_until(u'\n', false).text(), u"[HKEY]");
    zul::string_t<char16_t> word;
    EXPECT_TRUE(buffer.read_word(word, true));
    EXPECT_EQ(word, u"v");
    EXPECT_EQ(buffer.line(), 2u);
    // Column 5 is the d of dword: reading the quoted word also stepped over the character after
    // its closing quote, here the '='.
    EXPECT_STREQ(parse_error_t(buffer, "bad").what(), "Line 2.5: bad");
}

TEST(parse_buffer, hex_digits)
{
    struct row_t {
        const char16_t* text;
        uint32_t max_digits;
        bool ok;
        uint32_t value;
        size_t left; // characters after the cursor
    };
    // The units 0131h and 0141h have the low bytes of '1' and 'A', so cutting them down to a byte
    // would accept them as digits.
    const row_t rows[] = {
        {u"deadBEEF", 8, true, 0xDEADBEEF, 0},
        {u"123456789", 8, true, 0x12345678, 1}, // the ninth digit stays
        {u"0fz", 2, true, 0x0F, 1},
        {u"abc", 2, true, 0xAB, 1},
        {u"g1", 8, false, 7, 2},                // the fallback, nothing moved
        {u"\u0131", 8, false, 7, 1},            // no unit above FFh is a digit
        {u"\u0141", 8, false, 7, 1},
        {u"", 8, false, 7, 0},
    };
    for (const row_t& row : rows) {
        parse_buffer_t<char16_t> buffer(row.text);
        // Differs from the expected values below, so a call that stored no fallback would show.
        uint32_t value = 1;
        EXPECT_EQ(buffer.hex(value, row.max_digits, 7, true), row.ok) << int(row.left);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(buffer.remaining(), row.left);
    }
    // The literal is split because a hex escape takes in every hex digit that follows and would
    // swallow the 5.
    parse_buffer_t<char> bytes("\xC1" "5");
    uint32_t value = 0;
    EXPECT_FALSE(bytes.hex(value, 2, 0, true)); // C1h is no 'A' once unsigned
    parse_buffer_t<char> peeked("1f:");
    EXPECT_TRUE(peeked.hex(value, 8, 0, false));
    EXPECT_EQ(value, 0x1Fu);
    EXPECT_EQ(peeked.remaining(), 3u);
}

TEST(parse_buffer, single_characters)
{
    parse_buffer_t<char> buffer("a\nb");
    // A mismatch consumes nothing, even with the flag set.
    EXPECT_FALSE(buffer.is_char('b', true));
    EXPECT_TRUE(buffer.is_char('a', false));
    EXPECT_EQ(buffer.remaining(), 3u);
    EXPECT_TRUE(buffer.is_char('a', true));
    EXPECT_TRUE(buffer.is_char('\n', true));
    EXPECT_EQ(buffer.line(), 2u); // a line end is counted
    EXPECT_TRUE(buffer.is_char('b', true));
    EXPECT_FALSE(buffer.is_char(0, true)); // the end is no character
}
