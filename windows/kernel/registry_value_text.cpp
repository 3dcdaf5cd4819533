// Value texts: "quoted \t strings", dword:0000000a, hex:01,02 and
// hex(7):41,00,... byte lists that may go on over lines after "\".

#include "windows/kernel/registry_value_text.h"

#include "lib/host_memory_guard.h"

#include <algorithm>

namespace windows {

namespace {

using text_t = registry_t::text_t;

// Looks ahead over the whole literal before taking anything, so a failed match leaves the text
// where it was and the caller can try another literal at the same place.
template <typename C>
bool match(zul::parse_buffer_t<C>& text, const char* literal)
{
    ptrdiff_t k = 0;
    for (; literal[k]; ++k) {
        if (text.peek(k) != C(literal[k]))
            return false;
    }
    for (; k > 0; --k)
        text.advance();
    return true;
}

// Goes through the unsigned type so that a char of 80h or more is not sign-extended: E9h gives
// 00E9h, not FFE9h.
template <typename C>
char16_t unit_of(C c)
{
    return char16_t(std::make_unsigned_t<C>(c));
}

// Stores one 16-bit unit low byte first, the order append_escaped reads back; bits above the low
// sixteen are dropped.
void append_unit(std::vector<uint8_t>& data, uint32_t unit)
{
    data.push_back(uint8_t(unit));
    data.push_back(uint8_t(unit >> 8));
}

// Expects the opening quote to be taken already and the data to be empty. A text that ends before
// the closing quote leaves the units read so far in the value, without the final NUL unit.
template <typename C>
value_text_t parse_quoted(registry_t::value_t& value, zul::parse_buffer_t<C>& text)
{
    value.type = registry_t::reg_sz;
    for (;;) {
        if (text.at_end())
            return value_text_t::unterminated;
        const C c = text.next();
        if (c == C('"')) {
            append_unit(value.data, 0);
            return value_text_t::read;
        }
        if (c != C('\\')) {
            append_unit(value.data, unit_of(c));
            continue;
        }
        if (text.at_end())
            return value_text_t::unterminated;
        const C escaped = text.next();
        uint32_t unit = unit_of(escaped);
        switch (unit) {
        case 'a': unit = 0x07; break;
        case 'b': unit = 0x08; break;
        case 'f': unit = 0x0C; break;
        case 'n': unit = 0x0A; break;
        case 'r': unit = 0x0D; break;
        case 't': unit = 0x09; break;
        case 'v': unit = 0x0B; break;
        case 'x': text.hex(unit, 8, 0, true); break;
        default: break;
        }
        // An \x number may have more than four digits, but only its low sixteen bits are kept:
        // \x12345 stores 2345h.
        append_unit(value.data, unit & 0xFFFF);
    }
}

// White space, at most one "\" and white space again.
template <typename C>
void skip_list_separator(zul::parse_buffer_t<C>& text)
{
    skip_registry_blanks(text);
    if (text.is_char(C('\\'), true))
        skip_registry_blanks(text);
}

// Has no failure result: the list ends at the first place without a hex byte or without a comma
// after one. An empty list is therefore valid, and "01,02," gives two bytes.
template <typename C>
void parse_byte_list(registry_t::value_t& value, zul::parse_buffer_t<C>& text)
{
    for (;;) {
        skip_list_separator(text);
        uint32_t byte = 0;
        if (!text.hex(byte, 2, 0, true))
            return;
        value.data.push_back(uint8_t(byte));
        skip_list_separator(text);
        if (!text.is_char(C(','), true))
            return;
    }
}

constexpr char hex_digits[] = "0123456789abcdef";

using text_out_t = registry_t::text_out_t;

void append_ascii(text_out_t& out, const char* ascii)
{
    while (*ascii)
        out.push_back(char16_t(uint8_t(*ascii++)));
}

// Writes the highest digit first and keeps leading zeros: 1Fh with two digits takes shift 4 for
// "1", then shift 0 for "f".
void append_hex(text_out_t& out, uint32_t number, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(char16_t(hex_digits[(number >> shift) & 15]));
}

bool is_hex_digit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

// The units of a plain string's data, its final NUL unit left out.
void append_escaped(text_out_t& out, const std::vector<uint8_t>& data)
{
    // Relies on is_plain_string having passed: with fewer than two bytes the subtraction would
    // wrap. Two bytes, the NUL alone, give a count of 0 and so an empty pair of quotes.
    const size_t count = data.size() / 2 - 1;
    const auto unit_at = [&data](size_t k) { return char16_t(data[2 * k] | data[2 * k + 1] << 8); };
    for (size_t k = 0; k < count; ++k) {
        const char16_t unit = unit_at(k);
        const char* escape = nullptr;
        switch (unit) {
        case 0x07: escape = "\\a"; break;
        case 0x08: escape = "\\b"; break;
        case 0x09: escape = "\\t"; break;
        case 0x0A: escape = "\\n"; break;
        case 0x0B: escape = "\\v"; break;
        case 0x0C: escape = "\\f"; break;
        case 0x0D: escape = "\\r"; break;
        case u'"': escape = "\\\""; break;
        case u'\\': escape = "\\\\"; break;
        default: break;
        }
        if (escape) {
            append_ascii(out, escape);
        } else if (unit < 0x20) {
            // The reader takes up to eight digits: a digit after two would
            // join the number.
            append_ascii(out, "\\x");
            // A unit 01h before "A" is written \x00000001 so that the "A" stays a character of its
            // own; before "g" the short \x01 is enough. A NUL inside the string takes this path
            // too.
            append_hex(out, unit, k + 1 < count && is_hex_digit(unit_at(k + 1)) ? 8 : 2);
        } else {
            out.push_back(unit);
        }
    }
}

// Two digits a byte, a comma between bytes and a continued line after
// every sixteenth: a value can be megabytes long, so its length is
// counted whole and its text formed a line at a time.
void append_byte_list(text_out_t& out, const std::vector<uint8_t>& data)
{
    const size_t count = data.size();
    if (count == 0)
        return;
    // With no text buffer only the length is wanted. It must agree with the loop below: three
    // units a byte less the last comma, and four for each line break. Seventeen bytes give 3 * 17
    // - 1 + 4 = 54.
    if (!out.text) {
        out.units += 3 * uint64_t(count) - 1 + 4 * uint64_t((count - 1) / 16);
        return;
    }
    // The fullest line: sixteen bytes of two digits and a comma, then the four units of the
    // continuation.
    char16_t line[16 * 3 + 4];
    for (size_t first = 0; first < count; first += 16) {
        const size_t end = std::min(count, first + 16);
        char16_t* at = line;
        for (size_t k = first; k < end; ++k) {
            *at++ = char16_t(hex_digits[data[k] >> 4]);
            *at++ = char16_t(hex_digits[data[k] & 15]);
            // Tested against the whole count, not the line's end, so a continued line has its
            // comma before the backslash.
            if (k + 1 < count)
                *at++ = u',';
        }
        // A backslash, a line feed and two spaces, all of which skip_list_separator passes over
        // when the text is read again.
        if (end < count) {
            at[0] = u'\\', at[1] = u'\n', at[2] = u' ', at[3] = u' ';
            at += 4;
        }
        out.append(line, size_t(at - line));
    }
}

// What the quoted form reads back: whole units ending in one NUL unit.
bool is_plain_string(const registry_t::value_t& value)
{
    const size_t size = value.data.size();
    return size >= 2 && size % 2 == 0 && value.data[size - 2] == 0 && value.data[size - 1] == 0;
}

} // namespace

// Tries the quoted form, then dword:, then the two hex forms. The value is changed along the way:
// even a refused text leaves the data cleared, so a caller that needs the old value must keep a
// copy.
template <typename C>
value_text_t parse_value_text(registry_t::value_t& value, zul::parse_buffer_t<C>& text)
{
    value.data.clear();
    skip_registry_blanks(text);
    if (text.is_char(C('"'), true))
        return parse_quoted(value, text);
    if (match(text, "dword:")) {
        uint32_t number = 0;
        if (text.hex(number, 8, 0, true)) {
            value.type = registry_t::reg_dword;
            // Low byte first: dword:0000000a is stored as 0A 00 00 00.
            value.data = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
            return value_text_t::read;
        }
    }
    if (!match(text, "hex"))
        return value_text_t::refused;
    if (text.is_char(C(':'), true)) {
        value.type = registry_t::reg_binary;
    } else {
        if (!text.is_char(C('('), true))
            return value_text_t::refused;
        uint32_t type = 0;
        const bool numbered = text.parse_int(type, uint32_t(registry_t::reg_binary), true);
        // Stored before the closing bracket and colon are tested, so a refused text can still
        // change the type.
        value.type = type;
        if (!numbered || !text.is_char(C(')'), true) || !text.is_char(C(':'), true))
            return value_text_t::refused;
    }
    parse_byte_list(value, text);
    return value_text_t::read;
}

// The template's body is in this source file alone, so both character types the header declares
// extern have to be instantiated here.
template value_text_t parse_value_text<char>(registry_t::value_t&, zul::parse_buffer_t<char>&);
template value_text_t parse_value_text<char16_t>(registry_t::value_t&, zul::parse_buffer_t<char16_t>&);

// Folds refused and unterminated into false; a caller that must tell them apart uses
// parse_value_text.
template <typename C>
bool registry_t::value_t::parse(zul::parse_buffer_t<C>& text)
{
    return parse_value_text(*this, text) == value_text_t::read;
}

template bool registry_t::value_t::parse<char>(zul::parse_buffer_t<char>&);
template bool registry_t::value_t::parse<char16_t>(zul::parse_buffer_t<char16_t>&);

// Reports only the units added since the last call, in bytes, and then catches up so that none is
// counted twice: 100 units with 60 noted reports 80 bytes.
void registry_t::text_out_t::note()
{
    zul::host_memory_guard_t::note_copied((units - noted) * sizeof(char16_t));
    noted = units;
}

// Picks a short form only if parsing it gives back the same type and bytes. A string without its
// final NUL, or a dword that is not four bytes long, goes out as a byte list with its type number
// instead.
void registry_t::format_value(const value_t& value, text_out_t& out)
{
    if (value.type == reg_sz && is_plain_string(value)) {
        out.push_back(u'"');
        append_escaped(out, value.data);
        out.push_back(u'"');
        return;
    }
    if (value.type == reg_dword && value.data.size() == 4) {
        append_ascii(out, "dword:");
        append_hex(out, uint32_t(value.data[0] | value.data[1] << 8 | value.data[2] << 16 | value.data[3] << 24), 8);
        return;
    }
    if (value.type == reg_binary) {
        append_ascii(out, "hex:");
    } else {
        append_ascii(out, "hex(");
        append_ascii(out, std::to_string(value.type).c_str());
        append_ascii(out, "):");
    }
    // Empty data adds nothing after the colon, which parse_byte_list reads back as an empty list.
    append_byte_list(out, value.data);
}

// Runs the formatter itself without a text buffer, so the length follows the same choice of form
// as the text.
uint64_t registry_t::value_text_units(const value_t& value)
{
    text_out_t count;
    format_value(value, count);
    return count.units;
}

} // namespace windows
