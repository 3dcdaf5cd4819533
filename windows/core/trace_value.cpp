#include "windows/core/trace_value.h"

#include "lib/utf.h"

#include <cstdio>

namespace windows {

namespace {

bool is_number(const trace_value_t* value)
{
    return value && (value->kind == trace_value_t::unsigned_number || value->kind == trace_value_t::signed_number);
}

// As C's conversions of a 32-bit argument; wider values keep their width.
std::string convert_number(const trace_value_t& value, char conversion)
{
    const bool is_signed = value.kind == trace_value_t::signed_number;
    const bool fits = is_signed ? int64_t(value.number) >= INT32_MIN && int64_t(value.number) <= INT32_MAX
                                : value.number <= UINT32_MAX;
    char text[24];
    if (conversion == 'd') {
        const int64_t shown = fits ? int64_t(int32_t(uint32_t(value.number))) : int64_t(value.number);
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(shown));
    } else {
        const uint64_t shown = fits ? uint64_t(uint32_t(value.number)) : value.number;
        const char* form = conversion == 'u' ? "%llu" : conversion == 'x' ? "%llx" : "%llX";
        std::snprintf(text, sizeof text, form, static_cast<unsigned long long>(shown));
    }
    return text;
}

void pad(std::string& line, const std::string& field, size_t width, bool zeros)
{
    if (field.size() < width) {
        const bool sign = zeros && !field.empty() && field[0] == '-';
        if (sign)
            line += '-';
        line.append(width - field.size(), zeros ? '0' : ' ');
        line.append(field, sign ? 1 : 0);
        return;
    }
    line += field;
}

} // namespace

std::string format_trace(const char* format, std::span<const trace_value_t> values)
{
    std::string line;
    size_t next = 0;
    for (const char* at = format; *at; ++at) {
        if (*at != '%') {
            line += *at;
            continue;
        }
        const char* start = at++;
        if (*at == '%') {
            line += '%';
            continue;
        }
        const bool zeros = *at == '0';
        size_t width = 0;
        for (; *at >= '0' && *at <= '9'; ++at)
            width = width * 10 + size_t(*at - '0');
        const bool wide = *at == 'l';
        if (wide)
            ++at;
        const char conversion = *at;
        const trace_value_t* value = next < values.size() ? &values[next] : nullptr;
        std::string field;
        switch (conversion) {
        case 'd':
        case 'u':
        case 'x':
        case 'X':
            field = is_number(value) && !wide ? convert_number(*value, conversion) : "?";
            break;
        case 's':
            if (value && !wide && value->kind == trace_value_t::narrow_text) {
                field = value->narrow;
            } else if (value && wide && value->kind == trace_value_t::wide_text) {
                zul::string_t<char> utf8;
                zul::utf16_to_utf8(utf8, value->wide);
                field = utf8;
            } else {
                field = "?";
            }
            break;
        default:
            // Not a conversion of this formatter: the text stays as written.
            line.append(start, size_t(at - start) + (conversion ? 1 : 0));
            if (!conversion)
                return line;
            continue;
        }
        ++next;
        pad(line, field, width, zeros && conversion != 's');
    }
    return line;
}

} // namespace windows
