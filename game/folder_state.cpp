/*
 * Reduces the entry at a path and everything below it to four numbers by which two looks at
 * different times can be compared. One running hash takes in the entry's own status, then the
 * relative name and status of each entry below, in the order the host lists them. File contents
 * are not read: a change inside a file shows only through its size and times.
 */
#include "game/folder_state.h"

#include <sys/stat.h>

#include <string>

namespace {

// FNV-1a over `size` bytes at `data`, on from `hash`.
uint64_t digest(uint64_t hash, const void* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 0x100000001b3ull;
    return hash;
}

// Widening the fields into one array keeps the padding of struct stat out of the hash, and leaving
// out the access time lets mere reading pass unnoticed.
uint64_t digest_status(uint64_t hash, const struct stat& status)
{
    const uint64_t fields[] = {uint64_t(status.st_dev),         uint64_t(status.st_ino),
                               uint64_t(status.st_mode),        uint64_t(status.st_size),
                               uint64_t(status.st_mtim.tv_sec), uint64_t(status.st_mtim.tv_nsec),
                               uint64_t(status.st_ctim.tv_sec), uint64_t(status.st_ctim.tv_nsec)};
    return digest(hash, fields, sizeof fields);
}

} // namespace

bool folder_state_t::is_folder() const { return S_ISDIR(mode_t(mode)); }

folder_state_t folder_state(const std::filesystem::path& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return {};
    folder_state_t state{uint64_t(status.st_dev), uint64_t(status.st_ino), uint64_t(status.st_mode),
                         digest_status(0xcbf29ce484222325ull, status)};
    if (!state.is_folder())
        return state;
    // Links below are entries of their own, not followed; an entry that
    // cannot be read makes the digest differ from that of the whole folder.
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(path, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().lexically_relative(path).string();
        // The extra byte is the closing zero, which marks where the name ends and the status
        // begins.
        state.contents = digest(state.contents, name.c_str(), name.size() + 1);
        struct stat below {};
        state.contents = lstat(entry->path().c_str(), &below) == 0 ? digest_status(state.contents, below)
                                                                   : digest(state.contents, "?", 1);
    }
    if (error)
        state.contents = digest(state.contents, "!", 1);
    return state;
}
