#include "lib/json_writer.h"

namespace {

void append_unicode_escape(zul::string_t<char>& out, uint32_t unit)
{
    static constexpr char hex_digits[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', hex_digits[(unit >> 12) & 15], hex_digits[(unit >> 8) & 15],
                            hex_digits[(unit >> 4) & 15], hex_digits[unit & 15]};
    out.append(escape, sizeof(escape));
}

void append_code_point(zul::string_t<char>& out, uint32_t c)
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
    } else if (c <= 0x10FFFF) {
        append_unicode_escape(out, 0xD800 + ((c - 0x10000) >> 10));
        append_unicode_escape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        // Four-byte forms reach up to 1FFFFFh, which UTF-16 cannot carry.
        append_unicode_escape(out, 0xFFFD);
    }
}

bool is_plain(unsigned char c) { return c >= 0x20 && c <= 0x7F && c != '"' && c != '\\'; }

void append_escaped(zul::string_t<char>& out, std::string_view text)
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

        uint32_t c = *p++;
        int continuations = 0;
        if (c >= 0x80) {
            if (c >= 0xC2 && c <= 0xDF) {
                continuations = 1;
                c &= 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                continuations = 2;
                c &= 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                continuations = 3;
                c &= 0x07;
            } else {
                continue; // a continuation byte without a lead, C0h, C1h or F8h-FFh
            }
        }
        bool malformed = false;
        for (; continuations > 0 && p != end; --continuations) {
            const uint32_t next = *p++;
            if ((next & 0xC0) != 0x80) {
                malformed = true;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        if (continuations > 0 && !malformed)
            break; // the text ended inside the sequence
        if (!malformed)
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
    append_escaped(text, value);
    text.append(",\n", 2);
}

void json_writer_t::end_object()
{
    indent -= 2;
    trim_separators();
    text.push_back('\n');
    append_indent();
    text.append("},\n", 3);
}

void json_writer_t::finish() { trim_separators(); }

void json_writer_t::append_indent()
{
    if (indent > 0)
        text.append(static_cast<size_t>(indent), ' ');
}

void json_writer_t::trim_separators()
{
    size_t length = text.size();
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\n' || text[length - 1] == ','))
        --length;
    text.resize(length);
}
