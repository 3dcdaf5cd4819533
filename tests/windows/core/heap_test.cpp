// The Win32 heap: block layout and guards, growth, reallocation, and the
// process's heap calls.

#include "tests/windows/core/process_fixture.h"

#include "windows/gdi/brush.h"

#include <cstring>

namespace windows_test {
namespace {

using windows::heap_t;
using windows::live_handle_t;
using windows::process_t;
using windows::windows_process_t;

struct heap_test : process_fixture_t {
    // The bytes of the block around a user address, from its header guard.
    std::vector<uint8_t> block_bytes(heap_t& heap, uint32_t address, uint32_t length)
    {
        const uint8_t* host = heap.host_pointer(address - 8);
        return {host, host + length};
    }
};

TEST_F(heap_test, blocks_carry_their_guards_around_the_usable_bytes)
{
    live_handle_t<process_t> process = add_process();
    heap_t& heap = *add_heap(process, 0x1000).object();
    const uint32_t empty = heap.alloc(0);
    const uint32_t one = heap.alloc(1);
    EXPECT_EQ(heap.allocator.block_length(empty - 8), 16u);
    EXPECT_EQ(heap.allocator.block_length(one - 8), 24u);
    EXPECT_EQ(heap.block_size(empty), 0u);
    EXPECT_EQ(heap.block_size(one), 8u);
    EXPECT_EQ(one % 8, 0u);
    const std::vector<uint8_t> guards = {0xDF, 0xDF, 0xDF, 0xDF, 0xFD, 0xFD, 0xFD, 0xFD,
                                         0xCF, 0xCF, 0xCF, 0xCF, 0xFC, 0xFC, 0xFC, 0xFC};
    EXPECT_EQ(block_bytes(heap, empty, 16), guards);
    std::vector<uint8_t> around_one = block_bytes(heap, one, 24);
    around_one.erase(around_one.begin() + 8, around_one.begin() + 16);
    EXPECT_EQ(around_one, guards);
    EXPECT_EQ(heap.describe(0xC04), "C04h[Heap]");

    // One byte past the usable size breaks the trailer guard.
    EXPECT_TRUE(heap.validate(one) && heap.validate_all());
    heap.host_pointer(one)[8] = 0;
    EXPECT_FALSE(heap.validate(one));
    EXPECT_FALSE(heap.validate_all());
    heap.guard_block(one);
    EXPECT_TRUE(heap.validate_all());

    // Addresses that are no block's user address.
    for (uint32_t address : {one + 1, one + 8, 0u, 0x12345678u}) {
        EXPECT_EQ(heap.block_size(address), 0u);
        EXPECT_FALSE(heap.validate(address));
        EXPECT_FALSE(heap.free(address));
    }
}

TEST_F(heap_test, a_full_heap_grows_by_at_least_its_first_block)
{
    live_handle_t<process_t> process = add_process();
    heap_t& heap = *add_heap(process, 0x2000).object();
    EXPECT_NE(heap.alloc(0x1800), 0u);
    const uint32_t big = heap.alloc(0x1000);
    ASSERT_NE(big, 0u);
    ASSERT_EQ(heap.guest_blocks.size(), 2u);
    EXPECT_GE(heap.guest_blocks[1].size, heap.guest_blocks[0].size);
    EXPECT_TRUE(heap.validate_all());

    heap_t& fixed = *add_heap(process, 0x1000, false).object();
    EXPECT_EQ(fixed.alloc(0x1000), 0u);
    EXPECT_EQ(fixed.guest_blocks.size(), 1u);
}

// A growth block can follow the first block directly in the address space,
// but each has host memory of its own: a block that grew across the seam
// had its trailer guard written outside its region's memory.
TEST_F(heap_test, growth_in_place_stops_at_the_end_of_the_blocks_region)
{
    live_handle_t<process_t> process = add_process();
    heap_t& heap = *add_heap(process, 0x1000).object();
    const uint32_t first = heap.alloc(0xFE0 - 16);
    const uint32_t spill = heap.alloc(0x100);
    ASSERT_EQ(heap.guest_blocks.size(), 2u);
    ASSERT_EQ(heap.guest_blocks[1].guest_address, heap.guest_blocks[0].guest_address + 0x1000);
    heap.free(spill);
    EXPECT_EQ(heap.realloc(first, 0x1000, false), 0u);
    const uint32_t moved = heap.realloc(first, 0x1000, true);
    EXPECT_GE(moved, heap.guest_blocks[1].guest_address);
    EXPECT_TRUE(heap.validate_all());
}

TEST_F(heap_test, reallocation_in_place_moved_and_refused)
{
    live_handle_t<process_t> process = add_process();
    heap_t& heap = *add_heap(process, 0x1000).object();
    const uint32_t block = heap.alloc(40);
    const uint32_t neighbour = heap.alloc(8);
    EXPECT_EQ(heap.realloc(block, 16, false), block);  // shrinking keeps the address
    EXPECT_EQ(heap.block_size(block), 16u);
    EXPECT_TRUE(heap.validate(block));
    EXPECT_EQ(heap.realloc(block, 40, false), block);  // the tail it gave back is still free
    EXPECT_EQ(heap.realloc(block, 48, false), 0u);     // the neighbour is in the way
    EXPECT_EQ(heap.block_size(block), 40u);
    std::memcpy(heap.host_pointer(block), "0123456789", 10);
    const uint32_t moved = heap.realloc(block, 48, true);
    ASSERT_NE(moved, block);
    EXPECT_EQ(std::memcmp(heap.host_pointer(moved), "0123456789", 10), 0);
    EXPECT_EQ(heap.block_size(block), 0u);
    EXPECT_TRUE(heap.validate(neighbour));

    // A 0-byte block is live and can grow (it was refused as if freed).
    const uint32_t empty = heap.alloc(0);
    EXPECT_NE(heap.realloc(empty, 24, true), 0u);
    EXPECT_EQ(heap.realloc(moved, 0, true), 0u);
    EXPECT_EQ(heap.block_size(moved), 0u);
    EXPECT_NE(heap.realloc(0, 8, true), 0u);
    EXPECT_TRUE(heap.validate_all());
}

TEST_F(heap_test, zeroed_growth_keeps_the_old_bytes_in_place_and_moved)
{
    live_handle_t<process_t> process = add_process_with_heap();
    windows_process_t& p = *process->process;
    const uint32_t heap = p.process_heap.handle();
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "moved" : "in place");
        const uint32_t block = p.heap_alloc(heap, 0, 10);
        std::memset(p.process_heap->host_pointer(block), 0xAA, 10);
        const uint32_t after = blocked ? p.heap_alloc(heap, 0, 8) : 0;
        // What a block used before held must not show through.
        const uint32_t grown = p.heap_realloc(heap, windows_process_t::heap_zero_memory, block, 40);
        ASSERT_NE(grown, 0u);
        EXPECT_EQ(grown != block, blocked);
        const uint8_t* bytes = p.process_heap->host_pointer(grown);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10), std::vector<uint8_t>(10, 0xAA));
        EXPECT_EQ(std::vector<uint8_t>(bytes + 10, bytes + 40), std::vector<uint8_t>(30, 0));
        p.heap_free(heap, 0, grown);
        if (after)
            p.heap_free(heap, 0, after);
    }
    // In place only, with the next granules taken.
    const live_handle_t<heap_t> fresh = add_heap(process, 0x1000);
    const uint32_t block = p.heap_alloc(fresh.handle(), 0, 8);
    p.heap_alloc(fresh.handle(), 0, 8);
    EXPECT_EQ(p.heap_realloc(fresh.handle(), windows_process_t::heap_realloc_in_place_only, block, 64), 0u);
    EXPECT_EQ(fresh->block_size(block), 8u);
}

