#pragma once

// What the loader's tests and its fuzzer share: a process to load into,
// and the state a failed load must leave as it found.

#include "cpu/i386.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace windows_test {

// A 32-bit emulated process on the given CPU, registered in the handle
// table and the environment's process list, with its emulated DLLs and the
// given current directory.
inline windows::live_handle_t<windows::process_t> add_loader_process(windows::windows_t& w, i386::i386_t& cpu,
                                                                      const char* directory)
{
    auto emulated = std::make_unique<windows::windows_process_t>(w, cpu, false);
    auto object = std::make_unique<windows::process_t>(*w.handle_table, w.take_process_id(), 0, w.running_process,
                                                       std::move(emulated));
    windows::process_t* made = object.get();
    windows::live_handle_t<windows::process_t> process(w.handle_table->allocate(std::move(object)), made);
    w.processes.push_back(process);
    process->process->current_directory = directory;
    process->process->create_api_stubs();
    return process;
}

// The free granules of the address space, adjacent pieces joined (the
// allocator keeps a freed block as a piece of its own).
inline std::vector<std::pair<uint32_t, uint32_t>> joined_free_space(const windows::range_allocator_t& va)
{
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    va.free_ranges.for_each(
        [&pieces](uint64_t key) { pieces.emplace_back(uint32_t(key), uint32_t(key) + uint32_t(key >> 32)); });
    std::sort(pieces.begin(), pieces.end());
    std::vector<std::pair<uint32_t, uint32_t>> joined;
    for (const auto& piece : pieces) {
        if (!joined.empty() && joined.back().second == piece.first)
            joined.back().second = piece.second;
        else
            joined.push_back(piece);
    }
    return joined;
}

} // namespace windows_test
