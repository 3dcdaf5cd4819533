#pragma once

#include "lib/string.h"

#include <cstdint>

// Shift_JIS, as FM Towns programs spell their file names. Single bytes sit at
// their own index, leads 80h-9Fh at 100h + (lead & 1Fh) * 100h + trail, leads
// E0h-EFh at 2100h + (lead & 0Fh) * 100h + trail; undefined codes are U+0020.
inline constexpr uint32_t shift_jis_table_size = 0x3100;
extern const uint16_t shift_jis_table[shift_jis_table_size];

// The UTF-8 form of Shift_JIS text. The byte 5Ch stays a backslash, so a
// separator keeps its meaning (only a lone 5Ch: a trail byte 5Ch belongs to
// its pair).
zul::string_t<char> shift_jis_to_utf8(const zul::string_t<char>& text);
// The way back, for names the kernel hands to the guest; a character with no
// Shift_JIS code becomes "?".
zul::string_t<char> utf8_to_shift_jis(const zul::string_t<char>& text);
