// Best-fit guest ranges in granules: choice, freeing without merging, runs
// of adjacent pieces, fixed addresses and sizes that would wrap.

#include "windows/core/range_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace windows_test {
namespace {

using windows::range_allocator_t;

// Free pieces as {first granule, end granule}, in start order.
std::vector<std::pair<uint32_t, uint32_t>> pieces(const range_allocator_t& allocator)
{
    std::vector<std::pair<uint32_t, uint32_t>> listed;
    allocator.free_ranges.for_each(
        [&listed](uint64_t key) { listed.emplace_back(uint32_t(key), uint32_t(key) + uint32_t(key >> 32)); });
    std::sort(listed.begin(), listed.end());
    return listed;
}

TEST(range_allocator, the_shortest_piece_wins_then_the_lowest_start)
{
    range_allocator_t allocator(12);
    allocator.add_region(0x100000, 0x200000, nullptr);
    // Cut the region into free pieces of 2, 3, 2 and the rest.
    const uint32_t a = allocator.allocate(0x2000);
    allocator.allocate(0x1000);
    const uint32_t c = allocator.allocate(0x3000);
    allocator.allocate(0x1000);
    const uint32_t e = allocator.allocate(0x2000);
    allocator.allocate(0x1000);
    EXPECT_EQ(a, 0x100000u);
    EXPECT_EQ(e, 0x107000u);
    for (uint32_t address : {a, c, e})
        EXPECT_TRUE(allocator.free(address));
    EXPECT_EQ(allocator.used_granules, 3u);

    EXPECT_EQ(allocator.allocate(0x1800), a);      // 2 granules: the lower of the two 2-pieces
    EXPECT_EQ(allocator.allocate(0x2000), e);      // then the other one
    EXPECT_EQ(allocator.allocate(0x1000, 0x4000), 0x104000u);  // aligned: only the 3-piece at 103000h has room
    EXPECT_EQ(pieces(allocator),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x103, 0x104}, {0x105, 0x106}, {0x10A, 0x200}}));
    EXPECT_EQ(allocator.allocate(0), 0u);
    EXPECT_EQ(allocator.allocate(0x100000), 0u);
}

TEST(range_allocator, frees_stay_apart_and_a_run_of_pieces_is_claimed_whole)
{
    range_allocator_t allocator(3);
    allocator.add_region(0x1000, 0x1000 + 8 * 40, nullptr);
    std::vector<uint32_t> blocks;
    for (int k = 0; k < 20; ++k)
        blocks.push_back(allocator.allocate(8));
    for (uint32_t address : blocks)
        allocator.free(address);
    // Twenty one-granule pieces and the tail: adjacent frees are not merged.
    EXPECT_EQ(allocator.free_ranges.size(), 21u);
    EXPECT_EQ(allocator.allocate(16), 0x1000u + 8 * 20);  // not from two neighbours

    struct row_t {
        uint32_t first, end;
        bool claimed;
    } rows[] = {
        {0x200, 0x20F, true},   // fifteen pieces
        {0x200, 0x210, false},  // a sixteenth
        {0x205, 0x20A, true},   // inside: the outer parts stay free
        {0x1FF, 0x201, false},  // starts before the region
        {0x214, 0x217, false},  // the taken block at 214h is a gap
        {0x217, 0x229, false},  // past the region's end
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.first);
        range_allocator_t copy = allocator;
        EXPECT_EQ(copy.claim(row.first, row.end), row.claimed);
        if (!row.claimed)
            EXPECT_EQ(copy.free_ranges, allocator.free_ranges);
    }
    range_allocator_t inside = allocator;
    inside.claim(0x205, 0x20A);
    const auto left = pieces(inside);
    EXPECT_EQ(std::count(left.begin(), left.end(), std::pair<uint32_t, uint32_t>(0x204, 0x205)), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), std::pair<uint32_t, uint32_t>(0x20A, 0x20B)), 1);
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const auto& piece) { return piece.first == 0x205; }), 0);
}

