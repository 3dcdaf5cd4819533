/*
 * Checks a JSON reader that hands out a document one item at a time. begin_document moves to the
 * first item inside the outer object, next moves on, and the reader's type, name, text and number
 * describe the item it stands on. Two helpers turn a whole document into a list of its items or
 * into the message of the parse error it raises. Several tests are tables of such inputs, and the
 * later ones cover access by name, the end of the data and very deep nesting.
 */
#include "lib/json_reader.h"

#include "lib/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The text must outlive the reader.
json_reader_t reader_of(const std::string& text) { return json_reader_t(text.data(), text.size()); }

// Reads every item of a document and describes each as "type:name".
std::vector<std::string> walk(const std::string& text)
{
    json_reader_t reader = reader_of(text);
    std::vector<std::string> items;
    // begin_document already stands on the first item, so the body runs before the first next.
    for (reader.begin_document(); reader.type != json_item_t::end; reader.next())
        items.push_back(std::to_string(int(reader.type)) + ":" + reader.name);
    return items;
}

// Walks the text to its end, so that a fault anywhere in it comes out. The "no error" answer
// matches no expected message, so a row that should fail but reads through is caught.
std::string error_of(const std::string& text)
{
    try {
        walk(text);
    } catch (const zul::parse_error_t& error) {
        return error.what();
    }
    return "no error";
}

TEST(json_reader, walks_items_with_names_and_trailing_commas)
{
    // The outer opening brace gives no item of its own, but its close does: the last "3:" is that
    // one, and the "3:" before it closes "inner". Items inside the array have an empty name, and
    // the trailing commas after 1 and after {} add nothing.
    const std::vector<std::string> expected = {
        "7:a", "4:list", "8:", "9:", "6:", "5:", "2:inner", "3:", "3:",
    };
    EXPECT_EQ(walk("{\"a\": \"x\", \"list\": [true, null, 1,], \"inner\": {},}"), expected);
}

TEST(json_reader, scalar_values)
{
    const std::string text = R"({"s": "text", "t": true, "f": false, "n": null, "d": 2.5})";
    json_reader_t reader = reader_of(text);
    ASSERT_EQ(reader.begin_document(), json_item_t::string);
    EXPECT_EQ(reader.text, "text");
    ASSERT_EQ(reader.next(), json_item_t::boolean);
    // A boolean has its value in number, as 1 or 0.
    EXPECT_EQ(reader.number, 1.0);
    ASSERT_EQ(reader.next(), json_item_t::boolean);
    EXPECT_EQ(reader.number, 0.0);
    EXPECT_EQ(reader.next(), json_item_t::null);
    ASSERT_EQ(reader.next(), json_item_t::number);
    EXPECT_EQ(reader.number, 2.5);
    EXPECT_EQ(reader.next(), json_item_t::object_end);
    EXPECT_EQ(reader.next(), json_item_t::end);
    // The end is lasting: another next gives end again and does not throw.
    EXPECT_EQ(reader.next(), json_item_t::end);
}

