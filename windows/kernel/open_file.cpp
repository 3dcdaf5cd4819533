// OpenFile, the Win16 way to open, create, test, delete or parse a name:
// its flags mapped onto CreateFile and DeleteFile, a bare name searched in
// a fixed list of folders, and the guest's OFSTRUCT filled.

#include "windows/core/cp1252.h"
#include "windows/core/file.h"
#include "windows/core/handle_table.h"
#include "windows/core/module.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/file_handles.h"

#include <array>
#include <cstring>

namespace windows {

namespace {

enum : uint32_t {
    of_write = 1,
    of_readwrite = 2,
    of_parse = 0x100,
    of_delete = 0x200,
    of_create = 0x1000,
    of_exist = 0x4000,
    of_reopen = 0x8000,
};

constexpr uint32_t generic_read = 0x80000000;
constexpr uint32_t generic_write = 0x40000000;
enum : uint32_t { create_always = 2, open_existing = 3, open_always = 4 };

constexpr size_t ofstruct_size = 136;
constexpr size_t path_bytes = 127;
// What a candidate of the search can hold: MAX_PATH with its terminator.
constexpr size_t candidate_units = 259;

bool is_full_path(const dospath_t& path)
{
    return path.length() >= 3 && path.text()[1] == ':' && path.text()[2] == '\\';
}

// A candidate as the ANSI body would read it back: Windows-1252 and at most
// MAX_PATH long.
dospath_t ansi_candidate(const dospath_t& path)
{
    const zul::string_t<char> bytes = ansi_bytes(path, candidate_units);
    zul::string_t<char16_t> text;
    for (char byte : bytes)
        text += cp1252_to_unicode(uint8_t(byte));
    return dospath_t(text.c_str());
}

} // namespace

uint32_t windows_process_t::open_file_at(const dospath_t& path, uint32_t lpReOpenBuff, uint32_t uStyle)
{
    uint32_t result = 0;
    if (uStyle & of_parse) {
        result = 0;
    } else if (uStyle & of_delete) {
        result = delete_file(full_dospath(utf16_of(path))) ? 0 : 0xFFFFFFFF;
    } else {
        const uint32_t mode = uStyle & 3;
        const uint32_t access = uStyle & of_exist      ? generic_read
                                : mode == of_write     ? generic_write
                                : mode == of_readwrite ? generic_read | generic_write
                                                       : generic_read;
        const uint32_t disposition = uStyle & of_create          ? create_always
                                     : access & generic_write    ? open_always
                                                                 : open_existing;
        result = create_file(full_dospath(utf16_of(path)), access, disposition, 0, 0);
        if (result == 0xFFFFFFFF)
            return result;
        if (uStyle & of_exist) {
            CloseHandle(result);
            result = 0;
        }
    }
    std::array<uint8_t, ofstruct_size> record{};
    record[0] = uint8_t(ofstruct_size);
    record[1] = path.text()[0] == 'C';
    const zul::string_t<char> bytes = ansi_bytes(path, path_bytes);
    std::memcpy(&record[8], bytes.data(), bytes.size());
    write_guest(lpReOpenBuff, record.data(), uint32_t(record.size()));
    return result;
}

// A bare name is tried in the executable's folder, against the current
// directory, then in the system and Windows folders; the first attempt that
// does not fail answers.
uint32_t windows_process_t::OpenFile(uint32_t lpFileName, uint32_t lpReOpenBuff, uint32_t uStyle)
{
    const uint32_t name_at = uStyle & of_reopen ? lpReOpenBuff + 8 : lpFileName;
    const dospath_t name(get_ustring<false>(name_at, -1).c_str());
    if (is_full_path(name))
        return open_file_at(name, lpReOpenBuff, uStyle);
    std::vector<dospath_t> candidates;
    if (const module_t* main = find_module(0, main_module))
        candidates.push_back(main->path.directory().append(name));
    dospath_t here = name;
    here.make_absolute(current_directory);
    candidates.push_back(here);
    candidates.push_back(dospath_t("C:\\WINDOWS\\SYSTEM32").append(name));
    candidates.push_back(dospath_t("C:\\WINDOWS").append(name));
    uint32_t result = 0xFFFFFFFF;
    for (const dospath_t& candidate : candidates) {
        result = open_file_at(ansi_candidate(candidate), lpReOpenBuff, uStyle);
        if (result != 0xFFFFFFFF)
            break;
    }
    return result;
}

} // namespace windows
