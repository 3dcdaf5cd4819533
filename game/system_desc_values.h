#pragma once

// Lenient typed readers over `json_reader_t` shared by every section of a
// game definition. Each takes the wanted item name (null: any item) and
// returns false, leaving the reader alone, when the current item is another
// member; otherwise it converts the item, moves past it when asked, and
// returns true. An object or array where a scalar belongs is an error.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/json_reader.h"
#include "lib/string.h"
#include "lib/variables.h"

// A decimal number with optional sign, fraction and exponent. Without
// `require_end` trailing text is ignored, so "12abc" reads as 12 and "0x20"
// as 0. A text without a digit, "+1" and "1e" fail.
bool parse_number(std::string_view text, double& value, bool require_end);

// Truncation toward zero as x86 performs it: a value out of range, or NaN,
// gives the integer indefinite (INT32_MIN, INT64_MIN).
int32_t truncate_i32(double value);
int64_t truncate_i64(double value);

// A JSON number, boolean (1.0 or 0.0), null (0) or string; a string is
// trimmed of " \r\n\t" and read with `parse_number` (0 when that fails).
// Throws for an object or array.
double read_scalar_number(json_reader_t& reader, const char* wanted);

// null false; a string true when not empty (so "false" is true); a number
// true when neither zero nor NaN.
bool read_bool(json_reader_t& reader, const char* wanted, bool& value, bool advance_after);
// The number truncated to 64 bits, keeping the low 32 (so -1 gives FFFFFFFFh).
bool read_u32(json_reader_t& reader, const char* wanted, uint32_t& value, bool advance_after);
bool read_i32(json_reader_t& reader, const char* wanted, int32_t& value, bool advance_after);
// Hexadecimal digits of the value's text, modulo 2^32, up to the first other
// character: no prefix or sign, so "0x1A" reads as 0.
bool read_hex(json_reader_t& reader, const char* wanted, uint32_t& value, bool advance_after);
// Discards any scalar.
bool skip_scalar(json_reader_t& reader, const char* wanted);

// Requires the named item to be an array begin.
bool expect_array(json_reader_t& reader, const char* wanted, bool advance_after);
// Requires the current array element to be an object begin.
void expect_element_object(json_reader_t& reader, bool advance_after);

// With the reader just inside an object: every member as text, up to and
// past the object's end. `read_vars` keeps the last value of a name,
// `read_environment` keeps every pair in file order.
void read_vars(json_reader_t& reader, zul::variables_t& vars);
void read_environment(json_reader_t& reader,
                      std::vector<std::pair<zul::string_t<char>, zul::string_t<char>>>& environment);

// With the reader just inside an array: every element as text, up to and
// past the array's end.
void read_text_array(json_reader_t& reader, std::vector<zul::string_t<char>>& texts);

[[noreturn]] void throw_end_of_data(json_reader_t& reader);
[[noreturn]] void throw_unrecognized(json_reader_t& reader, const char* section);

// The walk of a section array: with the reader just inside it, calls
// `element` with the reader inside each element object, up to and past the
// array's end.
template <typename F>
void for_each_element(json_reader_t& reader, F&& element)
{
    for (;;) {
        if (reader.type == json_item_t::array_end) {
            reader.next();
            return;
        }
        expect_element_object(reader, true);
        element();
    }
}

// The walk of one element object: calls `member` for each member, which
// returns whether it knew the name; an unknown name is "Unrecognized field
// '%s' in <section>". Leaves the reader past the element's closing brace.
template <typename F>
void for_each_member(json_reader_t& reader, const char* section, F&& member)
{
    for (;;) {
        if (reader.type == json_item_t::object_end) {
            reader.next();
            return;
        }
        if (reader.type == json_item_t::end)
            throw_end_of_data(reader);
        if (!member())
            throw_unrecognized(reader, section);
    }
}
