/*
 * Hands out, grows and frees runs of granules, keeping two bit sets for each region and one sorted
 * set of free pieces that have to change together. A piece has no stored length: it ends at the
 * next bit in `starts`, so setting a start bit splits a piece and clearing one joins two.
 * Allocation by size searches the sorted set, while fixed addresses and growth go through `claim`,
 * which walks the bits.
 */
#include "windows/core/range_allocator.h"

#include <algorithm>
#include <utility>

namespace windows {

namespace {

// A run of adjacent free pieces may be taken at once up to this count.
constexpr int max_claimed_pieces = 15;

} // namespace

const range_allocator_t::region_t* range_allocator_t::region_holding(uint32_t granule) const
{
    // Finds the first region that begins after the granule, so only the one before it can hold the
    // granule.
    auto above = std::upper_bound(regions.begin(), regions.end(), granule,
                                  [](uint32_t value, const region_t& region) { return value < region.first; });
    if (above == regions.begin())
        return nullptr;
    const region_t& region = *std::prev(above);
    // The subtraction cannot wrap, as this region begins at or below the granule. A region without
    // a whole granule has size 0 and holds nothing.
    return granule - region.first < region.starts.size() ? &region : nullptr;
}

range_allocator_t::region_t* range_allocator_t::region_holding(uint32_t granule)
{
    return const_cast<region_t*>(std::as_const(*this).region_holding(granule));
}

uint32_t range_allocator_t::piece_end(const region_t& region, uint32_t granule)
{
    // The search begins one past the granule, so that a piece's own start bit is not taken for its
    // end. For the last piece `next` has to give the size of the set.
    return region.first + region.starts.next(granule - region.first + 1);
}

void range_allocator_t::add_free(region_t& region, uint32_t first, uint32_t end)
{
    // The start bit and the key belong together: a free piece without its key would never be found
    // by `allocate`.
    region.starts.set(first - region.first);
    free_ranges.insert(key_of(first, end));
}

void range_allocator_t::add_region(uint32_t start, uint32_t end, uint8_t* host)
{
    // A tail shorter than a granule is never handed out, though `total_size` counts it. With 4 KiB
    // granules, 0x1000 to 0x5800 gives granules 1 to 4.
    const uint32_t first = start >> granule_shift;
    const uint32_t last = end >> granule_shift;
    const uint32_t count = last > first ? last - first : 0;
    // Inserting in address order keeps the binary searches valid. It can move the other regions,
    // so pointers to them do not outlive this call.
    auto above = std::upper_bound(regions.begin(), regions.end(), start,
                                  [](uint32_t value, const region_t& region) { return value < region.start; });
    region_t& region = *regions.insert(above, {start, end, host, first, granule_bits_t(count), granule_bits_t(count)});
    total_size += end - start;
    if (count)
        add_free(region, first, last);
}

uint32_t range_allocator_t::allocate(uint32_t size, uint32_t alignment)
{
    const uint64_t count = granules_of(size);
    // The argument is in bytes, but the default alignment is already a number of granules.
    uint64_t align = granules_of(alignment);
    if (align == 0)
        align = default_alignment;
    if (count == 0)
        return 0;
    // `count << 32` is the lowest key a piece of that length can have, and `*key + 1` moves on to
    // the next candidate. For 4 granules aligned to 4, the piece [5, 10) fails because 8 + 4
    // passes 10; [5, 13) serves, leaving [5, 8) and [12, 13) free.
    for (auto key = free_ranges.lower_bound(count << 32); key; key = free_ranges.lower_bound(*key + 1)) {
        const uint32_t first = uint32_t(*key);
        const uint64_t end = first + (*key >> 32);
        const uint64_t start = (uint64_t(first) + align - 1) / align * align;
        if (start + count > end)
            continue;
        const uint32_t block_start = uint32_t(start);
        const uint32_t block_end = uint32_t(start + count);
        region_t& region = *region_holding(first);
        // The whole piece leaves the set before its remainders enter it under keys of their own.
        free_ranges.erase(*key);
        if (block_start > first)
            add_free(region, first, block_start);
        if (block_end < end)
            add_free(region, block_end, uint32_t(end));
        region.starts.set(block_start - region.first);
        region.blocks.set(block_start - region.first);
        used_granules += uint32_t(count);
        return block_start << granule_shift;
    }
    return 0;
}

uint32_t range_allocator_t::allocate_at(uint32_t address, uint32_t size)
{
    if (!aligned(address))
        return 0;
    const uint32_t first = address >> granule_shift;
    const uint64_t count = granules_of(size);
    // The limit on the end comes first, so that the cast for `claim` cannot cut it short.
    if (count == 0 || first + count > UINT32_MAX || !claim(first, uint32_t(first + count)))
        return 0;
    region_t& region = *region_holding(first);
    // `claim` leaves a piece that is neither free nor a block; this bit makes it a block.
    region.blocks.set(first - region.first);
    used_granules += uint32_t(count);
    return address;
}

bool range_allocator_t::free(uint32_t address)
{
    const uint32_t first = address >> granule_shift;
    region_t* region = aligned(address) ? region_holding(first) : nullptr;
    // An address inside a block, or one already freed, has no block bit, so a second free changes
    // nothing.
    if (!region || !region->blocks.test(first - region->first))
        return false;
    const uint32_t end = piece_end(*region, first);
    used_granules -= end - first;
    // The start bit stays, so the block becomes a free piece of the same length and needs only its
    // key.
    region->blocks.reset(first - region->first);
    free_ranges.insert(key_of(first, end));
    return true;
}

bool range_allocator_t::resize(uint32_t address, uint32_t size)
{
    const uint32_t first = address >> granule_shift;
    region_t* region = aligned(address) ? region_holding(first) : nullptr;
    if (!region || !region->blocks.test(first - region->first))
        return false;
    const uint32_t end = piece_end(*region, first);
    const uint64_t count = granules_of(size);
    const uint64_t new_end = first + count;
    // Sizes that round to the same granules need no change, such as 20 and 24 bytes with granules
    // of 8.
    if (new_end == end)
        return true;
    if (new_end > end) {
        // Guards and copies go through the host memory of the region that
        // holds the block's start: growth stays inside it.
        if (new_end > uint64_t(region->first) + region->starts.size() || !claim(end, uint32_t(new_end)))
            return false;
        // The claimed range is a piece of its own until its start bit goes, which joins it to the
        // block.
        region->starts.reset(end - region->first);
        used_granules += uint32_t(new_end - end);
        return true;
    }
    // Shrinking to nothing is refused and leaves the block as it was.
    if (count == 0)
        return false;
    // The new start bit also ends the block: [10, 18) cut to 3 granules leaves [13, 18) free.
    add_free(*region, uint32_t(new_end), end);
    used_granules -= uint32_t(end - new_end);
    return true;
}

bool range_allocator_t::claim(uint32_t first, uint32_t end)
{
    region_t* region = region_holding(first);
    if (first >= end || !region || end - region->first > region->starts.size())
        return false;
    struct taken_t {
        uint32_t first;
        uint32_t end;
    };
    // The pieces are only collected at first, so a failure on the way has changed nothing.
    taken_t taken[max_claimed_pieces];
    int count = 0;
    // The range may begin inside a free piece, so the walk starts at that piece's beginning.
    uint32_t piece = region->first + region->starts.previous(first - region->first);
    for (;;) {
        if (count == max_claimed_pieces || region->blocks.test(piece - region->first))
            return false;
        taken[count] = {piece, piece_end(*region, piece)};
        if (taken[count++].end >= end)
            break;
        piece = taken[count - 1].end;
    }
    // Claiming [6, 12) from [4, 8), [8, 9) and [9, 16) erases three keys and the start bits at 8
    // and 9. Then [4, 6) and [12, 16) go back as free pieces, and 6 becomes a start.
    for (int k = 0; k < count; ++k) {
        free_ranges.erase(key_of(taken[k].first, taken[k].end));
        if (taken[k].first > first)
            region->starts.reset(taken[k].first - region->first);
    }
    if (taken[0].first < first)
        add_free(*region, taken[0].first, first);
    if (taken[count - 1].end > end)
        add_free(*region, end, taken[count - 1].end);
    // The range has no key and no block bit now, so the caller has to set its block bit or join it
    // to the block before it.
    region->starts.set(first - region->first);
    return true;
}

const range_allocator_t::region_t* range_allocator_t::region_of(uint32_t address) const
{
    // Compares bytes, not granules, so a tail shorter than a granule still belongs to its region.
    auto above = std::upper_bound(regions.begin(), regions.end(), address,
                                  [](uint32_t value, const region_t& region) { return value < region.start; });
    if (above == regions.begin())
        return nullptr;
    const region_t& region = *std::prev(above);
    return address < region.end ? &region : nullptr;
}

uint8_t* range_allocator_t::host_pointer(uint32_t address) const
{
    const region_t* region = region_of(address);
    return region && region->host ? region->host + (address - region->start) : nullptr;
}

uint64_t range_allocator_t::block_length(uint32_t address) const
{
    const uint32_t first = address >> granule_shift;
    const region_t* region = aligned(address) ? region_holding(first) : nullptr;
    if (!region || !region->blocks.test(first - region->first))
        return 0;
    return uint64_t(piece_end(*region, first) - first) << granule_shift;
}

range_allocator_t::span_t range_allocator_t::block_holding(uint32_t address) const
{
    const uint32_t granule = address >> granule_shift;
    const region_t* region = region_holding(granule);
    if (!region)
        return {};
    // Steps back to the start of the piece, the only granule whose block bit says what the piece
    // is.
    const uint32_t first = region->first + region->starts.previous(granule - region->first);
    if (!region->blocks.test(first - region->first))
        return {};
    return {first << granule_shift, uint64_t(piece_end(*region, first)) << granule_shift};
}

range_allocator_t::span_t range_allocator_t::next_block(uint64_t address) const
{
    // Rounds up, so a block that starts below the address is passed over: with granules of 8, 0x11
    // begins at granule 3 and skips a block at 0x10.
    const uint64_t granule = (address + (uint64_t(1) << granule_shift) - 1) >> granule_shift;
    auto region = std::partition_point(regions.begin(), regions.end(), [granule](const region_t& held) {
        return uint64_t(held.first) + held.starts.size() <= granule;
    });
    for (; region != regions.end(); ++region) {
        // Only a region that begins below the granule is searched from its middle; later ones are
        // searched from their first granule.
        const uint32_t from = granule > region->first ? uint32_t(granule - region->first) : 0;
        const uint32_t found = region->blocks.next(from);
        if (found < region->blocks.size()) {
            const uint32_t first = region->first + found;
            return {first << granule_shift, uint64_t(piece_end(*region, first)) << granule_shift};
        }
    }
    return {};
}

} // namespace windows
