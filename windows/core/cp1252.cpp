/*
 * Converts between bytes and code points through one 32-entry table for 80h-9Fh; elsewhere the two
 * values are equal.
 */
#include "windows/core/cp1252.h"

namespace windows {

namespace {

// Bytes 80h-9Fh.
constexpr char16_t high_bytes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t cp1252_to_unicode(uint8_t byte)
{
    return byte >= 0x80 && byte < 0xA0 ? high_bytes[byte - 0x80] : char16_t(byte);
}

uint8_t unicode_to_cp1252(int32_t code_point, uint8_t fallback)
{
    if (code_point >= 0 && code_point <= 0xFF && (code_point < 0x80 || code_point >= 0xA0))
        return uint8_t(code_point);
    // Finds what the direct case left out: 20ACh sits at index 0 and gives 80h, while 0080h is not
    // listed and gives `fallback`.
    for (uint8_t k = 0; k < 32; ++k) {
        if (code_point == high_bytes[k])
            return uint8_t(0x80 + k);
    }
    return fallback;
}

} // namespace windows
