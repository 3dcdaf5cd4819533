// kernel32's file operations: CreateFile, CopyFile, CreateDirectory,
// DeleteFile and the queries on names and handles. What touches the drives
// runs as a host job; a job works only on what it captured and the drive
// collection and reports back, and the body sets the calling thread's last
// error after it.

#include "windows/core/handle_table.h"
#include "windows/core/standard_handle.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/file_handles.h"
#include "windows/core/errors.h"

#include "fs/filesystem_collection.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace windows {

namespace {

constexpr uint32_t generic_read = 0x80000000;
constexpr uint32_t generic_write = 0x40000000;
constexpr uint32_t file_share_delete = 4;
constexpr uint32_t file_flag_delete_on_close = 0x04000000;

enum : uint32_t { create_new = 1, create_always = 2, open_existing = 3, open_always = 4, truncate_existing = 5 };

constexpr uint32_t copy_chunk = 0x100000;

// The "CreateFile" job: 0 with the stream in `stream`, or the error code;
// `existed` tells whether the path was there before.
uint32_t create_or_open(filesystem_collection_t& drives, const dospath_t& path, uint32_t disposition,
                        uint32_t access, std::unique_ptr<zul::file_interface_t>& stream, bool& existed)
{
    const bool read = access & generic_read;
    const bool write = access & generic_write;
    existed = drives.exists(path);
    bool create = false;
    switch (disposition) {
    case create_new:
        if (existed)
            return error_file_exists;
        create = true;
        break;
    case create_always: create = true; break;
    case open_existing:
        if (!existed)
            return error_file_not_found;
        break;
    case open_always: create = !existed; break;
    case truncate_existing:
        if (!existed)
            return error_file_not_found;
        create = true;
        break;
    default: break;
    }
    if (create && read) {
        // The emptying open, then one with the access asked for.
        if (!drives.open(path, 2))
            return error_open_failed;
        stream = drives.open(path, write ? 1 : 0);
    } else if (create) {
        stream = drives.open(path, 2);
    } else {
        // Neither access bit: an existing file is only read, never emptied.
        stream = drives.open(path, write ? 1 : read || existed ? 0 : 2);
    }
    return stream ? 0 : error_file_not_found;
}

// The last error of a folder the drive collection did not make, by its
// reason.
uint32_t refusal_error(const std::error_code& failure)
{
    if (failure == std::errc::filename_too_long)
        return error_filename_exced_range;
    if (failure == std::errc::no_such_file_or_directory || failure == std::errc::not_a_directory)
        return error_path_not_found;
    if (failure == std::errc::file_exists)
        return error_already_exists;
    if (failure == std::errc::no_space_on_device)
        return error_disk_full;
    if (failure == std::errc::invalid_argument)
        return error_invalid_name;
    return error_access_denied;
}

// What a name that is not there answers: ERROR_FILE_NOT_FOUND when the
// folder it would be in is there, else ERROR_PATH_NOT_FOUND.
uint32_t missing_name_error(filesystem_collection_t& drives, const dospath_t& path)
{
    zul::string_t<char> text = path.text();
    if (text.length() > 3 && text.back() == '\\')
        text.pop_back();
    return drives.is_directory(dospath_t(text.c_str()).directory()) ? error_file_not_found : error_path_not_found;
}

// The "CopyFile" job: 0 or the error code. A failed copy leaves no
// destination behind.
uint32_t copy_file(filesystem_collection_t& drives, const dospath_t& from, const dospath_t& to, bool fail_if_exists)
{
    if (fail_if_exists && drives.exists(to))
        return error_file_exists;
    // Copying a file onto itself would empty it before the first read.
    if (drives.exists(to) && same_file(drives, from, to))
        return error_sharing_violation;
    std::unique_ptr<zul::file_interface_t> source = drives.open(from, 0);
    if (!source)
        return error_file_not_found;
    std::unique_ptr<zul::file_interface_t> target = drives.open(to, 2);
    if (!target)
        return error_open_failed;
    std::vector<uint8_t> buffer(copy_chunk);
    uint32_t error = 0;
    for (uint64_t remaining = source->size(); remaining != 0 && error == 0;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(remaining, copy_chunk));
        if (source->read(buffer.data(), n) != n)
            error = error_read_fault;
        else if (target->write(buffer.data(), n) != n)
            error = error_disk_full;
        remaining -= n;
    }
    source.reset();
    target.reset();
    if (error)
        drives.remove(to);
    return error;
}

} // namespace

