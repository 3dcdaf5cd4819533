// The lstr family, atom names and debug strings. ANSI strings go through
// the Windows-1252 reading, so the comparisons order by UTF-16 value: byte
// 80h (the euro sign) sorts after FFh.

#include "windows/core/windows_process.h"
#include "windows/core/ustring.h"

#include <string>

namespace windows {

namespace {

// Ordinal, to the first difference or the end of the first string.
template <bool fold>
uint32_t compare_strings(const zul::string_t<char16_t>& a, const zul::string_t<char16_t>& b)
{
    for (size_t k = 0;; ++k) {
        char16_t x = k < a.size() ? a[k] : 0;
        char16_t y = k < b.size() ? b[k] : 0;
        if constexpr (fold) {
            x = fold_ascii(x);
            y = fold_ascii(y);
        }
        if (x != y)
            return x < y ? uint32_t(-1) : 1;
        if (x == 0)
            return 0;
    }
}

} // namespace

template <bool W>
uint32_t windows_process_t::lstrlenAW(uint32_t lpString)
{
    return uint32_t(get_ustring<W>(lpString, -1).size());
}

template <bool W>
uint32_t windows_process_t::lstrcpyAW(uint32_t lpString1, uint32_t lpString2)
{
    const zul::string_t<char16_t> text = get_ustring<W>(lpString2, -1);
    put_ustring<W>(lpString1, uint32_t(text.size() + 1), text);
    return lpString1;
}

// The text cut to n - 1 characters and its NUL when n is the smaller.
template <bool W>
uint32_t windows_process_t::lstrcpynAW(uint32_t lpString1, uint32_t lpString2, uint32_t iMaxLength)
{
    if (iMaxLength != 0)
        put_ustring<W>(lpString1, iMaxLength, get_ustring<W>(lpString2, -1));
    return lpString1;
}

template <bool W>
uint32_t windows_process_t::lstrcatAW(uint32_t lpString1, uint32_t lpString2)
{
    zul::string_t<char16_t> text = get_ustring<W>(lpString1, -1);
    text += get_ustring<W>(lpString2, -1);
    put_ustring<W>(lpString1, uint32_t(text.size() + 1), text);
    return lpString1;
}

template <bool W>
uint32_t windows_process_t::lstrcmpAW(uint32_t lpString1, uint32_t lpString2)
{
    return compare_strings<false>(get_ustring<W>(lpString1, -1), get_ustring<W>(lpString2, -1));
}

template <bool W>
uint32_t windows_process_t::lstrcmpiAW(uint32_t lpString1, uint32_t lpString2)
{
    return compare_strings<true>(get_ustring<W>(lpString1, -1), get_ustring<W>(lpString2, -1));
}

// An atom's name is its number: "#" and the decimal digits.
template <bool W>
uint32_t windows_process_t::GlobalGetAtomNameAW(uint32_t nAtom, uint32_t lpBuffer, uint32_t nSize)
{
    zul::string_t<char16_t> name(u"#");
    for (char digit : std::to_string(nAtom & 0xFFFF))
        name.push_back(char16_t(digit));
    return put_ustring<W>(lpBuffer, nSize, name);
}

// Read, so that the trace shows it, and dropped.
template <bool W>
uint32_t windows_process_t::OutputDebugStringAW(uint32_t lpOutputString)
{
    log(log_api, "   %ls\n", get_ustring<W>(lpOutputString, -1));
    return 0;
}

#define VELMOX_LSTR_FORMS(W)                                                                                      \
    template uint32_t windows_process_t::lstrlenAW<W>(uint32_t);                                                  \
    template uint32_t windows_process_t::lstrcpyAW<W>(uint32_t, uint32_t);                                        \
    template uint32_t windows_process_t::lstrcpynAW<W>(uint32_t, uint32_t, uint32_t);                             \
    template uint32_t windows_process_t::lstrcatAW<W>(uint32_t, uint32_t);                                        \
    template uint32_t windows_process_t::lstrcmpAW<W>(uint32_t, uint32_t);                                        \
    template uint32_t windows_process_t::lstrcmpiAW<W>(uint32_t, uint32_t);                                       \
    template uint32_t windows_process_t::GlobalGetAtomNameAW<W>(uint32_t, uint32_t, uint32_t);                    \
    template uint32_t windows_process_t::OutputDebugStringAW<W>(uint32_t);
VELMOX_LSTR_FORMS(false)
VELMOX_LSTR_FORMS(true)
#undef VELMOX_LSTR_FORMS

} // namespace windows
