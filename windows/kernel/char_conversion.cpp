// LCMapStringW and the two code-page conversions. Every code page is
// Windows-1252; case maps fold A-Z and a-z only, as in the C locale.

#include "windows/core/cp1252.h"
#include "windows/core/errors.h"
#include "windows/core/windows_process.h"
#include "windows/core/ustring.h"

#include "board/system.h"

#include <vector>

namespace windows {

namespace {

// Each call reads the guest's source text into a host string, converts it there, and writes the
// converted text back only once it is known to fit. With a source count of -1 the terminator is
// appended to that string, so it is converted and counted like the rest. One source unit always
// becomes one result unit, so the length is known from the source alone, and a destination count
// of 0 just returns it.
constexpr uint32_t lcmap_lowercase = 0x100;
constexpr uint32_t lcmap_uppercase = 0x200;

constexpr char16_t upper_ascii(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? char16_t(unit - (u'a' - u'A')) : unit;
}

// A source count: -1 reaches the terminator, which is counted; below -1 is
// no count at all.
bool valid_counts(uint32_t source_count, uint32_t destination_count)
{
    // Read as signed, 0xFFFFFFFF is -1 and passes as a source count, while a destination count of
    // 0x80000000 or more is negative and fails.
    return int32_t(source_count) >= -1 && int32_t(destination_count) >= 0;
}

} // namespace

uint32_t windows_process_t::LCMapStringW(uint32_t, uint32_t dwMapFlags, uint32_t lpSrcStr, uint32_t cchSrc,
                                         uint32_t lpDestStr, uint32_t cchDest)
{
    if (dwMapFlags & ~(lcmap_lowercase | lcmap_uppercase))
        machine->fatal_error("Unsupported flags %Xh\n", dwMapFlags);
    if (int32_t(cchDest) < 0)
        return set_last_error(error_invalid_parameter, 0);
    zul::string_t<char16_t> text = get_ustring<true>(lpSrcStr, int32_t(cchSrc));
    if (int32_t(cchSrc) < 0)
        text.push_back(0);
    for (char16_t& unit : text) {
        if (dwMapFlags & lcmap_lowercase)
            unit = fold_ascii(unit);
        // With both flags set, uppercase wins because it runs last: 'Q' becomes 'q' and then 'Q'
        // again. With neither, the text is copied unchanged.
        if (dwMapFlags & lcmap_uppercase)
            unit = upper_ascii(unit);
    }
    const uint32_t count = uint32_t(text.size());
    if (cchDest == 0)
        return count;
    // The count includes an appended terminator: "abc" with a source count of -1 needs 4 units,
    // and a buffer of 3 fails with nothing written.
    if (lpDestStr == 0 || count > cchDest)
        return set_last_error(error_insufficient_buffer, 0);
    write_guest(lpDestStr, text.data(), 2 * count);
    return count;
}

uint32_t windows_process_t::MultiByteToWideChar(uint32_t, uint32_t, uint32_t lpMultiByteStr, uint32_t cbMultiByte,
                                                uint32_t lpWideCharStr, uint32_t cchWideChar)
{
    // An empty source returns 0 without setting the last error; valid_counts would let it through.
    if (cbMultiByte == 0)
        return 0;
    if (!valid_counts(cbMultiByte, cchWideChar))
        return set_last_error(error_invalid_parameter, 0);
    zul::string_t<char> bytes = get_string(lpMultiByteStr, int32_t(cbMultiByte));
    if (int32_t(cbMultiByte) < 0)
        bytes.push_back(0);
    const uint32_t count = uint32_t(bytes.size());
    if (cchWideChar == 0)
        return count;
    if (lpWideCharStr == 0 || count > cchWideChar)
        return set_last_error(error_insufficient_buffer, 0);
    std::vector<char16_t> units;
    units.reserve(count);
    for (char byte : bytes)
        units.push_back(cp1252_to_unicode(uint8_t(byte)));
    write_guest(lpWideCharStr, units.data(), 2 * count);
    return count;
}

// The used-default flag, when asked for, tells whether a unit had no byte.
uint32_t windows_process_t::WideCharToMultiByte(uint32_t, uint32_t, uint32_t lpWideCharStr, uint32_t cchWideChar,
                                                uint32_t lpMultiByteStr, uint32_t cbMultiByte,
                                                uint32_t lpDefaultChar, uint32_t lpUsedDefaultChar)
{
    if (cchWideChar == 0)
        return 0;
    if (!valid_counts(cchWideChar, cbMultiByte))
        return set_last_error(error_invalid_parameter, 0);
    zul::string_t<char16_t> units = get_ustring<true>(lpWideCharStr, int32_t(cchWideChar));
    if (int32_t(cchWideChar) < 0)
        units.push_back(0);
    const uint32_t count = uint32_t(units.size());
    if (cbMultiByte != 0 && (lpMultiByteStr == 0 || count > cbMultiByte))
        return set_last_error(error_insufficient_buffer, 0);
    uint8_t fallback = '?';
    if (lpDefaultChar)
        read_guest(lpDefaultChar, &fallback, 1);
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    uint32_t used_default = 0;
    for (char16_t unit : units) {
        // The fallback byte itself tells nothing: ask with a byte no code
        // point maps to.
        const uint8_t mapped = unicode_to_cp1252(unit, 0);
        // A NUL unit maps to byte 0 legitimately, so only a nonzero unit that yields 0 counts as
        // unmapped. One such unit sets the flag for the whole call.
        used_default |= mapped == 0 && unit != 0;
        bytes.push_back(mapped == 0 && unit != 0 ? fallback : mapped);
    }
    if (lpUsedDefaultChar)
        write_guest(lpUsedDefaultChar, &used_default, 4);
    // A length query returns this late so that the used-default flag is already reported for it;
    // the conversion has to run to find that out.
    if (cbMultiByte == 0)
        return count;
    write_guest(lpMultiByteStr, bytes.data(), count);
    return count;
}

} // namespace windows