TEST(json_reader, numbers)
{
    struct row_t {
        const char* text;
        double value;
    };
    // Values are compared exactly, so the reader must round to the same double as the compiler
    // does for the literal. Leading zeros are accepted. In 1.5e-2147483648 the digits 15 are
    // scaled by one power of ten less, -2147483649, which no longer fits in 32 signed bits.
    // 0e999999 must stay 0, where multiplying by an infinite power would give NaN.
    const row_t rows[] = {
        {"-12.5e1", -125.0},
        {"007", 7.0},
        {"0.3", 0.3},
        {"2.5E-3", 0.0025},
        {"1e+2", 100.0},
        {"123456789.125", 123456789.125},
        {"0.12345678901234567890123", 0.12345678901234568},
        {"18446744073709551615", 18446744073709551615.0},
        // Exponent minus fraction digits must not wrap in 32 bits.
        {"1.5e-2147483648", 0.0},
        {"0e999999", 0.0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string text = std::string("{\"n\": ") + row.text + "}";
        json_reader_t reader = reader_of(text);
        ASSERT_EQ(reader.begin_document(), json_item_t::number);
        EXPECT_EQ(reader.number, row.value);
    }
    // Past the largest double, about 1.8e308, a number becomes infinity and is not a parse error.
    const std::string text = "{\"n\": 1e400}";
    json_reader_t huge = reader_of(text);
    huge.begin_document();
    EXPECT_TRUE(std::isinf(huge.number));
}

TEST(json_reader, string_escapes_and_raw_bytes)
{
    struct row_t {
        const char* json;
        // A std::string rather than a pointer, so that a row can hold a NUL byte.
        std::string text;
    };
    // A high and a low surrogate join into one character: d83d and de00 give 10000h + (3Dh << 10)
    // + 200h = 1F600h, four bytes of UTF-8. A lone escape from dc80 to dcff stands for the single
    // raw byte in its low eight bits, so dc80 gives 80h, while dc7f and dd00 just outside that
    // range become three bytes each.
    const row_t rows[] = {
        {R"("\"\\\/")", "\"\\/"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u00e9\u20AC")", "\xc3\xa9\xe2\x82\xac"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\ud83dx")", "\xed\xa0\xbdx"},             // a lone high surrogate stands on its own
        {R"("\ud83d\u0041")", "\xed\xa0\xbd" "A"},     // and so does the escape after it
        {R"("\ude00")", "\xed\xb8\x80"},
        {R"("\udc80\udcFF")", "\x80\xff"},                // the bytes json_escape writes so
        {R"("\udc7f\udd00")", "\xed\xb1\xbf\xed\xb4\x80"}, // beside them, lone surrogates as UTF-8
        {R"("\ud800\udc80")", "\xf0\x90\x82\x80"},         // a pair is a pair
        {R"("\u0000")", std::string(1, '\0')},
        {"\"tab\there\x01\"", "tab\there\x01"},        // raw control characters are kept
        {"\"\xc3\xa9\"", "\xc3\xa9"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.json);
        const std::string text = std::string("{\"s\": ") + row.json + "}";
        json_reader_t reader = reader_of(text);
        ASSERT_EQ(reader.begin_document(), json_item_t::string);
        EXPECT_EQ(reader.text, row.text);
    }
}

