#pragma once

#include <cstdint>
#include <map>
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
class range_allocator_t {
public:
    struct region_t {
        uint32_t start;
        uint32_t end;  // exclusive
        // Host address of `start`; null when the range has no host memory.
        uint8_t* host;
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
    // all free and lie in at most 15 pieces; changes nothing otherwise.
    bool claim(uint32_t first, uint32_t end);

    // The region holding the address, or null.
    const region_t* region_of(uint32_t address) const;
    // The host address of a guest byte, or null without host memory there.
    uint8_t* host_pointer(uint32_t address) const;
    // The block starting at the address: its length in bytes, 0 for none.
    uint64_t block_length(uint32_t address) const;

    const uint32_t granule_shift;
    const uint32_t default_alignment;
    uint64_t total_size = 0;
    uint32_t used_granules = 0;
    std::vector<region_t> regions;
    // Allocated blocks: first granule -> end granule.
    std::map<uint32_t, uint32_t> blocks;
    // Free pieces: length << 32 | first granule -> end granule, so that
    // iteration runs from the shortest piece, lowest start first.
    std::map<uint64_t, uint32_t> free_ranges;
    // The same pieces by first granule, for `claim`, which then visits only
    // the pieces of its range.
    std::map<uint32_t, uint32_t> free_by_start;

private:
    static uint64_t key_of(uint32_t first, uint32_t end) { return uint64_t(end - first) << 32 | first; }
    void add_free(uint32_t first, uint32_t end);
    void remove_free(uint32_t first, uint32_t end);
    // Whole granules of `size`, in 64 bits.
    uint64_t granules_of(uint64_t size) const { return (size + (uint64_t(1) << granule_shift) - 1) >> granule_shift; }
    uint64_t granule_limit() const { return (uint64_t(1) << 32) >> granule_shift; }
};

} // namespace windows
