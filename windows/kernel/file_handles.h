#pragma once

// What the file bodies share: the machine's drives, the file object behind
// a handle, and the attribute values handed to the guest.

#include "windows/core/file.h"
#include "windows/core/handle_base.h"

#include "fs/filesystem_base.h"

#include <cstdint>
#include <mutex>
#include <vector>

class filesystem_collection_t;

namespace windows {

class windows_process_t;

filesystem_collection_t& drives_of(const windows_process_t& process);

// The file object of a handle value, or nothing for one that names no file.
live_handle_t<file_t> find_file(const windows_process_t& process, uint32_t handle_value);

// The file object of a handle with its stream to itself: while a host job
// of another thread holds the stream, the calling thread yields and looks
// the handle up again, so a handle closed meanwhile gives nothing. The
// emulation thread never blocks on a host file.
struct locked_file_t {
    live_handle_t<file_t> file;
    std::unique_lock<std::mutex> hold;
    explicit operator bool() const { return bool(file); }
};
locked_file_t lock_file(windows_process_t& process, uint32_t handle_value);

zul::string_t<char16_t> utf16_of(const dospath_t& path);
// At most `limit` Windows-1252 bytes of the path, as CreateFileA reads them
// back: '?' for a character without a byte.
zul::string_t<char> ansi_bytes(const dospath_t& path, size_t limit);

// Whether two absolute paths name one file, by where the first layer that
// has each keeps it: host paths that the host joins (a link, another
// spelling, a second mount of the folder), or one path of one other file
// system, also when seen through a remap. A file of an archive or an image
// is never a host file.
bool same_file(filesystem_collection_t& drives, const dospath_t& a, const dospath_t& b);

// The names of the files open in any process whose handles keep a
// DeleteFile or MoveFile of them out, gathered on the emulation thread for
// a host job; and, in the job, whether one of them is the file at `path`.
std::vector<dospath_t> names_denying_delete(const handle_table_t& handles);
bool held_against_delete(filesystem_collection_t& drives, const std::vector<dospath_t>& names, const dospath_t& path);

// 10h for a directory, 40h for a volume label, 80h for anything else: no
// read-only, hidden, system or archive bit reaches the guest.
constexpr uint32_t guest_attributes(uint8_t dos_attributes)
{
    return dos_attributes & filesystem_base_t::ATTRIB_DIRECTORY ? 0x10
           : dos_attributes & filesystem_base_t::ATTRIB_VOLUME  ? 0x40
                                                                 : 0x80;
}

} // namespace windows
