#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zul {

// Character classes of the C locale, free of the locale and of the sign of
// `char`, for the text formats the system reads.

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit of either case, or -1.
constexpr int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A number written as in C settings and descriptors: an optional '-', an
// optional '+', "0x" for base 16, then the digits that fit the base; the
// first other character ends it. The value wraps modulo 2^32 and the '-'
// negates it; nothing when not one digit comes.
constexpr std::optional<uint32_t> read_c_integer(std::string_view text)
{
    size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    at += negative;
    at += at < text.size() && text[at] == '+';
    uint32_t base = 10;
    if (text.substr(at, 2) == "0x") {
        base = 16;
        at += 2;
    }
    uint32_t value = 0;
    const size_t first = at;
    for (int digit; at < text.size() && (digit = hex_digit_value(text[at])) >= 0 && uint32_t(digit) < base; ++at)
        value = value * base + uint32_t(digit);
    if (at == first)
        return std::nullopt;
    return negative ? 0u - value : value;
}

} // namespace zul
