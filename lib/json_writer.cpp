/*
 * Builds indented JSON in one growing string and escapes names and values down to pure ASCII.
 * Items and closed objects end in a comma and a line end without knowing whether another follows;
 * closing the enclosing object, or finish() at the very end, trims what is left over. The escaping
 * is a template over its destination, so writing a text and measuring its escaped length run the
 * same code and cannot disagree.
 */
#include "lib/json_writer.h"

namespace {

// Where an escaped text goes: the text itself, or only its length, so that
// the length a text will take is known without writing it.
struct escaped_length_t {
    size_t length = 0;
    void append(const char*, size_t count) { length += count; }
    void push_back(char) { ++length; }
};

template <class Out>
void append_unicode_escape(Out& out, uint32_t unit)
{
    static constexpr char hex_digits[] = "0123456789abcdef";
    // Four digits hold 16 bits, so larger code points have to be split by the caller.
    const char escape[6] = {'\\', 'u', hex_digits[(unit >> 12) & 15], hex_digits[(unit >> 8) & 15],
                            hex_digits[(unit >> 4) & 15], hex_digits[unit & 15]};
    out.append(escape, sizeof(escape));
}

// A malformed byte B (80h-FFh) is written as \u(DC00h + B).
constexpr uint32_t raw_byte_escape = 0xDC00;

template <class Out>
void append_code_point(Out& out, uint32_t c)
{
    switch (c) {
    case '"': out.append("\\\"", 2); return;
    case '\\': out.append("\\\\", 2); return;
    case 0x08: out.append("\\b", 2); return;
    case 0x09: out.append("\\t", 2); return;
    case 0x0A: out.append("\\n", 2); return;
    case 0x0C: out.append("\\f", 2); return;
    case 0x0D: out.append("\\r", 2); return;
    default: break;
    }
    if (c >= 0x20 && c <= 0x7F) {
        out.push_back(static_cast<char>(c));
    } else if (c <= 0xFFFF) {
        append_unicode_escape(out, c);
    } else {
        append_unicode_escape(out, 0xD800 + ((c - 0x10000) >> 10));
        append_unicode_escape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// Has to accept only characters that append_code_point() would write unchanged, since runs of them
// are copied as they are.
bool is_plain(unsigned char c) { return c >= 0x20 && c <= 0x7F && c != '"' && c != '\\'; }

// The length of the well-formed UTF-8 sequence of a non-ASCII lead at `p`,
// or 0. The second byte's range is what rules out overlong forms (E0h, F0h),
// surrogates (EDh) and code points past 10FFFFh (F4h).
int sequence_length(const unsigned char* p, const unsigned char* end)
{
    const unsigned lead = p[0];
    unsigned low = 0x80, high = 0xBF;
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    }
    // The length is tested before the second byte is looked at, so a sequence cut off by the end
    // of the text is not read past it.
    if (length == 0 || end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

template <class Out>
void append_escaped(Out& out, std::string_view text)
{
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        const unsigned char* run = p;
        while (p != end && is_plain(*p))
            ++p;
        out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
        if (p == end)
            break;
        if (*p < 0x80) {
            append_code_point(out, *p++);
            continue;
        }
        const int length = sequence_length(p, end);
        if (length == 0) {
            append_unicode_escape(out, raw_byte_escape + *p++);
            continue;
        }
        // The mask keeps the lead's payload: 1Fh, 0Fh or 07h for lengths 2, 3 and 4. E2h 82h ACh
        // starts at 2, goes to 82h and ends as 20ACh.
        uint32_t c = *p++ & (0x7Fu >> length);
        for (int i = 1; i < length; ++i)
            c = (c << 6) | (*p++ & 0x3F);
        append_code_point(out, c);
    }
    out.push_back('"');
}

} // namespace

zul::string_t<char> json_escape(std::string_view text)
{
    zul::string_t<char> out;
    append_escaped(out, text);
    return out;
}

size_t json_escaped_length(std::string_view text)
{
    escaped_length_t out;
    append_escaped(out, text);
    // The surrounding quotation marks are included: a text of one letter and one quotation mark
    // counts 5.
    return out.length;
}

void json_writer_t::begin_item(const char* name)
{
    if (name)
        begin_item(std::string_view(name));
    else
        append_indent();
}

void json_writer_t::begin_item(std::string_view name)
{
    append_indent();
    append_escaped(text, name);
    text.append(": ", 2);
}

void json_writer_t::begin_object(const char* name)
{
    begin_item(name);
    text.append("{\n", 2);
    indent += 2;
}

void json_writer_t::begin_object(std::string_view name)
{
    begin_item(name);
    text.append("{\n", 2);
    indent += 2;
}

void json_writer_t::write_item(std::string_view name, std::string_view value)
{
    begin_item(name);
    // The value goes out as a quoted string whatever it holds, numbers included.
    append_escaped(text, value);
    text.append(",\n", 2);
}

void json_writer_t::end_object()
{
    // Lowered first, so the closing brace lines up with the line that opened the object.
    indent -= 2;
    // Takes off the last member's comma, or just the line end after the brace of an empty object.
    trim_separators();
    text.push_back('\n');
    append_indent();
    text.append("},\n", 3);
}

void json_writer_t::finish() { trim_separators(); }

void json_writer_t::append_indent()
{
    // The test also keeps a negative indent from becoming a huge count in the cast.
    if (indent > 0)
        text.append(static_cast<size_t>(indent), ' ');
}

void json_writer_t::trim_separators()
{
    size_t length = text.size();
    // Stops at the first quotation mark or brace, so blanks and commas inside a written string are
    // never cut.
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\n' || text[length - 1] == ','))
        --length;
    text.resize(length);
}