uint32_t windows_process_t::create_file(const dospath_t& path, uint32_t desired_access, uint32_t creation_disposition,
                                        uint32_t share_mode, uint32_t flags)
{
    filesystem_collection_t& drives = drives_of(*this);
    // The handle comes first: a create refused for a full table must not
    // have emptied or made the file already.
    handle_table_t::reserved_slot_t slot(*handles);
    if (!slot)
        return set_last_error(error_too_many_open_files, 0xFFFFFFFF);
    const bool deleted_at_close = flags & file_flag_delete_on_close;
    std::unique_ptr<zul::file_interface_t> stream;
    std::optional<filesystem_collection_t::identity_t> identity;
    bool existed = false;
    const uint32_t error = async_run("CreateFile", [&drives, path, creation_disposition, desired_access, &stream,
                                                    &existed, deleted_at_close, &identity] {
        const uint32_t failure = create_or_open(drives, path, creation_disposition, desired_access, stream, existed);
        if (failure == 0 && deleted_at_close)
            identity = drives.identity_of(path);
        return failure;
    });
    if (error)
        return set_last_error(error, 0xFFFFFFFF);
    auto file = std::make_unique<file_t>(*handles, std::move(stream));
    // A file opened to be deleted on its close may be deleted while open
    // too: programs that make a temporary file so may delete it themselves
    // first.
    if (!(share_mode & file_share_delete) && !deleted_at_close)
        file->denies_delete = path;
    if (identity)
        file->deleted_at_close = file_t::deleted_at_close_t{&drives, path, *identity};
    const uint32_t handle = slot.fill(std::move(file));
    if (creation_disposition == create_always || creation_disposition == open_always)
        set_last_error(existed ? error_already_exists : 0, 0);
    return handle;
}

template <bool W>
uint32_t windows_process_t::CreateFileAW(uint32_t lpFileName, uint32_t dwDesiredAccess, uint32_t dwShareMode,
                                         uint32_t, uint32_t dwCreationDisposition, uint32_t dwFlagsAndAttributes,
                                         uint32_t)
{
    dospath_t path;
    if (!guest_full_path<W>(lpFileName, path))
        return 0xFFFFFFFF;
    return create_file(path, dwDesiredAccess, dwCreationDisposition, dwShareMode, dwFlagsAndAttributes);
}

template <bool W>
uint32_t windows_process_t::CopyFileAW(uint32_t lpExistingFileName, uint32_t lpNewFileName, uint32_t bFailIfExists)
{
    dospath_t from, to;
    if (!guest_full_path<W>(lpExistingFileName, from) || !guest_full_path<W>(lpNewFileName, to))
        return 0;
    filesystem_collection_t& drives = drives_of(*this);
    const uint32_t error = async_run("CopyFile", [&drives, from, to, fail = bFailIfExists != 0] {
        return copy_file(drives, from, to, fail);
    });
    return error ? set_last_error(error, 0) : 1;
}

template <bool W>
uint32_t windows_process_t::CreateDirectoryAW(uint32_t lpPathName, uint32_t)
{
    dospath_t path;
    if (!guest_full_path<W>(lpPathName, path))
        return 0;
    filesystem_collection_t& drives = drives_of(*this);
    const uint32_t error = async_run("CreateDirectory", [&drives, path]() -> uint32_t {
        if (drives.is_directory(path))
            return error_already_exists;
        std::error_code failure;
        return drives.make_directory(path, failure) ? 0 : refusal_error(failure);
    });
    return error ? set_last_error(error, 0) : 1;
}

