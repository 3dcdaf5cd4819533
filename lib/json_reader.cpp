/*
 * Reads JSON as a stream of items, keeping a stack of open containers instead of building a tree.
 * A step takes the member name if the innermost container is an object, then the value or bracket,
 * then the comma behind a scalar or a closing bracket. begin_document() has to come first, because
 * it pushes the object that makes names be expected. The public fields are reused from step to
 * step, so callers take what they need before moving on; the helpers at the end test the current
 * item and can step past it.
 */
#include "lib/json_reader.h"

#include "lib/ascii.h"
#include "lib/exception.h"
#include "lib/utf.h"

#include <cmath>
#include <iterator>

namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// 10^n for a signed n; exact up to 10^22, the largest power a double holds.
double power_of_ten(int64_t n)
{
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n >= 0 && n < int64_t(std::size(exact)))
        return exact[n];
    return std::pow(10.0, double(n));
}

} // namespace

json_reader_t::json_reader_t(const char* data, size_t length) : zul::parse_buffer_t<char>(data, length) {}

void json_reader_t::skip_to(const char* stop)
{
    // A restored state is read back wider than it was saved, which stalls
    // store forwarding: short hops are cheaper one character at a time.
    if (stop - cursor() < 16) {
        while (cursor() < stop)
            advance();
        return;
    }
    // Only the cursor changes in the saved state. A line end inside the skipped stretch would
    // therefore go uncounted.
    state_t state = save();
    state.cursor = stop;
    restore(state);
}

void json_reader_t::skip_blanks()
{
    // Spaces and tabs are passed as a run; other blanks go through `advance`, which counts lines.
    // For a line end followed by four spaces, the first round takes the line end and the second
    // takes the spaces and returns.
    for (;;) {
        const char* stop = cursor();
        const char* last = end();
        while (stop < last && (*stop == ' ' || *stop == '\t'))
            ++stop;
        skip_to(stop);
        if (at_end() || !is_blank(peek()))
            return;
        advance(); // a line end, or VT or FF
    }
}

json_item_t json_reader_t::begin_document()
{
    skip_blanks();
    if (at_end() || peek() != '{')
        throw zul::parse_error_t(*this, "Expected JSON object to start with an open brace {");
    advance();
    containers.push_back(object_container);
    type = json_item_t::object_begin;
    // The caller gets the first item inside the object: the number named "a" for {"a":1}, or
    // object_end for {}.
    return next();
}

json_item_t json_reader_t::next()
{
    // Taken before anything is read, since this step may itself push or pop a container.
    const uint8_t innermost = containers.empty() ? 0 : containers.back();
    type = json_item_t::none;
    skip_blanks();
    // The end of the text is an item and not an error here, even with containers still open;
    // is_item() is what turns it into one.
    if (at_end())
        return type = json_item_t::end;

    if (innermost == object_container) {
        const char c = peek();
        if (c == '"') {
            advance();
            read_string(name);
            skip_blanks();
            if (at_end() || peek() != ':')
                throw zul::parse_error_t(*this, "Expected colon (:) after name");
            advance();
        } else if (c == '}') {
            // The brace stays unread for the switch below. Clearing the name tells
            // close_container() that no member was begun.
            name.clear();
        } else {
            throw zul::parse_error_t(*this, "Expected quoted name");
        }
    } else {
        // Array elements have no name; one left from an earlier member would make is_item() match
        // them and close_container() refuse the bracket.
        name.clear();
    }

    skip_blanks();
    // The zero stands in for the end of the text, so {"a": with nothing behind it falls to the
    // default case and is reported as an unrecognized item.
    switch (at_end() ? '\0' : peek()) {
    case '{':
        // Opening brackets return at once: what follows them is a first item or a closing bracket,
        // not a delimiter.
        advance();
        containers.push_back(object_container);
        return type = json_item_t::object_begin;
    case '[':
        advance();
        containers.push_back(array_container);
        return type = json_item_t::array_begin;
    case '}':
        close_container(object_container, "Found end brace } after name",
                        "Found end brace } with no open object container");
        type = json_item_t::object_end;
        break;
    case ']':
        close_container(array_container, "Found end bracket ] after name",
                        "Found end bracket ] with no open array container");
        type = json_item_t::array_end;
        break;
    case '"':
        advance();
        read_string(text);
        type = json_item_t::string;
        break;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        number = read_number();
        type = json_item_t::number;
        break;
    default:
        if (match_word("true")) {
            number = 1.0;
            type = json_item_t::boolean;
        } else if (match_word("false")) {
            number = 0.0;
            type = json_item_t::boolean;
        } else if (match_word("null")) {
            type = json_item_t::null;
        } else {
            throw zul::parse_error_t(*this, "Unrecognized item in JSON");
        }
        break;
    }
    // With the comma consumed here, the next step can start directly at a name or value.
    pass_delimiter();
    return type;
}

