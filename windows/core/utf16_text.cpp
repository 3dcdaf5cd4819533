/*
 * Converts text between the UTF-8, UTF-16 and wide-character forms. The append functions add to
 * what the caller's string holds and return it for chaining, while the concatenation replaces its
 * content.
 */
#include "windows/core/utf16_text.h"

#include "lib/utf.h"

namespace windows {

static_assert(sizeof(wchar_t) == 4, "trace text needs one wide character per code point");

zul::string_t<char16_t>& append_utf8_as_utf16(zul::string_t<char16_t>& out, const zul::string_t<char>& text)
{
    zul::utf8_to_utf16(out, text.c_str());
    return out;
}

void concat_ustring(zul::string_t<char16_t>& out, const char16_t* a, const char16_t* b, const char16_t* c,
                    const char16_t* d, const char16_t* e)
{
    out.assign(a);
    for (const char16_t* part : {b, c, d, e}) {
        // A null part is skipped, not taken as the end, so later parts still count.
        if (part)
            out.append(part);
    }
}

std::wstring& append_utf16_as_wchar(std::wstring& out, const zul::string_t<char16_t>& text)
{
    for (const char16_t* at = text.c_str(); *at; ++at) {
        const uint32_t unit = *at;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Reading one ahead is in bounds, since the current unit is not the closing NUL.
            const uint32_t low = at[1];
            if (low == 0)
                break;
            // A high surrogate without its low half is dropped alone.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83Dh, DE00h gives F400h + 200h + 10000h = 1F600h.
                out.push_back(wchar_t(((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000));
                ++at;
            }
        } else if (unit < 0xDC00 || unit > 0xDFFF) {
            out.push_back(wchar_t(unit));
        }
    }
    return out;
}

} // namespace windows
