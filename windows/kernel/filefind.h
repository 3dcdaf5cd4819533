#pragma once

#include "windows/core/handle_base.h"

#include "fs/filesystem_base.h"

#include <cstdint>
#include <vector>

namespace windows {

// A file search: the entries FindFirstFile listed, taken once, and the
// index of the next one FindNextFile hands out. Never waited on.
class filefind_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 8;

    filefind_t(handle_table_t& owner, std::vector<filesystem_base_t::dirent_t> listed)
        : handle_base_t(owner, handle_type, 0), entries(std::move(listed))
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    std::vector<filesystem_base_t::dirent_t> entries;
    uint32_t next = 1;
};

} // namespace windows
