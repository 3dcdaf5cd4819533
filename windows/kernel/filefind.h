#pragma once

#include "windows/core/handle_base.h"

#include "fs/filesystem_base.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace windows {

// A file search: the entries FindFirstFile listed, taken once, and the
// index of the next one FindNextFile hands out. Never waited on.
//
// The entries of all open searches, of every machine in the process, share
// `budget`: each search of a large folder keeps the whole listing, so many
// of them would otherwise let a program hold the host's memory by the
// folder's size times the searches it leaves open.
class filefind_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 8;
    static constexpr size_t budget = size_t(16) << 20;

    // What a search of these entries counts against `budget`.
    static size_t cost_of(const std::vector<filesystem_base_t::dirent_t>& listed);
    // Takes `cost` from the budget in one step, all of it or nothing.
    static bool take(size_t cost);
    static size_t held_bytes() { return held.load(); }

    // `cost` was taken for the entries; it goes back with the search.
    filefind_t(handle_table_t& owner, std::vector<filesystem_base_t::dirent_t> listed, size_t cost)
        : handle_base_t(owner, handle_type, 0), entries(std::move(listed)), taken(cost)
    {
    }
    ~filefind_t() override { held -= taken; }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    std::vector<filesystem_base_t::dirent_t> entries;
    uint32_t next = 1;

private:
    static inline std::atomic<size_t> held{0};
    const size_t taken;
};

} // namespace windows
