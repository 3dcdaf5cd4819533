// user32's character functions and its two printf forms. No code page is
// translated: OEM text is taken as ANSI, and only a-z change case.

#include "cpu/i386.h"
#include "windows/core/windows_process.h"

namespace windows {

namespace {

// Programs size wsprintf buffers to Windows' cap of 1,024 characters.
constexpr size_t wsprintf_limit = 1023;
// OemToChar's destination is taken to hold this many characters.
constexpr uint32_t oem_text_size = 256;

constexpr uint32_t upper(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

template <bool wide>
constexpr uint32_t unit = wide ? 2 : 1;

} // namespace

template <bool wide>
uint32_t windows_process_t::CharNextAW(uint32_t lpsz)
{
    uint32_t next = lpsz;
    return get_char<wide>(next) == 0 ? lpsz : next;
}

template <bool wide>
uint32_t windows_process_t::CharPrevAW(uint32_t lpszStart, uint32_t lpszCurrent)
{
    return lpszCurrent >= lpszStart + unit<wide> ? lpszCurrent - unit<wide> : lpszStart;
}

// A value below 10000h is one character, not a string.
template <bool wide>
uint32_t windows_process_t::CharUpperAW(uint32_t lpsz)
{
    if (lpsz < 0x10000)
        return upper(lpsz);
    for (uint32_t at = lpsz;;) {
        uint32_t here = at;
        const int32_t c = get_char<wide>(at);
        if (c == 0)
            return lpsz;
        put_char<wide>(here, upper(uint32_t(c)));
    }
}

template <bool wide>
uint32_t windows_process_t::CharUpperBuffAW(uint32_t lpsz, uint32_t cchLength)
{
    for (uint32_t i = 0, at = lpsz; i < cchLength; ++i) {
        uint32_t here = at;
        put_char<wide>(here, upper(uint32_t(get_char<wide>(at))));
    }
    return cchLength;
}

// The source is ANSI text in both forms; a text cut to the destination's
// size sets last error 122 and still answers TRUE.
template <bool wide>
uint32_t windows_process_t::OemToCharAW(uint32_t lpszSrc, uint32_t lpszDst)
{
    if (wide && lpszSrc == lpszDst)
        return 0;
    const zul::string_t<char16_t> text = get_ustring<false>(lpszSrc, -1);
    put_ustring<wide>(lpszDst, oem_text_size, text);
    return 1;
}

uint32_t windows_process_t::wsprintfA(uint32_t lpOut, uint32_t lpFmt)
{
    return wvsprintfA(lpOut, lpFmt, cpu->regs[i386::ESP] + 12);
}

uint32_t windows_process_t::wvsprintfA(uint32_t lpOut, uint32_t lpFmt, uint32_t arglist)
{
    zul::string_t<char16_t> text = printf_core<false, 32>(lpOut, lpFmt, arglist);
    if (text.size() > wsprintf_limit)
        text.resize(wsprintf_limit);
    return put_ustring<false>(lpOut, uint32_t(text.size() + 1), text);
}

#define VELMOX_CHARACTER_FORMS(W)                                                                                      \
    template uint32_t windows_process_t::CharNextAW<W>(uint32_t);                                                     \
    template uint32_t windows_process_t::CharPrevAW<W>(uint32_t, uint32_t);                                           \
    template uint32_t windows_process_t::CharUpperAW<W>(uint32_t);                                                    \
    template uint32_t windows_process_t::CharUpperBuffAW<W>(uint32_t, uint32_t);                                      \
    template uint32_t windows_process_t::OemToCharAW<W>(uint32_t, uint32_t);
VELMOX_CHARACTER_FORMS(false)
VELMOX_CHARACTER_FORMS(true)
#undef VELMOX_CHARACTER_FORMS

} // namespace windows
