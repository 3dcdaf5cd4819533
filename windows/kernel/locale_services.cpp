// Code pages, locale answers, string comparison, character classes and the
// computer name: the fixed answers of one US-English machine whose only code
// page is Windows-1252.

#include "windows/core/errors.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/identity.h"
#include "windows/kernel/locale_table.h"
#include "windows/core/ustring.h"

#include "board/system.h"

#include <array>
#include <vector>

namespace windows {

namespace {

constexpr uint32_t locale_return_number = 0x20000000;
constexpr uint32_t norm_ignorecase = 1;
constexpr uint32_t ct_ctype1 = 1;

// The code pages that mean Windows-1252: CP_ACP, CP_OEMCP, CP_THREAD_ACP.
constexpr bool is_ansi_code_page(uint32_t code_page)
{
    return code_page == 0 || code_page == 1 || code_page == 3 || code_page == identity::code_page;
}

// A locale answer as a number: an optional leading minus, one optional
// plus, "0x" for hexadecimal, digits up to the first that is none.
uint32_t locale_number(const char16_t* text)
{
    const bool negative = *text == u'-';
    if (negative)
        ++text;
    if (*text == u'+')
        ++text;
    uint32_t base = 10;
    if (text[0] == u'0' && text[1] == u'x') {
        base = 16;
        text += 2;
    }
    uint32_t value = 0;
    for (;; ++text) {
        const char16_t c = *text;
        const uint32_t digit = c >= u'0' && c <= u'9'   ? uint32_t(c - u'0')
                               : c >= u'A' && c <= u'F' ? uint32_t(c - u'A' + 10)
                               : c >= u'a' && c <= u'f' ? uint32_t(c - u'a' + 10)
                                                        : 16;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    return negative ? 0 - value : value;
}

// The C locale's classes of a byte, as CT_CTYPE1 words; bytes from 80h on
// belong to none.
enum : uint16_t {
    c1_upper = 1,
    c1_lower = 2,
    c1_digit = 4,
    c1_space = 8,
    c1_punct = 0x10,
    c1_cntrl = 0x20,
    c1_blank = 0x40,
    c1_xdigit = 0x80,
    c1_alpha = 0x100,
};

constexpr std::array<uint16_t, 256> character_classes = [] {
    std::array<uint16_t, 256> classes{};
    for (unsigned c = 0; c < 0x80; ++c) {
        uint16_t word = 0;
        const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
        if (upper)
            word |= c1_upper | c1_alpha;
        if (lower)
            word |= c1_lower | c1_alpha;
        if (digit)
            word |= c1_digit;
        if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            word |= c1_xdigit;
        if ((c >= 9 && c <= 13) || c == ' ')
            word |= c1_space;
        if (c == 9 || c == ' ')
            word |= c1_blank;
        if (c < 0x20 || c == 0x7F)
            word |= c1_cntrl;
        if (c > ' ' && c < 0x7F && !upper && !lower && !digit)
            word |= c1_punct;
        classes[c] = word;
    }
    return classes;
}();

} // namespace

uint32_t windows_process_t::GetACP() { return identity::code_page; }

uint32_t windows_process_t::GetOEMCP() { return identity::code_page; }

uint32_t windows_process_t::GetCPInfo(uint32_t CodePage, uint32_t lpCPInfo)
{
    if (!is_ansi_code_page(CodePage))
        machine->fatal_error("GetCP info called for code page other than 1252");
    // MaxCharSize 1, DefaultChar "?", no lead bytes.
    const uint8_t info[18] = {1, 0, 0, 0, '?'};
    write_guest(lpCPInfo, info, sizeof info);
    return 1;
}

// A text answer counts its NUL when it fits, as on Win32; a short buffer
// gets 0. A number answer is a u32: 4 bytes, or 2 wide characters.
template <bool W>
uint32_t windows_process_t::GetLocaleInfoAW(uint32_t, uint32_t LCType, uint32_t lpLCData, uint32_t cchData)
{
    const char16_t* found = locale_answer(uint16_t(LCType));
    const zul::string_t<char16_t> answer(found ? found : u"");
    if (LCType & locale_return_number) {
        constexpr uint32_t characters = W ? 2 : 4;
        if (cchData == 0)
            return characters;
        if (cchData < characters)
            return set_last_error(error_insufficient_buffer, 0);
        const uint32_t value = locale_number(answer.c_str());
        write_guest(lpLCData, &value, 4);
        return characters;
    }
    if (cchData == 0)
        return uint32_t(answer.size() + 1);
    if (answer.size() + 1 > cchData)
        return set_last_error(error_insufficient_buffer, 0);
    put_ustring<W>(lpLCData, cchData, answer);
    return uint32_t(answer.size() + 1);
}

template <bool W>
uint32_t windows_process_t::CompareStringAW(uint32_t, uint32_t dwCmpFlags, uint32_t lpString1, uint32_t cchCount1,
                                            uint32_t lpString2, uint32_t cchCount2)
{
    const int32_t order = compare_ustrings<W>(lpString1, int32_t(cchCount1), lpString2, int32_t(cchCount2),
                                              dwCmpFlags & norm_ignorecase);
    return order < 0 ? 1 : order > 0 ? 3 : 2;
}

uint32_t windows_process_t::GetStringTypeW(uint32_t dwInfoType, uint32_t lpSrcStr, uint32_t cchSrc,
                                           uint32_t lpCharType)
{
    if (dwInfoType != ct_ctype1)
        machine->fatal_error("Unsupported string type %d in GetStringTypeW", int32_t(dwInfoType));
    if (cchSrc == 0)
        return 1;
    zul::string_t<char16_t> units = get_ustring<true>(lpSrcStr, int32_t(cchSrc));
    // A counted-to-the-terminator string classes its NUL too.
    if (int32_t(cchSrc) < 0)
        units.push_back(0);
    std::vector<uint8_t> words;
    words.reserve(2 * units.size());
    for (char16_t unit : units) {
        const uint16_t word = character_classes[uint8_t(unit)];
        words.push_back(uint8_t(word));
        words.push_back(uint8_t(word >> 8));
    }
    write_guest(lpCharType, words.data(), uint32_t(words.size()));
    return 1;
}

// A null buffer counts as no room. Nothing is written unless the whole name
// fits; otherwise the size becomes the room needed.
template <bool W>
uint32_t windows_process_t::GetComputerNameAW(uint32_t lpBuffer, uint32_t nSize)
{
    uint32_t size = 0;
    read_guest(nSize, &size, 4);
    const zul::string_t<char16_t> name(identity::computer_name);
    const uint32_t needed = uint32_t(name.size() + 1);
    if (lpBuffer == 0 || size < needed) {
        write_guest(nSize, &needed, 4);
        return set_last_error(error_buffer_overflow, 0);
    }
    const uint32_t written = put_ustring<W>(lpBuffer, size, name);
    write_guest(nSize, &written, 4);
    return 1;
}

uint32_t windows_process_t::GetUserDefaultLCID() { return identity::locale; }

uint32_t windows_process_t::IsValidLocale(uint32_t Locale, uint32_t) { return Locale == identity::locale; }

uint32_t windows_process_t::IsValidCodePage(uint32_t CodePage) { return is_ansi_code_page(CodePage); }

uint32_t windows_process_t::IsDBCSLeadByte(uint32_t) { return 0; }

template uint32_t windows_process_t::GetLocaleInfoAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::GetLocaleInfoAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::CompareStringAW<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                            uint32_t);
template uint32_t windows_process_t::CompareStringAW<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                           uint32_t);
template uint32_t windows_process_t::GetComputerNameAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::GetComputerNameAW<true>(uint32_t, uint32_t);

} // namespace windows
