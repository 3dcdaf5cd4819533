// kernel32's answers about paths and directories. Every name a body takes
// becomes one absolute DOS path here; the guest never sees a host path.

#include "windows/core/utf16_text.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/file_handles.h"
#include "windows/core/errors.h"

#include "fs/filesystem_collection.h"
#include "lib/utf.h"

namespace windows {

namespace {

using text_t = zul::string_t<char16_t>;

const text_t system_directory = u"C:\\WINDOWS\\SYSTEM32";
const text_t windows_directory = u"C:\\WINDOWS";
// No trailing '\', as the games of the time expect of this Windows.
const text_t temp_directory = u"C:\\TEMP";

} // namespace

// A relative path is completed from current_directory at the time of the call, so a later change
// of directory does not affect the result.
dospath_t windows_process_t::full_dospath(const zul::string_t<char16_t>& text)
{
    dospath_t path(text.c_str());
    path.make_absolute(current_directory);
    return path;
}

// On false the last error is already set and `path` is untouched, so callers only return their own
// failure value.
template <bool W>
bool windows_process_t::guest_full_path(uint32_t address, dospath_t& path)
{
    text_t text;
    if (!get_ustring_within<W>(address, longest_path, text)) {
        set_last_error(error_filename_exced_range, 0);
        return false;
    }
    path = full_dospath(text);
    return true;
}

// `size` counts units including the terminator: "C:\WINDOWS" has 10, so a size of 10 sets
// error_insufficient_buffer and 11 does not. A null address or zero size is a question about the
// length and leaves the last error alone. The sum is widened to 64 bits so that adding 1 cannot
// wrap.
template <bool W>
uint32_t windows_process_t::put_result_text(uint32_t address, uint32_t size, const zul::string_t<char16_t>& text)
{
    const uint32_t result = put_ustring<W>(address, size, text);
    if (address != 0 && size != 0 && uint64_t(text.size()) + 1 > size)
        set_last_error(error_insufficient_buffer, 0);
    return result;
}

template <bool W>
uint32_t windows_process_t::GetFullPathNameAW(uint32_t lpFileName, uint32_t nBufferLength, uint32_t lpBuffer,
                                              uint32_t lpFilePart)
{
    dospath_t full;
    if (!guest_full_path<W>(lpFileName, full))
        return 0;
    const text_t path = utf16_of(full);
    const uint32_t result = put_result_text<W>(lpBuffer, nBufferLength, path);
    // The guest receives an address inside its own buffer. For "C:\GAME\A.TXT" the last backslash
    // is at 7, so the file part starts at index 8, which is 8 bytes on in the ANSI form and 16 in
    // the other.
    if (lpFilePart != 0) {
        const size_t slash = path.rfind(u'\\');
        const uint32_t index = slash == text_t::npos ? 0 : uint32_t(slash + 1);
        const uint32_t part = lpBuffer + index * (W ? 2 : 1);
        write_guest(lpFilePart, &part, 4);
    }
    return result;
}

// Some games pass the buffer first: a "buffer" below 1000h cannot be an
// address of the process, so the two swap roles.
template <bool W>
uint32_t windows_process_t::GetCurrentDirectoryAW(uint32_t nBufferLength, uint32_t lpBuffer)
{
    // With 405000h passed first and 260 second, 260 is below 1000h and the swap restores the
    // order. A null buffer with length 260 is swapped too, leaving size 0, which put_result_text
    // still treats as a length query.
    if (lpBuffer < 0x1000)
        std::swap(nBufferLength, lpBuffer);
    return put_result_text<W>(lpBuffer, nBufferLength, utf16_of(current_directory));
}

template <bool W>
uint32_t windows_process_t::GetSystemDirectoryAW(uint32_t lpBuffer, uint32_t uSize)
{
    return put_result_text<W>(lpBuffer, uSize, system_directory);
}

template <bool W>
uint32_t windows_process_t::GetWindowsDirectoryAW(uint32_t lpBuffer, uint32_t uSize)
{
    return put_result_text<W>(lpBuffer, uSize, windows_directory);
}

// The length comes first here and in GetCurrentDirectoryAW, but the buffer comes first in the
// system and Windows directory calls; each body reorders for put_result_text.
template <bool W>
uint32_t windows_process_t::GetTempPathAW(uint32_t nBufferLength, uint32_t lpBuffer)
{
    return put_result_text<W>(lpBuffer, nBufferLength, temp_directory);
}

// The first free name from uUnique on (or from the clock for 0), searched
// also when the caller chose the number; nothing is created, and a missing
// folder takes the first candidate.
template <bool W>
uint32_t windows_process_t::GetTempFileNameAW(uint32_t lpPathName, uint32_t lpPrefixString, uint32_t uUnique,
                                              uint32_t lpTempFileName)
{
    dospath_t directory;
    if (!guest_full_path<W>(lpPathName, directory))
        return 0;
    text_t prefix = get_ustring<W>(lpPrefixString, -1);
    if (prefix.size() > 3)
        prefix.resize(3);
    zul::string_t<char> prefix_bytes;
    zul::utf16_to_utf8(prefix_bytes, prefix);
    // The clock is read once, before the job starts, so the search counts up from a fixed number.
    const uint32_t first = uUnique != 0 ? uUnique : uint32_t(owner->host_ticks_since_start());
    filesystem_collection_t& drives = drives_of(*this);
    dospath_t found;
    // The inputs are copied into the job, while `found` is filled by reference and read after
    // async_run returns. The loop ends only at a name that does not exist.
    const uint32_t number = async_run("GetTempFileName", [&drives, directory, prefix_bytes, first, &found] {
        for (uint32_t n = first;; ++n) {
            zul::string_t<char> digits;
            digits.format("%x", n);
            zul::string_t<char> name = prefix_bytes;
            // Zeros pad prefix and digits to eight characters: "abc" with 1Fh becomes
            // "abc0001f.TMP". Longer combinations stay unpadded, and the test also keeps the
            // unsigned subtraction from wrapping.
            if (name.size() + digits.size() < 8)
                name.append(8 - name.size() - digits.size(), '0');
            name += digits;
            name += ".TMP";
            dospath_t candidate = directory;
            candidate.append(name.c_str());
            if (!drives.exists(candidate)) {
                found = candidate;
                return n;
            }
        }
    });
    // The call has no length parameter, so the caller's buffer is taken to hold 260 units.
    put_result_text<W>(lpTempFileName, 260, utf16_of(found));
    return number;
}

// The template bodies exist only in this source file, so both forms are instantiated here. That
// includes the two helpers: file_search.cpp calls guest_full_path and would not link without it.
#define VELMOX_BOTH_FORMS(W)                                                                                  \
    template bool windows_process_t::guest_full_path<W>(uint32_t, dospath_t&);                              \
    template uint32_t windows_process_t::put_result_text<W>(uint32_t, uint32_t, const text_t&);             \
    template uint32_t windows_process_t::GetFullPathNameAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);      \
    template uint32_t windows_process_t::GetCurrentDirectoryAW<W>(uint32_t, uint32_t);                      \
    template uint32_t windows_process_t::GetSystemDirectoryAW<W>(uint32_t, uint32_t);                       \
    template uint32_t windows_process_t::GetWindowsDirectoryAW<W>(uint32_t, uint32_t);                      \
    template uint32_t windows_process_t::GetTempPathAW<W>(uint32_t, uint32_t);                              \
    template uint32_t windows_process_t::GetTempFileNameAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);
VELMOX_BOTH_FORMS(false)
VELMOX_BOTH_FORMS(true)
#undef VELMOX_BOTH_FORMS

} // namespace windows
