#pragma once

#include <cstdint>

class system_t;

// The FM Towns character patterns and the font BIOS that hands them out.
// Programs draw Japanese text themselves from these patterns.
namespace fmtowns_font {

// Codes 00h-FFh, 16 rows each, bit 7 the leftmost pixel: ASCII at 21h-7Eh,
// the JIS X 0201 katakana at A1h-DFh, ISO 8859-1 at E0h-FFh.
extern const uint8_t patterns_8x16[256][16];
// The 94 x 94 cells of JIS X 0208 in row-major order, cell (j1, j2) at
// (j1 - 21h) * 94 + (j2 - 21h); each row a word, its high byte the left
// eight pixels. Cells without a character are blank.
extern const uint16_t patterns_16x16[94 * 94][16];

// The published arithmetic between the two two-byte codings; neither
// checks that its input is a two-byte code.
uint16_t shift_jis_to_jis(uint16_t code);
uint16_t jis_to_shift_jis(uint16_t code);

// Far-call entry F05h, on the machine's CPU registers.
void bios(system_t& machine);

} // namespace fmtowns_font
