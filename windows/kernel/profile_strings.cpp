// kernel32's profile strings. INI files live in the registry only, below
// one mapping key: a key per file (the name after its last backslash, so
// C:\GAME\SETUP.INI and setup.ini are one file) and a key per section, whose
// values are the file's entries. No file is opened on any drive: a name is
// key text only, whatever drive letters, ".." or slashes it holds.

#include "windows/core/windows_process.h"

#include "windows/core/errors.h"
#include "windows/core/windows.h"
#include "windows/kernel/registry.h"
#include "windows/kernel/registry_jobs.h"
#include "windows/core/ustring.h"

#include <algorithm>

namespace windows {

namespace {

using text_t = zul::string_t<char16_t>;

const text_t mapping_root = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping";

// One pair of matching enclosing quotes, double or single.
void strip_quotes(text_t& text)
{
    if (text.empty() || text.front() != text.back() || (text.front() != u'"' && text.front() != u'\''))
        return;
    text.pop_back();
    if (!text.empty())
        text.erase(0, 1);
}

// An optional "-", an optional "+", then decimal digits or "0x" and hex
// digits, wrapping in 32 bits; the fallback without a digit.
uint32_t profile_number(const text_t& text, uint32_t fallback)
{
    size_t at = 0;
    const bool negative = at < text.size() && text[at] == u'-';
    at += negative;
    at += at < text.size() && text[at] == u'+';
    uint32_t base = 10;
    if (at + 1 < text.size() && text[at] == u'0' && text[at + 1] == u'x') {
        base = 16;
        at += 2;
    }
    uint32_t number = 0;
    bool digits = false;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        const uint32_t digit = c >= u'0' && c <= u'9'   ? c - u'0'
                               : c >= u'a' && c <= u'f' ? c - u'a' + 10
                               : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                        : 99;
        if (digit >= base)
            break;
        number = number * base + digit;
        digits = true;
    }
    if (!digits)
        return fallback;
    return negative ? 0u - number : number;
}

// What a list written into `size` characters reports: the characters
// before the final NUL, or those kept of the string that was cut.
uint32_t list_result(const std::vector<text_t>& list, uint32_t address, uint32_t size)
{
    if (address == 0 || size < 2)
        return 0;
    uint64_t room = size;
    uint32_t written = 0;
    for (const text_t& text : list) {
        const uint64_t needed = uint64_t(text.size()) + 1;
        if (needed + 2 > room)
            return uint32_t(room - 2);
        room -= needed;
        written += uint32_t(needed);
    }
    return written;
}

} // namespace

template <bool W>
text_t windows_process_t::profile_key_path(uint32_t lpFileName, uint32_t lpAppName)
{
    text_t file = get_ustring<W>(lpFileName, -1);
    if (file.empty())
        file = u"DEFAULT.INI";
    const size_t backslash = file.find_last_of(u'\\');
    if (backslash != text_t::npos)
        file.erase(0, backslash + 1);
    text_t path = mapping_root + u"\\" + file;
    const text_t section = get_ustring<W>(lpAppName, -1);
    if (!section.empty())
        path += u"\\" + section;
    return path;
}

template <bool W>
uint32_t windows_process_t::GetPrivateProfileStringAW(uint32_t lpAppName, uint32_t lpKeyName, uint32_t lpDefault,
                                                      uint32_t lpReturnedString, uint32_t nSize,
                                                      uint32_t lpFileName)
{
    registry_t& registry = owner->registry;
    const text_t path = profile_key_path<W>(lpFileName, lpAppName);
    if (!lpAppName || !lpKeyName) {
        std::vector<text_t> list;
        if (lpAppName) {
            list = registry.list_value_names(path);
        } else {
            // The sections: the keys below the file's key, named without it.
            // GAME.INI2\X also begins with the file key's text, and is no
            // section of GAME.INI.
            const text_t prefix = path + u"\\";
            for (const text_t& key : registry.list_subkeys(path)) {
                const std::u16string_view view(key);
                if (key.size() > prefix.size() && ustring_nocase_compare(text_t(view.substr(0, prefix.size())), prefix) == 0)
                    list.push_back(text_t(view.substr(prefix.size())));
            }
        }
        put_ustring_list<W>(lpReturnedString, nSize, list);
        return list_result(list, lpReturnedString, nSize);
    }
    const registry_t::value_t value = registry.get_value(path, get_ustring<W>(lpKeyName, -1));
    text_t text = value.exists() ? value.to_string() : get_ustring<W>(lpDefault, -1);
    strip_quotes(text);
    return std::min(put_ustring<W>(lpReturnedString, nSize, text), nSize - 1);
}

template <bool W>
uint32_t windows_process_t::GetPrivateProfileIntAW(uint32_t lpAppName, uint32_t lpKeyName, uint32_t nDefault,
                                                   uint32_t lpFileName)
{
    const registry_t::value_t value =
        owner->registry.get_value(profile_key_path<W>(lpFileName, lpAppName), get_ustring<W>(lpKeyName, -1));
    return value.exists() ? profile_number(value.to_string(), nDefault) : nDefault;
}

template <bool W>
uint32_t windows_process_t::GetProfileIntAW(uint32_t lpAppName, uint32_t lpKeyName, uint32_t nDefault)
{
    return GetPrivateProfileIntAW<W>(lpAppName, lpKeyName, nDefault, 0);
}

template <bool W>
uint32_t windows_process_t::GetProfileStringAW(uint32_t lpAppName, uint32_t lpKeyName, uint32_t lpDefault,
                                               uint32_t lpReturnedString, uint32_t nSize)
{
    return GetPrivateProfileStringAW<W>(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, 0);
}

template <bool W>
uint32_t windows_process_t::WritePrivateProfileStringAW(uint32_t lpAppName, uint32_t lpKeyName, uint32_t lpString,
                                                        uint32_t lpFileName)
{
    // A text of more characters than the registry file may hold bytes can
    // never be stored: refused as too large, without a copy.
    text_t text;
    if (!get_ustring_within<W>(lpString, registry_t::max_file_size, text))
        return set_last_error(error_no_system_resources, 0);
    text_t path = profile_key_path<W>(lpFileName, lpAppName);
    registry_t::value_t value(std::move(text));
    const uint32_t stored = async_run("WritePrivateProfileString",
                                      registry_store_job(owner->registry, *machine, std::move(path),
                                                         get_ustring<W>(lpKeyName, -1), std::move(value)));
    return stored ? 1 : set_last_error(error_no_system_resources, 0);
}

#define PROFILE_FORMS(W)                                                                                             \
    template text_t windows_process_t::profile_key_path<W>(uint32_t, uint32_t);                                      \
    template uint32_t windows_process_t::GetPrivateProfileStringAW<W>(uint32_t, uint32_t, uint32_t, uint32_t,       \
                                                                      uint32_t, uint32_t);                          \
    template uint32_t windows_process_t::GetPrivateProfileIntAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);         \
    template uint32_t windows_process_t::GetProfileIntAW<W>(uint32_t, uint32_t, uint32_t);                          \
    template uint32_t windows_process_t::GetProfileStringAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);   \
    template uint32_t windows_process_t::WritePrivateProfileStringAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);
PROFILE_FORMS(false)
PROFILE_FORMS(true)
#undef PROFILE_FORMS

} // namespace windows
