// Reservations of a process's address space, host views of them, guest
// blocks and the arenas.

#include "tests/windows/core/process_fixture.h"

#include "cpu/exception.h"
#include "windows/core/guest_block.h"
#include "windows/core/local_heap16.h"

namespace windows_test {
namespace {

using windows::guest_block_t;
using windows::live_handle_t;
using windows::process_t;
using windows::windows_process_t;

// Checks how a process hands out guest memory, from whole reservations down to the blocks and
// arenas carved from them. Each test builds a process of its own, reserves or allocates through
// it, and compares the guest addresses and host pointers it gets back. The later tests rest on
// what the first ones show: a heap lies over a guest block, and an arena takes such a block over.
// Expected addresses are exact, because the first reservation that names no address lands at
// 0x100000. The last test repeats the rounding and alignment on a host with larger pages.
struct process_memory_test : process_fixture_t {};

TEST_F(process_memory_test, reservations_are_mapped_and_released)
{
    live_handle_t<process_t> process = add_process();
    windows_process_t& p = *process->process;
    EXPECT_EQ(p.va.granule_shift, 12u);
    // Address 0 lets the process choose the place. The size rounds up to whole granules of 0x1000,
    // so 0x1800 bytes take 0x2000 and end at 0x102000.
    const windows_process_t::reservation_t any = p.reserve_virtual(0x1800, 0);
    EXPECT_EQ(any.address, 0x100000u);
    EXPECT_EQ(any.end, 0x102000u);
    ASSERT_NE(any.host, nullptr);
    const windows_process_t::reservation_t fixed = p.reserve_virtual(0x1000, 0x400000);
    EXPECT_EQ(fixed.address, 0x400000u);

    uint8_t byte = 0x5A;
    // Writing through the CPU and reading through the host pointer shows that both reach the same
    // memory, up to the last byte of the granule.
    p.cpu->memory_write_block(0x400FFF, &byte, 1, false);
    EXPECT_EQ(fixed.host[0xFFF], 0x5A);

    // Only the start of a live reservation frees it: 0x401000 is its end, 0x400800 lies inside it,
    // and the second free of 0x400000 finds nothing left.
    EXPECT_EQ(p.free_virtual(0x401000), 0u);
    EXPECT_EQ(p.free_virtual(0x400800), 0u);
    EXPECT_EQ(p.free_virtual(0x400000), 1u);
    EXPECT_THROW(p.cpu->memory_read_block(&byte, 0x400000, 1, false), i386::i386_exception_t);
    EXPECT_EQ(p.free_virtual(0x400000), 0u);

    struct row_t {
        uint32_t size, address;
    } refused[] = {
        {0, 0},                  // nothing
        {0x1000, 0x400800},      // unaligned
        {0x1000, 0x80000000},    // past the address space
        {0x2000, 0x7FFFF000},    // reaching past it
        {0xFFFFF000, 0x200000},  // wrapping
        {0x1000, 0x100000},      // in use
    };
    // In the wrapping row, 0x200000 + 0xFFFFF000 gives 0x1FF000 in 32 bits, so a plain comparison
    // of that end with the limit would let it pass. The row in use meets the first reservation
    // above, which is still held.
    for (const row_t& row : refused) {
        const windows_process_t::reservation_t none = p.reserve_virtual(row.size, row.address);
        EXPECT_EQ(none.address, 0u) << row.address;
        EXPECT_EQ(none.end, 0u);
        EXPECT_EQ(none.host, nullptr);
    }
}

TEST_F(process_memory_test, a_view_lies_inside_one_reservation)
{
    live_handle_t<process_t> process = add_process();
    windows_process_t& p = *process->process;
    EXPECT_EQ(p.guest_span(0x100000, 1).host, nullptr);  // nothing reserved yet
    const windows_process_t::reservation_t r = p.reserve_virtual(0x3000, 0x200000);
    p.reserve_virtual(0x1000, 0x203000);
    // Size 0 asks for everything up to the end of the reservation: 0x201000 to 0x203000 is 0x2000
    // bytes.
    const windows_process_t::span_t rest = p.guest_span(0x201000, 0);
    EXPECT_EQ(rest.host, r.host + 0x1000);
    EXPECT_EQ(rest.length, 0x2000u);
    EXPECT_EQ(p.guest_span(0x202000, 0x1000).length, 0x1000u);
    // The first row would end one byte inside the neighbour at 0x203000, and adjacent reservations
    // do not join into one view. In the second, 0x201000 + 0xFFFFFFFF wraps to 0x200FFF. The last
    // two start outside both reservations, where even size 0 finds nothing.
    for (const auto& [address, size] : std::vector<std::pair<uint32_t, uint32_t>>{
             {0x202000, 0x1001}, {0x201000, 0xFFFFFFFF}, {0x1FF000, 0x10}, {0x205000, 0}}) {
        const windows_process_t::span_t none = p.guest_span(address, size);
        EXPECT_EQ(none.host, nullptr) << address;
        EXPECT_EQ(none.length, 0u);
    }
}

TEST_F(process_memory_test, small_blocks_come_from_the_process_heap)
{
    live_handle_t<process_t> process = add_process_with_heap();
    windows_process_t& p = *process->process;
    windows::windows_t& w = environment();
    guest_block_t small(&w, process.handle());
    // The limit lies between 4095 and 4096 bytes: below it a block comes from the process heap,
    // from it on the block does not.
    small.resize(4095, false);
    EXPECT_EQ(small.from_heap, 1);
    EXPECT_TRUE(p.process_heap->validate(small.guest_address));
    guest_block_t large(&w, process.handle());
    large.resize(4096, false);
    EXPECT_EQ(large.from_heap, 0);
    EXPECT_NE(p.guest_span(large.guest_address, 4096).host, nullptr);

    guest_block_t block(&w, process.handle());
    block.resize(100, false);
    block.host[49] = 7;
    const uint32_t first = block.guest_address;
    // With false, shrinking lowers only the size and keeps address and capacity. With true, the
    // block moves to memory of exactly 50 bytes, and byte 49, the last one kept, shows that the
    // contents went along.
    block.resize(50, false);
    EXPECT_EQ(block.guest_address, first);
    EXPECT_EQ(block.size, 50u);
    EXPECT_EQ(block.capacity, 100u);
    block.resize(50, true);
    EXPECT_NE(block.guest_address, first);
    EXPECT_EQ(block.capacity, 50u);
    EXPECT_EQ(block.host[49], 7);
    EXPECT_EQ(p.process_heap->block_size(first), 0u);  // the old block went back

    // Moving leaves the source without memory.
    guest_block_t moved = std::move(block);
    EXPECT_EQ(block.size, 0u);
    EXPECT_EQ(block.host, nullptr);
    EXPECT_EQ(moved.size, 50u);

    // Without a live owner there is nothing to take memory from.
    guest_block_t orphan(&w, 0x4BFC);
    EXPECT_THROW(orphan.resize(16, false), zul::string_exception_t);
    EXPECT_EQ(orphan.host, nullptr);
}

TEST_F(process_memory_test, a_full_process_heap_ends_the_request)
{
    live_handle_t<process_t> process = add_process();
    windows_process_t& p = *process->process;
    // The heap must not be growable, or the large request below could be met by adding memory.
    p.process_heap = add_heap(process, 0x1000, false);
    const auto [address, host] = p.process_heap_alloc(0x100);
    EXPECT_EQ(host, p.process_heap->host_pointer(address));
    EXPECT_EQ(host[0xFF], 0);
    try {
        p.process_heap_alloc(0x1000);
        ADD_FAILURE() << "no error";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Out of memory allocating 4096 in process heap");
    }
    // 0xF00 is under 4096, so this request goes to the heap too. With the 0x100 bytes already
    // taken it would need all 0x1000 bytes of the heap's first block, which the heap cannot give.
    // The failed resize leaves the block empty.
    guest_block_t block(&environment(), process.handle());
    EXPECT_THROW(block.resize(0xF00, false), zul::string_exception_t);
    EXPECT_EQ(block.size, 0u);
    p.process_heap_free(address);
    EXPECT_EQ(p.process_heap->block_size(address), 0u);
}

TEST_F(process_memory_test, an_arena_takes_its_block_as_its_one_region)
{
    live_handle_t<process_t> process = add_process();
    guest_block_t memory(&environment(), process.handle());
    memory.resize(0x10000, false);
    // Read before the move, which empties the source.
    const uint32_t address = memory.guest_address;
    windows::local_heap16_t arena(std::move(memory), 4);
    EXPECT_EQ(memory.size, 0u);
    EXPECT_EQ(memory.host, nullptr);
    ASSERT_EQ(arena.allocator.regions.size(), 1u);
    EXPECT_EQ(arena.allocator.regions[0].start, address);
    EXPECT_EQ(arena.allocator.regions[0].end, address + 0x10000);
    EXPECT_EQ(arena.selector, 0);
    // Allocation starts at the very beginning of the region. The 20 bytes take up 32, so the next
    // allocation follows at address + 32.
    EXPECT_EQ(arena.allocator.allocate(20), address);
    EXPECT_EQ(arena.allocator.allocate(1), address + 32);
}

// A host whose memory comes in 16 KiB pages.
struct sixteen_kib_space_t : i386::i386_memory_interface_t {
    explicit sixteen_kib_space_t(uint64_t size) : space(size) {}
    uint64_t page_size(uint64_t, uint64_t) override { return 0x4000; }
    uint8_t* commit(uint64_t offset, uint64_t length, bool read_only) override
    {
        return space.commit(offset, length, read_only);
    }
    bool decommit(uint64_t offset, uint64_t length) override { return space.decommit(offset, length); }
    machine_test::committed_space_t space;
};
struct sixteen_kib_machine_t : i386::i386_interface_t {
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        return new sixteen_kib_space_t(size);
    }
};

TEST_F(process_memory_test, sixteen_kib_host_pages_take_sixteen_kib_granules)
{
    sixteen_kib_machine_t host_machine;
    i386::i386_t* cpu = i386::i386_t::create(&host_machine, 0, true);
    ASSERT_NE(cpu->mem_iface, nullptr);
    {
        // Built by hand because add_process would use the fixture's own host. The inner block ends
        // the process before the CPU it refers to is destroyed.
        windows_process_t p(environment(), *cpu, false);
        EXPECT_EQ(p.va.granule_shift, 14u);
        // 0x402000 is a multiple of 0x1000 but not of 0x4000, so it is refused here. Below, 0x1000
        // bytes round up to one granule and end at 0x104000.
        EXPECT_EQ(p.reserve_virtual(0x1000, 0x402000).address, 0u);
        EXPECT_EQ(p.reserve_virtual(0x1000, 0).end, 0x104000u);
    }
    i386::i386_t::destroy(cpu);
}

} // namespace
} // namespace windows_test