void json_reader_t::close_container(container_t container, const char* after_name, const char* unopened)
{
    advance();
    // A name still set means the bracket stands where a value belongs, as in {"a":}.
    if (!name.empty())
        throw zul::parse_error_t(*this, after_name);
    if (containers.empty() || containers.back() != container)
        throw zul::parse_error_t(*this, unopened);
    containers.pop_back();
}

bool json_reader_t::match_word(const char* word)
{
    // A mismatch puts the reader back at the first letter, so the caller can try the next word
    // from the same place. Nothing checks that the word ends: "truex" matches "true", and
    // pass_delimiter() then rejects the x.
    const state_t start = save();
    for (; *word; ++word) {
        if (at_end() || peek() != *word) {
            restore(start);
            return false;
        }
        advance();
    }
    return true;
}

void json_reader_t::pass_delimiter()
{
    skip_blanks();
    if (at_end())
        return;
    // A closing bracket is left for the next step, which also checks that it fits the open
    // container. Two values without a comma, as in [1 2], end in the error.
    const char c = peek();
    if (c == ',')
        advance();
    else if (c != ']' && c != '}')
        throw zul::parse_error_t(*this, "Value followed by unexpected delimiter");
}

void json_reader_t::read_string(zul::string_t<char>& output)
{
    output.clear();
    for (;;) {
        // Copy the run up to the next quotation mark, backslash or line end
        // in one step; only line ends need the buffer's line counting.
        const char* run = cursor();
        const char* stop = run;
        const char* last = end();
        while (stop < last && *stop != '"' && *stop != '\\' && *stop != '\n' && *stop != '\r')
            ++stop;
        output.append(run, size_t(stop - run));
        skip_to(stop);
        if (at_end())
            throw zul::parse_error_t(*this, "Missing closing quote");
        const char c = peek();
        // Past the quotation mark the string is done; past a backslash the cursor is on the letter
        // read_escape() expects.
        advance();
        if (c == '"')
            return;
        if (c == '\\')
            read_escape(output);
        else
            output.push_back(c); // a raw line end, counted by `advance`
    }
}

void json_reader_t::read_escape(zul::string_t<char>& output)
{
    if (at_end())
        throw zul::parse_error_t(*this, "Missing closing quote");
    const char c = peek();
    switch (c) {
    case '"':
    case '/':
    case '\\': output.push_back(c); break;
    case 'b': output.push_back('\b'); break;
    case 'f': output.push_back('\f'); break;
    case 'n': output.push_back('\n'); break;
    case 'r': output.push_back('\r'); break;
    case 't': output.push_back('\t'); break;
    case 'u': {
        // This case moves past all its own characters and returns early; the others share the
        // single `advance` at the end.
        advance();
        uint32_t unit = read_hex4();
        if (unit >= 0xD800 && unit <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
            const state_t after_high = save();
            advance();
            advance();
            const uint32_t low = read_hex4();
            if (low >= 0xDC00 && low <= 0xDFFF)
                unit = ((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
            else
                restore(after_high); // the next escape stands on its own
        }
        // A lone DC80h-DCFFh is how json_escape writes a byte that is no
        // part of well-formed UTF-8: it stands for that byte.
        if (unit >= 0xDC80 && unit <= 0xDCFF)
            output.push_back(char(unit & 0xFF));
        else
            zul::append_utf8(output, unit);
        return;
    }
    default: throw zul::parse_error_t(*this, "Unexpected escape sequence in string");
    }
    advance();
}

uint32_t json_reader_t::read_hex4()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // The end of the text counts as a bad digit, so a cut-off escape and a wrong character
        // raise the same error.
        const int digit = at_end() ? -1 : zul::hex_digit_value(peek());
        if (digit < 0)
            throw zul::parse_error_t(*this, "Invalid character in unicode escape sequence");
        // The highest digit comes first: "00e9" builds up to E9h.
        value = (value << 4) | uint32_t(digit);
        advance();
    }
    return value;
}

