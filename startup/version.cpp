/*
 * Converts version texts to sortable 64-bit keys and back. Parsing moves one pointer through the
 * text, and each step goes on where the last one stopped.
 */
#include "startup/version.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits from `p` on, wrapping in 32 bits.
uint32_t read_number(const char*& p)
{
    uint32_t value = 0;
    while (is_digit(*p))
        value = value * 10 + uint32_t(*p++ - '0');
    return value;
}

} // namespace

uint64_t parse_version(const char* text)
{
    const char* p = text;
    uint32_t parts[3] = {};
    // A leading "." leaves the major number 0, so ".5" is 0.5.0.
    if (is_digit(*p) || *p == '.') {
        parts[0] = read_number(p);
        // At most two more numbers are read, and missing ones stay 0: "2.2b1" gives 2, 2, 0, then
        // type 'b' and number 1.
        for (int i = 1; i < 3 && *p == '.'; ++i) {
            ++p;
            parts[i] = read_number(p);
        }
    }
    char type = 'r';
    uint32_t number = 0;
    if (*p == 'a' || *p == 'b') {
        type = *p++;
        number = read_number(p);
    }
    return version_key(uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2]), type, number);
}

zul::string_t<char> format_version(uint64_t key)
{
    zul::string_t<char> text;
    text.format("%u.%u", unsigned(key >> 56), unsigned((key >> 48) & 0xFF));
    if (unsigned patch = (key >> 40) & 0xFF)
        text.append_format(".%u", patch);
    if (char type = version_type(key); type != 'r')
        text.append_format("%c%u", type, unsigned(key & 0xFFFFFFFF));
    return text;
}
