#pragma once

#include "lib/string.h"

#include <string>

namespace windows {

// The Windows layer keeps its text as UTF-16; the rest of the system hands
// it UTF-8.

// Appends the UTF-8 text up to its first NUL. Broken sequences are dropped
// with the byte that broke them; encoded surrogates and values above
// 10FFFFh become U+FFFD.
zul::string_t<char16_t>& append_utf8_as_utf16(zul::string_t<char16_t>& out, const zul::string_t<char>& text);
// out = a + b + c + d + e, each up to its NUL; c, d and e may be null.
void concat_ustring(zul::string_t<char16_t>& out, const char16_t* a, const char16_t* b, const char16_t* c = nullptr,
                    const char16_t* d = nullptr, const char16_t* e = nullptr);
// Appends one host wide character per code point of the UTF-16 text up to
// its first NUL (for "%ls" in traces); unpaired surrogates are dropped.
std::wstring& append_utf16_as_wchar(std::wstring& out, const zul::string_t<char16_t>& text);

} // namespace windows
