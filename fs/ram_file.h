#pragma once

// A file held in memory: the files of RAM trees and archive members.
//
// Writable bytes live in a shared store held by the owner (a tree entry, a
// member cache) and by every open file, so a file stays valid when its entry
// moves, is renamed or removed, or its tree is destroyed; two open files of
// one entry see each other's writes and growth. Fixed bytes belong to whoever
// built the tree and must outlive every file over them. A file of a RAM
// drive takes its growth from the drive's budget, and a write past it puts
// out what fits, as on a full disk.

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/growth_budget.h"
#include "lib/file.h"

namespace zul {

using ram_bytes_t = std::shared_ptr<std::vector<uint8_t>>;

class ram_file_t : public file_interface_t {
public:
    ram_file_t(ram_bytes_t bytes, bool read_only, std::shared_ptr<growth_budget_t> budget = nullptr);
    // Read-only over bytes owned elsewhere.
    ram_file_t(const uint8_t* data, uint64_t size);

    uint64_t size() override;
    uint32_t read(uint8_t* buffer, uint32_t count) override;
    uint32_t write(const uint8_t* buffer, uint32_t count) override;
    // Clamps to the size: the position never passes the end.
    uint64_t seek(uint64_t position) override;
    uint64_t tell() override;

private:
    const uint8_t* data() const { return bytes ? bytes->data() : fixed_data; }

    ram_bytes_t bytes;  // null for fixed bytes
    std::shared_ptr<growth_budget_t> budget;  // null when growth is not bounded
    const uint8_t* fixed_data = nullptr;
    uint64_t fixed_size = 0;
    uint64_t position = 0;
    bool read_only = false;
};

}  // namespace zul
