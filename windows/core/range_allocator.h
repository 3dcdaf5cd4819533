#pragma once

#include "windows/core/granule_bits.h"
#include "windows/core/key_set.h"

#include <cstdint>
#include <vector>

namespace windows {

// Ranges of 32-bit guest addresses in granules of 2^shift bytes, taken from
// the regions given to it: the process's address space (4 KiB or 16 KiB
// granules, no host memory), a heap's guest blocks (8 bytes), an arena.
//
// Best fit by length, then lowest start; alignment can push the choice to a
// longer piece. Free pieces are never merged with their neighbours: growth
// and fixed addresses take runs of up to 15 adjacent pieces with `claim`.
// Sizes are computed in 64 bits, so a request that would wrap fails.
//
// The pieces, blocks and free ones, tile each region. The host keeps two
// bits for each granule (where a piece starts, and whether it is a block)
// and one key of 8 to 17 bytes for each free piece, so that a guest that
// fills its memory with the smallest heap blocks, or frees them all, costs
// the host a small part of that memory and no more.
class range_allocator_t {
public:
    struct region_t {
        uint32_t start;
        uint32_t end;  // exclusive
        // Host address of `start`; null when the range has no host memory.
        uint8_t* host;
        // The granules [first, first + starts.size()).
        uint32_t first;
        // A piece begins at the granule; it ends where the next one begins.
        granule_bits_t starts;
        // The piece beginning at the granule is an allocated block.
        granule_bits_t blocks;
    };

    // A block's bytes [start, end); an end of 0 for none.
    struct span_t {
        uint32_t start = 0;
        uint64_t end = 0;
    };

    explicit range_allocator_t(uint32_t shift, uint32_t alignment = 1)
        : granule_shift(shift), default_alignment(alignment)
    {
    }

    void add_region(uint32_t start, uint32_t end, uint8_t* host);
    // The block's address, or 0 when nothing fits (also for size 0). An
    // alignment of 0 takes the default.
    uint32_t allocate(uint32_t size, uint32_t alignment = 0);
    // Exactly [address, address + size) in whole granules, or 0 when the
    // address is unaligned or any granule of it is not free.
    uint32_t allocate_at(uint32_t address, uint32_t size);
    // True when a block started at the address and was freed.
    bool free(uint32_t address);
    // True when the block now has the new length. Growth takes the free
    // granules after it, within the region that holds its start.
    bool resize(uint32_t address, uint32_t size);
    // Takes the granules [first, end) out of the free pieces when they are
    // all free, lie in one region and in at most 15 pieces; changes nothing
    // otherwise. The range is left as one piece that is no block.
    bool claim(uint32_t first, uint32_t end);

    // The region holding the address, or null.
    const region_t* region_of(uint32_t address) const;
    // The host address of a guest byte, or null without host memory there.
    uint8_t* host_pointer(uint32_t address) const;
    // The block starting at the address: its length in bytes, 0 for none.
    uint64_t block_length(uint32_t address) const;
    // The block whose granules hold the address.
    span_t block_holding(uint32_t address) const;
    // The lowest block starting at or above the address.
    span_t next_block(uint64_t address) const;

    const uint32_t granule_shift;
    const uint32_t default_alignment;
    uint64_t total_size = 0;
    uint32_t used_granules = 0;
    // In the order of their addresses.
    std::vector<region_t> regions;
    // Free pieces: length << 32 | first granule, so that the search runs
    // from the shortest piece, lowest start first.
    key_set_t free_ranges;

private:
    static uint64_t key_of(uint32_t first, uint32_t end) { return uint64_t(end - first) << 32 | first; }
    const region_t* region_holding(uint32_t granule) const;
    region_t* region_holding(uint32_t granule);
    // The end granule of the piece that starts at or holds `granule`.
    static uint32_t piece_end(const region_t& region, uint32_t granule);
    void add_free(region_t& region, uint32_t first, uint32_t end);
    // Whole granules of `size`, in 64 bits.
    uint64_t granules_of(uint64_t size) const { return (size + (uint64_t(1) << granule_shift) - 1) >> granule_shift; }
    bool aligned(uint32_t address) const { return (address & ((uint32_t(1) << granule_shift) - 1)) == 0; }
};

} // namespace windows
