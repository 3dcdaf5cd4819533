#include "windows/core/range_allocator.h"

namespace windows {

namespace {

// A run of adjacent free pieces may be taken at once up to this count.
constexpr int max_claimed_pieces = 15;

} // namespace

void range_allocator_t::add_free(uint32_t first, uint32_t end)
{
    free_ranges[key_of(first, end)] = end;
    free_by_start[first] = end;
}

void range_allocator_t::remove_free(uint32_t first, uint32_t end)
{
    free_ranges.erase(key_of(first, end));
    free_by_start.erase(first);
}

void range_allocator_t::add_region(uint32_t start, uint32_t end, uint8_t* host)
{
    regions.push_back({start, end, host});
    total_size += end - start;
    const uint32_t first = start >> granule_shift;
    const uint32_t last = end >> granule_shift;
    if (last > first)
        add_free(first, last);
}

uint32_t range_allocator_t::allocate(uint32_t size, uint32_t alignment)
{
    const uint64_t count = granules_of(size);
    uint64_t align = granules_of(alignment);
    if (align == 0)
        align = default_alignment;
    if (count == 0)
        return 0;
    for (auto piece = free_ranges.lower_bound(count << 32); piece != free_ranges.end(); ++piece) {
        const uint32_t first = uint32_t(piece->first);
        const uint32_t end = piece->second;
        const uint64_t start = (uint64_t(first) + align - 1) / align * align;
        if (start + count > end)
            continue;
        const uint32_t block_start = uint32_t(start);
        const uint32_t block_end = uint32_t(start + count);
        free_ranges.erase(piece);
        free_by_start.erase(first);
        if (block_start > first)
            add_free(first, block_start);
        if (block_end < end)
            add_free(block_end, end);
        used_granules += uint32_t(count);
        blocks[block_start] = block_end;
        return block_start << granule_shift;
    }
    return 0;
}

uint32_t range_allocator_t::allocate_at(uint32_t address, uint32_t size)
{
    if (address & ((uint32_t(1) << granule_shift) - 1))
        return 0;
    const uint32_t first = address >> granule_shift;
    const uint64_t count = granules_of(size);
    if (count == 0 || first + count > granule_limit() || !claim(first, uint32_t(first + count)))
        return 0;
    used_granules += uint32_t(count);
    blocks[first] = uint32_t(first + count);
    return address;
}

bool range_allocator_t::free(uint32_t address)
{
    if (address & ((uint32_t(1) << granule_shift) - 1))
        return false;
    auto block = blocks.find(address >> granule_shift);
    if (block == blocks.end())
        return false;
    used_granules -= block->second - block->first;
    add_free(block->first, block->second);
    blocks.erase(block);
    return true;
}

bool range_allocator_t::resize(uint32_t address, uint32_t size)
{
    if (address & ((uint32_t(1) << granule_shift) - 1))
        return false;
    auto block = blocks.find(address >> granule_shift);
    if (block == blocks.end())
        return false;
    const uint32_t first = block->first;
    const uint32_t end = block->second;
    const uint64_t count = granules_of(size);
    const uint64_t new_end = first + count;
    if (new_end == end)
        return true;
    if (new_end > end) {
        // Guards and copies go through the host memory of the region that
        // holds the block's start: growth stays inside it.
        const region_t* region = region_of(address);
        if (!region || new_end > (region->end >> granule_shift) || !claim(end, uint32_t(new_end)))
            return false;
        used_granules += uint32_t(new_end - end);
    } else {
        if (count == 0)
            return false;
        add_free(uint32_t(new_end), end);
        used_granules -= uint32_t(end - new_end);
    }
    block->second = uint32_t(new_end);
    return true;
}

bool range_allocator_t::claim(uint32_t first, uint32_t end)
{
    if (first >= end)
        return false;
    auto piece = free_by_start.upper_bound(first);
    if (piece == free_by_start.begin())
        return false;
    --piece;
    if (piece->second <= first)
        return false;
    struct taken_t {
        uint32_t first;
        uint32_t end;
    };
    taken_t taken[max_claimed_pieces];
    int count = 0;
    for (;;) {
        if (count == max_claimed_pieces)
            return false;
        taken[count++] = {piece->first, piece->second};
        if (piece->second >= end)
            break;
        auto next = std::next(piece);
        if (next == free_by_start.end() || next->first != piece->second)
            return false;  // a gap
        piece = next;
    }
    for (int k = 0; k < count; ++k)
        remove_free(taken[k].first, taken[k].end);
    if (taken[0].first < first)
        add_free(taken[0].first, first);
    if (taken[count - 1].end > end)
        add_free(end, taken[count - 1].end);
    return true;
}

const range_allocator_t::region_t* range_allocator_t::region_of(uint32_t address) const
{
    for (const region_t& region : regions) {
        if (address >= region.start && address < region.end)
            return &region;
    }
    return nullptr;
}

uint8_t* range_allocator_t::host_pointer(uint32_t address) const
{
    const region_t* region = region_of(address);
    return region && region->host ? region->host + (address - region->start) : nullptr;
}

uint64_t range_allocator_t::block_length(uint32_t address) const
{
    if (address & ((uint32_t(1) << granule_shift) - 1))
        return 0;
    auto block = blocks.find(address >> granule_shift);
    return block == blocks.end() ? 0 : uint64_t(block->second - block->first) << granule_shift;
}

} // namespace windows
