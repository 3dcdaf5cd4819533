#include "lib/json_writer.h"

#include "lib/json_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(json_writer, members_one_per_line_without_trailing_comma)
{
    json_writer_t writer;
    writer.begin_object(nullptr);
    writer.write_item("a", "x");
    writer.write_item("b", "y");
    writer.end_object();
    writer.finish();
    EXPECT_EQ(writer.text, "{\n  \"a\": \"x\",\n  \"b\": \"y\"\n}");
}

TEST(json_writer, nested_and_empty_objects)
{
    json_writer_t writer;
    writer.begin_object(nullptr);
    writer.begin_object("empty");
    writer.end_object();
    writer.begin_object("inner");
    writer.write_item("k", "v");
    writer.end_object();
    writer.end_object();
    writer.finish();
    EXPECT_EQ(writer.text, "{\n"
                           "  \"empty\": {\n"
                           "  },\n"
                           "  \"inner\": {\n"
                           "    \"k\": \"v\"\n"
                           "  }\n"
                           "}");
}

TEST(json_writer, empty_document)
{
    json_writer_t writer;
    writer.begin_object(nullptr);
    writer.end_object();
    writer.finish();
    EXPECT_EQ(writer.text, "{\n}");
}

TEST(json_writer, escapes_to_ascii)
{
    struct row_t {
        const char* input;
        const char* expected;
    };
    const row_t rows[] = {
        {"plain / text~\x7f", "\"plain / text~\x7f\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {"\x01\x0b\x1f", "\"\\u0001\\u000b\\u001f\""},
        {"\xc3\xa9", "\"\\u00e9\""},                       // é
        {"\xe2\x82\xac", "\"\\u20ac\""},                   // €
        {"\xef\xbf\xbf", "\"\\uffff\""},                   // last of the basic plane
        {"\xf0\x9f\x98\x80", "\"\\ud83d\\ude00\""},        // an emoji, as a surrogate pair
        {"\xf4\x8f\xbf\xbf", "\"\\udbff\\udfff\""},        // 10FFFFh
        // A byte that begins no well-formed sequence is escaped on its own,
        // and the bytes after it are read afresh.
        {"\xc3" "A" "b", "\"\\udcc3Ab\""},                 // A cannot continue
        {"a\x80" "b\xf8" "c\xff" "d", "\"a\\udc80b\\udcf8c\\udcffd\""}, // stray continuation, F8h-FFh
        {"\xe2\x82", "\"\\udce2\\udc82\""},                // the text ends inside a sequence
        {"\xe2\x82\xc3\xa9", "\"\\udce2\\udc82\\u00e9\""}, // a lead cuts a sequence short
        {"\xc1\x81", "\"\\udcc1\\udc81\""},                // overlong A
        {"\xe0\x81\x81", "\"\\udce0\\udc81\\udc81\""},     // overlong A
        {"\xc0\x80", "\"\\udcc0\\udc80\""},                // overlong NULs
        {"\xe0\x80\x80", "\"\\udce0\\udc80\\udc80\""},
        {"\xf0\x80\x80\x80", "\"\\udcf0\\udc80\\udc80\\udc80\""},
        {"\xed\xa0\xbd", "\"\\udced\\udca0\\udcbd\""},     // an encoded surrogate
        {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""}, // past 10FFFFh
        {"\xf7\xbf\xbf\xbf", "\"\\udcf7\\udcbf\\udcbf\\udcbf\""}, // a lead of F5h-F7h
        {"\xe0\xa0\x80\xed\x9f\xbf\xf0\x90\x80\x80", "\"\\u0800\\ud7ff\\ud800\\udc00\""}, // the edges that are sound
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(json_escape(row.input), row.expected);
    }
    // A NUL is a character like any other; the text goes on after it.
    EXPECT_EQ(json_escape(std::string_view("a\0b\xc3\0", 5)), "\"a\\u0000b\\udcc3\\u0000\"");
}

TEST(json_writer, escapes_names_too)
{
    json_writer_t writer;
    writer.begin_object(nullptr);
    writer.write_item("t\tab", "\xc3\xa9");
    writer.end_object();
    writer.finish();
    EXPECT_EQ(writer.text, "{\n  \"t\\tab\": \"\\u00e9\"\n}");
}

TEST(json_writer, values_read_back_unchanged)
{
    const std::string values[] = {
        "quote \" and backslash \\ and slash /",
        std::string("\x01\x02\b\t\n\x0b\f\r\x1f\x7f", 10),
        "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
        "",
    };
    json_writer_t writer;
    writer.begin_object(nullptr);
    for (const std::string& value : values)
        writer.write_item(value.c_str(), value.c_str());
    writer.end_object();
    writer.finish();

    json_reader_t reader(writer.text.data(), writer.text.size());
    reader.begin_document();
    for (const std::string& value : values) {
        ASSERT_EQ(reader.type, json_item_t::string);
        EXPECT_EQ(reader.name, value);
        EXPECT_EQ(reader.text, value);
        reader.next();
    }
    EXPECT_EQ(reader.type, json_item_t::object_end);
}

// Malformed bytes read back as they were, so that texts differing only in
// them stay apart.
TEST(json_writer, malformed_bytes_read_back_byte_for_byte)
{
    const std::string texts[] = {
        "a", "a\xff", "A", "\xe0\x81\x81", "\xc0\x80", std::string("\xe0\x80\x80\0", 4),
        "a\xc3" "Ab\x80\xff\xe2\x82\xac", "\xf0\x9f\x98\x80\x80",  // a pair, then a stray byte
        "\xed\xb2\x80\xed\xa0\xbd", "\xf4\x90\x80\x80\xe2\x82",
    };
    json_writer_t writer;
    writer.begin_object(nullptr);
    for (const std::string& text : texts)
        writer.write_item(text, text);
    writer.end_object();
    writer.finish();
    json_reader_t reader(writer.text.data(), writer.text.size());
    reader.begin_document();
    for (const std::string& text : texts) {
        ASSERT_EQ(reader.type, json_item_t::string);
        EXPECT_EQ(std::string_view(reader.name), text);
        EXPECT_EQ(std::string_view(reader.text), text);
        reader.next();
    }
    EXPECT_EQ(reader.type, json_item_t::object_end);
}

} // namespace
