#pragma once

// A heap of a test's process over a first guest block of `size` bytes, with
// one holder of it in the environment's table.

#include "windows/core/guest_block.h"
#include "windows/core/handle_table.h"
#include "windows/core/heap.h"
#include "windows/core/windows.h"

#include <cstdint>
#include <utility>

namespace windows_test {

inline windows::live_handle_t<windows::heap_t> make_heap_handle(windows::windows_t& environment,
                                                                uint32_t process_handle, uint32_t size,
                                                                bool growable = true)
{
    windows::guest_block_t first(&environment, process_handle);
    first.resize(size, true);
    return environment.handle_table->create<windows::heap_t>(nullptr, growable, std::move(first));
}

} // namespace windows_test
