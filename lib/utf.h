#pragma once

#include <cstdint>

#include "lib/string.h"

namespace zul {

// Decodes the UTF-8 character at `text` and moves `text` past the bytes it
// examined. A bad lead or continuation byte gives FFFFFFFFh; a NUL where a
// continuation byte belongs gives 0 and leaves `text` on the NUL, so no
// caller steps past the end of its text. Over-long forms and surrogates
// decode as they stand.
uint32_t decode_utf8(const char*& text);

// Appends the code point as UTF-8. Values above 10FFFFh have no encoding
// and become FFFDh.
void append_utf8(string_t<char>& text, uint32_t code_point);

// Replaces `utf8` with the UTF-8 form of the UTF-16 units up to the first 0.
// Surrogate pairs are joined; unpaired surrogates are dropped (a high one
// together with the unit after it).
void utf16_to_utf8(string_t<char>& utf8, const char16_t* utf16);
void utf16_to_utf8(string_t<char>& utf8, const string_t<char16_t>& utf16);

// Appends the UTF-16 form of the NUL-terminated UTF-8 text to `utf16`.
// Broken sequences are dropped; encoded surrogates and values above 10FFFFh
// become FFFDh; a decoded 0 ends the text.
void utf8_to_utf16(string_t<char16_t>& utf16, const char* utf8);

} // namespace zul
