#pragma once

#include "windows/core/guest_block.h"
#include "windows/core/range_allocator.h"

#include <cstdint>

namespace windows {

// A range allocator over one guest block it owns, with the 16-bit selector
// that reaches it: the process's data and code arenas, and the local heaps
// of 16-bit programs. For a 16-bit program an address inside is the far
// pointer (address - segment_base) + selector x 65536.
class local_heap16_t {
public:
    // The block's whole range, as it stands, becomes the one region.
    local_heap16_t(guest_block_t memory, uint32_t shift)
        : allocator(shift), block(std::move(memory))
    {
        allocator.add_region(block.guest_address, block.guest_address + block.size, block.host);
    }

    // A local heap in a 16-bit segment, over the offsets [start, end) taken
    // inward to multiples of 16; a range that rounds away leaves no region,
    // so every allocation fails.
    local_heap16_t(uint32_t start, uint32_t end, uint32_t shift) : allocator(shift)
    {
        const uint32_t first = (start + 15) & ~uint32_t(15);
        const uint32_t last = end & ~uint32_t(15);
        if (first < last)
            allocator.add_region(first, last, nullptr);
    }

    range_allocator_t allocator;
    uint16_t selector = 0;
    uint32_t segment_base = 0;
    guest_block_t block;
};

} // namespace windows
