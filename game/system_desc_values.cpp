/*
 * Converts single JSON items into numbers, flags, texts and name-value lists for the section
 * readers. The named readers share one contract: if the current item is not the wanted one they
 * return false and leave the target alone, so defaults survive, and otherwise they store the value
 * and step on if asked. Numbers pass through a double and are then narrowed by the truncating
 * helpers, with fixed results for what does not fit. An item of the wrong shape ends in a parse
 * error.
 */
#include "game/system_desc_values.h"

#include <algorithm>
#include <cmath>

#include "lib/ascii.h"
#include "lib/exception.h"

namespace {

constexpr const char* blanks = " \r\n\t";

// Fraction digits beyond this mantissa could not change the value.
constexpr uint64_t fraction_bound = 0x0CCCCCCCCCCCCCC1ull;
// Far past any double; keeps a long exponent from overflowing.
constexpr int64_t exponent_limit = 1000000;

bool is_scalar(json_item_t type)
{
    return type == json_item_t::null || type == json_item_t::boolean || type == json_item_t::number ||
           type == json_item_t::string;
}

// `wanted` is null for items without a name to report, such as array elements. Being noreturn, it
// can close a switch that has to yield a value.
[[noreturn]] void throw_not_scalar(json_reader_t& reader, const char* wanted)
{
    if (wanted)
        throw zul::parse_error_t(reader, "Expected %s for item '%s'", "value type", wanted);
    throw zul::parse_error_t(reader, "Epxected %s for item", "value type");
}

} // namespace

