#pragma once

// The interface behind every emulated drive: host folders, RAM trees,
// archives, disc images, remapped views and the drive collection itself.
//
// A mounted file system sees local paths: relative to its own root, '\'
// separated, no drive and no leading '\'; the empty path is the root.
// Names compare without regard to case through the DOS folding table.
// Failures are results (false, null, nothing listed); only damaged images
// and archives throw.

#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include "lib/dospath.h"
#include "lib/file.h"
#include "lib/string.h"

class filesystem_base_t {
public:
    // One entry of a folder listing.
    struct dirent_t {
        uint32_t size = 0;       // bytes, cut to 32 bits
        uint32_t time = 0;       // seconds since 1970-01-01 UTC, cut to 32 bits
        uint8_t attributes = 0;  // DOS bits: 01h read-only ... 10h directory, 20h archive
        uint16_t fsid = 0;       // the file system that listed it, not its collection
        dospath_t name;          // last path component only
    };

    // DOS attribute bits used across the file systems.
    static constexpr uint8_t ATTRIB_READ_ONLY = 0x01;
    static constexpr uint8_t ATTRIB_VOLUME = 0x08;
    static constexpr uint8_t ATTRIB_DIRECTORY = 0x10;
    static constexpr uint8_t ATTRIB_ARCHIVE = 0x20;

    filesystem_base_t();
    filesystem_base_t(const filesystem_base_t&) = delete;
    filesystem_base_t& operator=(const filesystem_base_t&) = delete;
    virtual ~filesystem_base_t() = default;

    uint16_t id() const { return fsid; }

    virtual zul::string_t<char> name() = 0;
    virtual bool exists(const dospath_t& path) = 0;
    // Mode 0 reads, 1 reads and writes, 2 creates for writing.
    virtual std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) = 0;
    // For one look at a file's first bytes (identification): a file system
    // that decodes decodes only what is read and keeps nothing for later.
    virtual std::unique_ptr<zul::file_interface_t> open_once(const dospath_t& path) { return open(path, 0); }
    virtual bool remove(const dospath_t& path) = 0;
    // The new path comes first.
    virtual bool rename(const dospath_t& new_path, const dospath_t& existing_path) = 0;
    // The same, but false, moving nothing, when something is at the new path:
    // a file kept there stays. A file system that only this process sees
    // looks first, under its collection's lock; a host folder has the host
    // refuse, so that a file another process put there meanwhile stays too.
    virtual bool rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path);
    // Appends the matches of the pattern's name part in its folder; never
    // clears the vector and makes up no "." or ".." entries.
    virtual void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) = 0;
    virtual bool is_directory(const dospath_t& path) = 0;
    virtual bool make_directory(const dospath_t& path) = 0;
    // The same, with the reason when no folder was made. A file system that
    // tells no more refuses as one that makes no folders:
    // read_only_file_system.
    virtual bool make_directory(const dospath_t& path, std::error_code& failure);
    virtual bool remove_directory(const dospath_t& path) = 0;

private:
    uint16_t fsid;
};