TEST(range_allocator, fixed_addresses_take_exactly_their_range)
{
    range_allocator_t allocator(12);
    allocator.add_region(0x100000, 0x80000000, nullptr);
    EXPECT_EQ(allocator.allocate_at(0x400000, 0x1001), 0x400000u);
    EXPECT_EQ(allocator.block_length(0x400000), 0x2000u);
    const auto before = allocator.free_ranges;
    EXPECT_EQ(allocator.allocate_at(0x3FF000, 0x2000), 0u);  // its second granule is in use
    EXPECT_EQ(allocator.allocate_at(0x500001, 0x1000), 0u);  // unaligned
    EXPECT_EQ(allocator.free_ranges, before);
    EXPECT_TRUE(allocator.free(0x400000));
    EXPECT_FALSE(allocator.free(0x400000));
}

// Without 64-bit sizes the round-ups wrapped and gave short or misplaced
// blocks.
TEST(range_allocator, sizes_that_would_wrap_fail)
{
    range_allocator_t heap(3);
    heap.add_region(0x10000, 0x20000, nullptr);
    range_allocator_t space(12);
    space.add_region(0x100000, 0x80000000, nullptr);
    for (uint32_t size : {0xFFFFFFF0u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(heap.allocate(size), 0u);
        EXPECT_EQ(space.allocate(size), 0u);
        EXPECT_EQ(space.allocate_at(0x7FFFF000, size), 0u);
        EXPECT_EQ(space.allocate_at(0x100000, size), 0u);
    }
    EXPECT_EQ(space.allocate_at(0x100000, 0), 0u);
    EXPECT_EQ(heap.used_granules, 0u);
    EXPECT_EQ(space.used_granules, 0u);

    const uint32_t block = heap.allocate(16);
    EXPECT_FALSE(heap.resize(block, 0xFFFFFFF8));
    EXPECT_EQ(heap.block_length(block), 16u);
}

TEST(range_allocator, growth_stays_in_the_region_of_the_block)
{
    range_allocator_t allocator(3);
    allocator.add_region(0x1000, 0x1010, nullptr);
    allocator.add_region(0x1010, 0x1100, nullptr);
    const uint32_t block = allocator.allocate(16);
    EXPECT_EQ(block, 0x1000u);
    EXPECT_FALSE(allocator.resize(block, 24));
    EXPECT_TRUE(allocator.resize(block, 8));
    EXPECT_TRUE(allocator.resize(block, 16));
    EXPECT_EQ(allocator.used_granules, 2u);
}

// A block's end is where the next piece starts, however far: past the
// 4,096 granules of one word of the bitmap's second level, and across
// regions given out of address order.
TEST(range_allocator, blocks_are_found_by_any_address_in_any_region)
{
    range_allocator_t allocator(3);
    allocator.add_region(0x100000, 0x140000, nullptr);
    allocator.add_region(0x10000, 0x10100, nullptr);
    const uint32_t large = allocator.allocate(0x30001);
    const uint32_t small = allocator.allocate(0x100);
    EXPECT_EQ(large, 0x100000u);
    EXPECT_EQ(small, 0x10000u);
    EXPECT_EQ(allocator.block_length(large), 0x30008u);
    EXPECT_EQ(allocator.block_length(large + 8), 0u);
    EXPECT_FALSE(allocator.free(large + 8));
    EXPECT_EQ(allocator.block_holding(large + 0x30007).start, large);
    EXPECT_EQ(allocator.block_holding(large + 0x30008).end, 0u);
    EXPECT_EQ(allocator.block_holding(0x10100).end, 0u);  // between the regions

    std::vector<std::pair<uint32_t, uint64_t>> listed;
    for (auto block = allocator.next_block(0); block.end != 0; block = allocator.next_block(block.end))
        listed.emplace_back(block.start, block.end);
    EXPECT_EQ(listed, (std::vector<std::pair<uint32_t, uint64_t>>{{0x10000, 0x10100}, {0x100000, 0x130008}}));

    EXPECT_TRUE(allocator.free(large));
    EXPECT_EQ(allocator.next_block(0x10001).end, 0u);
    EXPECT_EQ(allocator.allocate(0x30008), large);  // the freed piece fits exactly
}

} // namespace
} // namespace windows_test
