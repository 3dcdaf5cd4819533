// The lstr family, atom names and debug strings. ANSI strings go through
// the Windows-1252 reading, so the comparisons order by UTF-16 value: byte
// 80h (the euro sign) sorts after FFh.

#include "windows/core/windows_process.h"
#include "windows/core/ustring.h"

#include <string>

namespace windows {

template <bool W>
uint32_t windows_process_t::lstrlenAW(uint32_t lpString)
{
    return uint32_t(ustring_length<W>(lpString));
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
    return uint32_t(compare_ustrings<W>(lpString1, -1, lpString2, -1, false));
}

template <bool W>
uint32_t windows_process_t::lstrcmpiAW(uint32_t lpString1, uint32_t lpString2)
{
    return uint32_t(compare_ustrings<W>(lpString1, -1, lpString2, -1, true));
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

// Read only for the trace, and dropped.
template <bool W>
uint32_t windows_process_t::OutputDebugStringAW(uint32_t lpOutputString)
{
    if (log_api->level >= 2 && trace_due(*log_api))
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