// A name that is there and stays is a folder, a file of a read-only drive or
// one the host keeps. A file a handle holds without sharing delete stays, as
// on Windows NT, whose version this Windows reports.
uint32_t windows_process_t::delete_file(const dospath_t& path)
{
    filesystem_collection_t& drives = drives_of(*this);
    std::vector<dospath_t> held = names_denying_delete(*handles);
    const uint32_t error = async_run("DeleteFile", [&drives, path, held = std::move(held)]() -> uint32_t {
        if (held_against_delete(drives, held, path))
            return error_sharing_violation;
        if (drives.remove(path))
            return 0;
        return drives.exists(path) ? error_access_denied : missing_name_error(drives, path);
    });
    return error ? set_last_error(error, 0) : 1;
}

template <bool W>
uint32_t windows_process_t::DeleteFileAW(uint32_t lpFileName)
{
    dospath_t path;
    return guest_full_path<W>(lpFileName, path) ? delete_file(path) : 0;
}

// The name is listed as a search pattern, so wildcards match and the first
// match answers; a name ending in '\' (whose empty last component matches
// nothing) is asked as a folder instead.
template <bool W>
uint32_t windows_process_t::GetFileAttributesAW(uint32_t lpFileName)
{
    dospath_t path;
    if (!guest_full_path<W>(lpFileName, path))
        return 0xFFFFFFFF;
    filesystem_collection_t& drives = drives_of(*this);
    uint32_t error = 0;
    const uint32_t attributes = async_run("GetFileAttributes", [&drives, path, &error]() -> uint32_t {
        if (path.ends_with("\\") && drives.is_directory(path))
            return 0x10;
        std::vector<filesystem_base_t::dirent_t> entries;
        if (!path.ends_with("\\"))
            drives.list(path, entries, false);
        if (!entries.empty())
            return guest_attributes(entries.front().attributes);
        error = missing_name_error(drives, path);
        return 0xFFFFFFFF;
    });
    return error ? set_last_error(error, attributes) : attributes;
}

uint32_t windows_process_t::GetFileSize(uint32_t hFile, uint32_t lpFileSizeHigh)
{
    uint64_t size = 0;
    {
        locked_file_t locked = lock_file(*this, hFile);
        if (!locked)
            return set_last_error(error_invalid_handle, 0);
        size = locked.file->stream ? locked.file->stream->size() : 0;
    }
    if (lpFileSizeHigh != 0) {
        const uint32_t high = uint32_t(size >> 32);
        write_guest(lpFileSizeHigh, &high, 4);
    }
    return uint32_t(size);
}

uint32_t windows_process_t::GetFileType(uint32_t hFile)
{
    const live_handle_t<file_t> file = find_file(*this, hFile);
    if (!file)
        return set_last_error(error_invalid_handle, 0);
    return dynamic_cast<const standard_handle_t*>(file->stream.get()) ? 2 : 1;
}

#define VELMOX_BOTH_FORMS(W)                                                                                      \
    template uint32_t windows_process_t::CreateFileAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,       \
                                                         uint32_t, uint32_t);                                    \
    template uint32_t windows_process_t::CopyFileAW<W>(uint32_t, uint32_t, uint32_t);                            \
    template uint32_t windows_process_t::CreateDirectoryAW<W>(uint32_t, uint32_t);                               \
    template uint32_t windows_process_t::DeleteFileAW<W>(uint32_t);                                              \
    template uint32_t windows_process_t::GetFileAttributesAW<W>(uint32_t);
VELMOX_BOTH_FORMS(false)
VELMOX_BOTH_FORMS(true)
#undef VELMOX_BOTH_FORMS

} // namespace windows