double json_reader_t::read_number()
{
    const bool negative = !at_end() && peek() == '-';
    if (negative)
        advance();

    // A plain pointer does the scanning and the reader catches up once at the end, which is
    // allowed because no character of a number ends a line.
    const char* at = cursor();
    const char* last = end();
    uint64_t mantissa = 0;
    for (; at < last && zul::is_digit(*at); ++at)
        mantissa = mantissa * 10 + uint64_t(*at - '0');

    int64_t fraction_digits = 0;
    if (at < last && *at == '.') {
        for (++at; at < last && zul::is_digit(*at); ++at) {
            // Digits past what 64 bits hold add nothing a double could show.
            if (mantissa < 0x0CCCCCCCCCCCCCCCull) {
                // Below that limit, ten times the mantissa plus 9 stays under 2^63. A dropped
                // digit is not counted in fraction_digits either, so the scale keeps matching the
                // digits kept.
                mantissa = mantissa * 10 + uint64_t(*at - '0');
                ++fraction_digits;
            }
        }
    }

    int64_t exponent = 0;
    if (at < last && (*at == 'E' || *at == 'e')) {
        ++at;
        const bool negative_exponent = at < last && *at == '-';
        if (negative_exponent)
            ++at;
        if (at < last && *at == '+')
            ++at;
        uint32_t digits = 0;
        for (; at < last && zul::is_digit(*at); ++at)
            digits = digits * 10 + uint32_t(*at - '0');
        // Made signed before the minus is applied, as negating the unsigned count would wrap.
        exponent = negative_exponent ? -int64_t(digits) : int64_t(digits);
    }
    skip_to(at);

    // For "-12.5e3" the mantissa is 125 with one fraction digit and exponent 3, so the power is 2
    // and the result -12500.
    const int64_t power = exponent - fraction_digits;
    // Zero is set apart because 0e400 would otherwise multiply zero by infinity and give NaN.
    // Division stops at -308, as 10^309 is past what a double holds; smaller powers are multiplied
    // in.
    double value = double(mantissa);
    // Dividing by an exact power of ten rounds correctly where multiplying by
    // an inexact negative power would not ("0.3" is 3 / 10, not 3 x 0.1).
    if (mantissa == 0)
        value = 0.0;
    else if (power < 0 && power >= -308)
        value /= power_of_ten(-power);
    else
        value *= power_of_ten(power);
    return negative ? -value : value;
}

bool json_reader_t::is_item(const char* wanted)
{
    // Tested before the name, so a caller stepping on in search of an absent member gets an error
    // and not an endless loop.
    if (type == json_item_t::end)
        throw zul::parse_error_t(*this, "Unexpected end of data");
    return !wanted || name == wanted;
}

bool json_reader_t::read_value_text(const char* wanted, zul::string_t<char>& output, bool advance_after)
{
    if (!is_item(wanted))
        return false;
    switch (type) {
    case json_item_t::null: output.assign("null"); break;
    case json_item_t::boolean: output.assign(number != 0.0 ? "true" : "false"); break;
    // Six decimals in every case: 5 becomes "5.000000".
    case json_item_t::number: output.format("%f", number); break;
    case json_item_t::string: output = text; break;
    default:
        if (wanted)
            throw zul::parse_error_t(*this, "Expected %s for item '%s'", "value type", wanted);
        throw zul::parse_error_t(*this, "Epxected %s for item", "value type");
    }
    // Comes after the output is filled, because the step overwrites `number` and `text`.
    if (advance_after)
        next();
    return true;
}

bool json_reader_t::expect_object(const char* wanted, bool advance_after)
{
    if (!is_item(wanted))
        return false;
    if (type != json_item_t::object_begin) {
        if (wanted)
            throw zul::parse_error_t(*this, "Expected %s for item '%s'", "object value", wanted);
        throw zul::parse_error_t(*this, "Epxected %s for item", "object value");
    }
    // The current item is then the first one inside the object, or object_end if it is empty.
    if (advance_after)
        next();
    return true;
}