// Collects the digits as an integer and the decimal point as a power of ten: "2.95e1" gives 295
// with exponent -2 + 1 = -1, hence 295 / 10 = 29.5. Leading blanks and a plus sign are not
// accepted.
bool parse_number(std::string_view text, double& value, bool require_end)
{
    const char* at = text.data();
    const char* const last = at + text.size();
    auto more = [&] { return at < last; };

    const bool negative = more() && *at == '-';
    if (negative)
        ++at;

    uint64_t mantissa = 0;
    int64_t exponent = 0;
    bool any_digit = false;
    for (; more() && zul::is_digit(*at); ++at) {
        mantissa = mantissa * 10 + uint64_t(*at - '0');
        any_digit = true;
    }
    if (more() && *at == '.') {
        for (++at; more() && zul::is_digit(*at); ++at) {
            any_digit = true;
            // Up to the bound, one more digit keeps the mantissa below 2^63, as ten times the
            // bound plus 9 is 9223372036854775699. Later digits are walked over but change neither
            // mantissa nor exponent.
            if (mantissa <= fraction_bound) {
                mantissa = mantissa * 10 + uint64_t(*at - '0');
                --exponent;
            }
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "-" and "." do not.
    if (!any_digit)
        return false;

    if (more() && (*at == 'e' || *at == 'E')) {
        ++at;
        bool negative_exponent = false;
        if (more() && (*at == '+' || *at == '-')) {
            negative_exponent = *at == '-';
            ++at;
        }
        // An "e" without digits fails the whole number even if the end is not required: "12px"
        // reads as 12, but "12em" is refused.
        if (!more() || !zul::is_digit(*at))
            return false;
        int64_t digits = 0;
        for (; more() && zul::is_digit(*at); ++at)
            digits = std::min(digits * 10 + int64_t(*at - '0'), exponent_limit);
        exponent += negative_exponent ? -digits : digits;
    }

    // The mantissa counts as signed, so one above 2^63 turns negative.
    double result = double(int64_t(mantissa));
    // Dividing by a power of ten rounds better than multiplying by its
    // inexact reciprocal, and keeps "2.9" below 3.
    if (exponent < 0 && exponent >= -308)
        result /= std::pow(10.0, double(-exponent));
    else
        result *= std::pow(10.0, double(exponent));
    value = negative ? -result : result;
    // `value` is already set when trailing text makes this return false, so callers must go by the
    // result.
    return !require_end || at == last;
}

int32_t truncate_i32(double value)
{
    // A cast of a value that does not fit is undefined, so it is caught first. The negated test
    // also catches NaN, for which each comparison is false. The open lower bound admits
    // -2147483648.5, which truncates to INT32_MIN.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return int32_t(value);
}

int64_t truncate_i64(double value)
{
    // The lower bound is inclusive here because a double has no value between -2^63 - 1 and -2^63.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(value);
}

// Leaves the reader on the item; the callers advance it. Text that is no number counts as 0.
double read_scalar_number(json_reader_t& reader, const char* wanted)
{
    switch (reader.type) {
    case json_item_t::null: return 0.0;
    case json_item_t::boolean:
    case json_item_t::number: return reader.number;
    case json_item_t::string: {
        zul::string_t<char> text = reader.text;
        text.trim(blanks);
        double value = 0.0;
        return parse_number(text, value, false) ? value : 0.0;
    }
    default: throw_not_scalar(reader, wanted);
    }
}

bool read_bool(json_reader_t& reader, const char* wanted, bool& value, bool advance_after)
{
    if (!reader.is_item(wanted))
        return false;
    switch (reader.type) {
    case json_item_t::null: value = false; break;
    // Any non-empty text is true, even "false" or "0".
    case json_item_t::string: value = !reader.text.empty(); break;
    case json_item_t::boolean:
    case json_item_t::number: value = reader.number != 0.0 && !std::isnan(reader.number); break;
    default: throw_not_scalar(reader, wanted);
    }
    if (advance_after)
        reader.next();
    return true;
}

bool read_u32(json_reader_t& reader, const char* wanted, uint32_t& value, bool advance_after)
{
    if (!reader.is_item(wanted))
        return false;
    // The detour through 64 bits keeps values above 2^31, and -1 wraps to 4294967295.
    value = uint32_t(truncate_i64(read_scalar_number(reader, wanted)));
    if (advance_after)
        reader.next();
    return true;
}

bool read_i32(json_reader_t& reader, const char* wanted, int32_t& value, bool advance_after)
{
    if (!reader.is_item(wanted))
        return false;
    value = truncate_i32(read_scalar_number(reader, wanted));
    if (advance_after)
        reader.next();
    return true;
}

bool read_hex(json_reader_t& reader, const char* wanted, uint32_t& value, bool advance_after)
{
    zul::string_t<char> text;
    if (!reader.read_value_text(wanted, text, advance_after))
        return false;
    // Digits are read up to the first other character, so a "0x" prefix gives 0. Beyond eight
    // digits the leading ones are shifted out: "123456789" gives 0x23456789.
    value = 0;
    for (char c : text) {
        const int digit = zul::hex_digit_value(c);
        if (digit < 0)
            break;
        value = value * 16 + uint32_t(digit);
    }
    return true;
}

bool skip_scalar(json_reader_t& reader, const char* wanted)
{
    if (!reader.is_item(wanted))
        return false;
    // A single step passes a scalar, but it would land inside an array or object and take its
    // contents for members.
    if (!is_scalar(reader.type))
        throw_not_scalar(reader, wanted);
    reader.next();
    return true;
}

bool expect_array(json_reader_t& reader, const char* wanted, bool advance_after)
{
    if (!reader.is_item(wanted))
        return false;
    if (reader.type != json_item_t::array_begin) {
        if (wanted)
            throw zul::parse_error_t(reader, "Expected %s for item '%s'", "array value", wanted);
        throw zul::parse_error_t(reader, "Epxected %s for item", "array value");
    }
    if (advance_after)
        reader.next();
    return true;
}

void expect_element_object(json_reader_t& reader, bool advance_after)
{
    // Tested first so that truncated data is reported as such and not as a wrong type.
    if (reader.type == json_item_t::end)
        throw_end_of_data(reader);
    if (reader.type != json_item_t::object_begin)
        throw zul::parse_error_t(reader, "Epxected %s for item", "object value");
    if (advance_after)
        reader.next();
}

namespace {

// Members of an object as (name, text) up to and past its end. The value is
// read as "any item" so that a name holding a NUL cannot stall the walk.
template <typename F>
void for_each_text_member(json_reader_t& reader, F&& store)
{
    zul::string_t<char> name;
    zul::string_t<char> value;
    for (;;) {
        if (reader.type == json_item_t::object_end) {
            reader.next();
            return;
        }
        if (reader.type == json_item_t::end)
            throw_end_of_data(reader);
        // The name is copied before the value is read, because that read moves the reader to the
        // next item.
        name = reader.name;
        if (!is_scalar(reader.type))
            throw_not_scalar(reader, name.c_str());
        reader.read_value_text(nullptr, value, true);
        store(name, value);
    }
}

} // namespace

void read_vars(json_reader_t& reader, zul::variables_t& vars)
{
    for_each_text_member(reader, [&](const zul::string_t<char>& name, const zul::string_t<char>& value) {
        // A repeated name keeps its last value, unlike in read_environment, which keeps every pair
        // in file order.
        vars[name] = value;
    });
}

void read_environment(json_reader_t& reader,
                      std::vector<std::pair<zul::string_t<char>, zul::string_t<char>>>& environment)
{
    for_each_text_member(reader, [&](const zul::string_t<char>& name, const zul::string_t<char>& value) {
        environment.emplace_back(name, value);
    });
}

// Expects the reader inside the array, where expect_array leaves it when told to advance, and
// appends to what `texts` already holds.
void read_text_array(json_reader_t& reader, std::vector<zul::string_t<char>>& texts)
{
    for (;;) {
        if (reader.type == json_item_t::array_end) {
            reader.next();
            return;
        }
        zul::string_t<char> text;
        reader.read_value_text(nullptr, text, true);
        texts.push_back(std::move(text));
    }
}

void throw_end_of_data(json_reader_t& reader) { throw zul::parse_error_t(reader, "Unexpected end of data"); }

void throw_unrecognized(json_reader_t& reader, const char* section)
{
    throw zul::parse_error_t(reader, "Unrecognized field '%s' in %s", reader.name.c_str(), section);
}