TEST(json_reader, error_texts_name_line_and_column)
{
    struct row_t {
        const char* text;
        const char* message;
    };
    const row_t rows[] = {
        {"[1]", "Line 1.1: Expected JSON object to start with an open brace {"},
        {"", "Line 1.1: Expected JSON object to start with an open brace {"},
        {"{\"a\" 1}", "Line 1.6: Expected colon (:) after name"},
        {"{1}", "Line 1.2: Expected quoted name"},
        {"{, \"a\": 1}", "Line 1.2: Expected quoted name"},
        {"{\"a\":}", "Line 1.7: Found end brace } after name"},
        {"{\"a\":]", "Line 1.7: Found end bracket ] after name"},
        {"{\"a\":[}]}", "Line 1.8: Found end brace } with no open object container"},
        {"{}}", "Line 1.4: Found end brace } with no open object container"},
        {"{}]", "Line 1.4: Found end bracket ] with no open array container"},
        {"{\"a\": [,]}", "Line 1.8: Unrecognized item in JSON"},
        {"{\"a\": +1}", "Line 1.7: Unrecognized item in JSON"},
        {"{\"a\": tru}", "Line 1.7: Unrecognized item in JSON"},
        {"{\"a\": 1 \"b\": 2}", "Line 1.9: Value followed by unexpected delimiter"},
        {"{} x", "Line 1.4: Value followed by unexpected delimiter"},
        {"{\"a\": \"xyz", "Line 1.11: Missing closing quote"},
        {"{\"a\": \"\\q\"}", "Line 1.9: Unexpected escape sequence in string"},
        {"{\"a\": \"\\u12\"}", "Line 1.12: Invalid character in unicode escape sequence"},
        // A CR-LF pair ends one line, a lone CR ends one too.
        {"{\r\n\"a\": 1,\r\n\"b\" 2}", "Line 3.5: Expected colon (:) after name"},
        {"{\r\"a\":\r\r x}", "Line 4.2: Unrecognized item in JSON"},
        // Line ends inside strings are counted.
        {"{\"a\": \"x\ny\", \"b\" 1}", "Line 2.9: Expected colon (:) after name"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(error_of(row.text), row.message);
    }
}

TEST(json_reader, named_access)
{
    const std::string text = R"({"Name": 3, "flag": true, "none": null, "s": "x", "obj": {"k": "v"}})";
    json_reader_t reader = reader_of(text);
    reader.begin_document();
    zul::string_t<char> value;
    EXPECT_FALSE(reader.is_item("name")); // names compare exactly
    // A name that does not match gives false and leaves the reader where it was, so the next call
    // can still read this item.
    EXPECT_FALSE(reader.read_value_text("name", value, true));
    ASSERT_TRUE(reader.read_value_text("Name", value, true));
    EXPECT_EQ(value, "3.000000");
    // A null name accepts whichever item comes next, here "flag".
    ASSERT_TRUE(reader.read_value_text(nullptr, value, true));
    EXPECT_EQ(value, "true");
    ASSERT_TRUE(reader.read_value_text("none", value, true));
    EXPECT_EQ(value, "null");
    ASSERT_TRUE(reader.read_value_text("s", value, false));
    EXPECT_EQ(value, "x");
    EXPECT_EQ(reader.type, json_item_t::string); // not advanced
    // Needed because the read before it was told not to advance and left the reader on "s".
    reader.next();
    EXPECT_FALSE(reader.expect_object("other", true));
    // Advancing from an object steps into it, so the reader then stands on its first member.
    ASSERT_TRUE(reader.expect_object("obj", true));
    EXPECT_TRUE(reader.is_item("k"));
}

// A wrong name only gives false, but a matching item of the wrong kind throws. The message names
// the item only if the caller asked by name.
TEST(json_reader, named_access_errors)
{
    struct row_t {
        const char* text;
        bool object;
        const char* name;
        const char* message;
    };
    const row_t rows[] = {
        {R"({"a": {}})", false, "a", "Line 1.8: Expected value type for item 'a'"},
        {R"({"a": {}})", false, nullptr, "Line 1.8: Epxected value type for item"},
        {R"({"n": 3})", true, "n", "Line 1.8: Expected object value for item 'n'"},
        {R"({"n": 3})", true, nullptr, "Line 1.8: Epxected object value for item"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.message);
        const std::string text = row.text;
        json_reader_t reader = reader_of(text);
        reader.begin_document();
        zul::string_t<char> value;
        // Stays as it is if nothing is thrown, and the comparison below then fails.
        std::string message = "no error";
        try {
            if (row.object)
                reader.expect_object(row.name, true);
            else
                reader.read_value_text(row.name, value, true);
        } catch (const zul::parse_error_t& error) {
            message = error.what();
        }
        EXPECT_EQ(message, row.message);
    }
}

TEST(json_reader, asking_at_the_end_is_an_error)
{
    const std::string text = "{\"a\": 1";
    json_reader_t reader = reader_of(text);
    reader.begin_document();
    // next itself does not complain about the open brace; the error comes only when the caller
    // asks for an item that is not there.
    ASSERT_EQ(reader.next(), json_item_t::end); // containers may still be open
    try {
        reader.is_item(nullptr);
        FAIL() << "no error";
    } catch (const zul::parse_error_t& error) {
        EXPECT_STREQ(error.what(), "Line 1.8: Unexpected end of data");
        EXPECT_EQ(error.start_line, 1u);
        // The text has seven characters, so its end is column 8.
        EXPECT_EQ(error.start_column, 8u);
    }
}

// Nesting is a byte a level in the reader, never a host stack frame: a
// million open arrays, past what any stack holds in frames, read through.
TEST(json_reader, a_million_nested_arrays_take_no_host_stack)
{
    constexpr size_t depth = 1'000'000;
    const std::string text = "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    json_reader_t reader = reader_of(text);
    size_t opened = 0, closed = 0;
    // Counts in place, since walk would keep a string for each of over two million items.
    for (reader.begin_document(); reader.type != json_item_t::end; reader.next()) {
        opened += reader.type == json_item_t::array_begin;
        closed += reader.type == json_item_t::array_end;
    }
    // Both counts are checked, so the reader must also have matched each close to an open array.
    EXPECT_EQ(opened, depth);
    EXPECT_EQ(closed, depth);
}

} // namespace
