#pragma once

// A folder as the file system knows it, to tell whether what stands at a
// path is still the folder a process looked at a while ago: the entry at
// the path (a link itself, not what it leads to), and a digest of what
// every entry below it is. A folder removed and made again may get its
// inode back, but never the change times of its entries.

#include <cstdint>
#include <filesystem>

struct folder_state_t {
    uint64_t device = 0, inode = 0, mode = 0, contents = 0;

    bool operator==(const folder_state_t&) const = default;
    // A folder, not a link to one nor anything else; false for none.
    bool is_folder() const;
};

// The state of the entry at `path`, links not followed; all zeros when
// there is none.
folder_state_t folder_state(const std::filesystem::path& path);
