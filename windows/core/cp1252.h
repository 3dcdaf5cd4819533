#pragma once

#include <cstdint>

namespace windows {

// ANSI text of the emulated Windows is Windows-1252. The five bytes it
// leaves unassigned (81h, 8Dh, 8Fh, 90h, 9Dh) map to the C1 controls of the
// same value and back, so that every byte survives a round trip: a guest's
// ANSI text is never cut at one of them, and 81h is the commonest lead byte
// of the double-byte code pages.
char16_t cp1252_to_unicode(uint8_t byte);
// The byte of a code point, or `fallback` when Windows-1252 has none.
uint8_t unicode_to_cp1252(int32_t code_point, uint8_t fallback);

} // namespace windows