TEST_F(heap_test, bad_requests_give_0_and_leave_the_heap_whole)
{
    live_handle_t<process_t> process = add_process_with_heap();
    windows_process_t& p = *process->process;
    const uint32_t heap = p.process_heap.handle();
    const uint32_t block = p.heap_alloc(heap, 0, 32);
    // Sizes near 4 GiB wrapped into short blocks before.
    for (uint32_t size : {0xFFFFFFF0u, 0xFFFFFFF8u, 0xFFFFFFFFu})
        EXPECT_EQ(p.heap_alloc(heap, 0, size), 0u) << size;
    EXPECT_EQ(p.heap_realloc(heap, 0, block, 0xFFFFFFF0), 0u);
    EXPECT_EQ(p.process_heap->block_size(block), 32u);
    EXPECT_TRUE(p.process_heap->validate_all());

    const uint32_t not_a_heap = p.handles->allocate(std::make_unique<windows::brush_t>(*p.handles, 0, 0));
    const uint32_t freed = add_heap(process, 0x1000).handle();
    p.handles->close(freed);
    EXPECT_EQ(p.heap_alloc(not_a_heap, 0, 8), 0u);
    EXPECT_EQ(p.heap_alloc(freed, 0, 8), 0u);
    EXPECT_EQ(p.heap_alloc(0x4BFC, 0, 8), 0u);
    EXPECT_EQ(p.heap_realloc(not_a_heap, 0, 0, 8), 0u);
    EXPECT_EQ(p.heap_free(heap, 0, block + 8), 0u);
    EXPECT_EQ(p.heap_free(heap, 0, block), block);
    EXPECT_EQ(p.heap_free(heap, 0, block), 0u);
}

} // namespace
} // namespace windows_test
