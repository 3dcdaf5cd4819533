// Heaps, Global and Local blocks, Virtual regions, the pointer probes and
// the process-memory copies, each called through its kernel32 stub.

#include "tests/windows/kernel/kernel_fixture.h"

#include <gmock/gmock.h>

namespace windows_test {
namespace {

using testing::HasSubstr;

// Drives the heap, Global and Local, Virtual and process-memory stubs, then looks behind them at
// the emulated process: its heap objects, its address space and the bytes of guest memory. Blocks
// made by one call are handed to the next, so each test reads as one sequence whose later steps
// depend on the earlier ones. Failures are checked for the last error and for having left memory
// and earlier state alone. Unsupported request types end the run with a message, which fails()
// returns.
struct memory_services_test : kernel_fixture_t {
    // Checks the type before the cast, so a handle of another kind gives null just as an unknown
    // one does.
    windows::heap_t* heap(uint32_t handle) const
    {
        auto* object = environment().handle_table->lookup(handle);
        return object && object->type == windows::heap_t::handle_type ? static_cast<windows::heap_t*>(object)
                                                                      : nullptr;
    }
    windows::windows_t& environment() const { return *machine->windows; }
    // Asks for a single byte at the address. The tests index further from it inside one block or
    // region, whose host memory is in one piece; an address in another region needs its own call.
    uint8_t* guest(uint32_t address) { return process().guest_span(address, 1).host; }
    uint32_t process_heap() { return process().process_heap.handle(); }
};

TEST_F(memory_services_test, heap_create_sizes_its_first_block_from_the_maximum)
{
    struct row_t {
        uint32_t maximum;
        uint32_t first_block;
    };
    // The first block is 16 MiB when no maximum is given and at most that otherwise, and at least
    // a page: 100 becomes 0x1000. 0x1234 is taken as it is, without rounding.
    for (const row_t row : {row_t{0, 0x1000000}, {100, 0x1000}, {0x1234, 0x1234}, {0x2000000, 0x1000000}}) {
        // The initial size, 0x100000, has no part in the result: three of the four first blocks
        // differ from it in step with the maximum alone.
        const uint32_t handle = call("HeapCreate", {0, 0x100000, row.maximum});
        ASSERT_NE(heap(handle), nullptr) << row.maximum;
        EXPECT_EQ(heap(handle)->guest_blocks.front().size, row.first_block);
        // The heap grows past its maximum.
        EXPECT_NE(call("HeapAlloc", {handle, 0, 0x20000}), 0u);
        EXPECT_EQ(call("HeapDestroy", {handle}), 1u);
        // The handle went with the heap, so a second destroy returns 0.
        EXPECT_EQ(call("HeapDestroy", {handle}), 0u);
    }
}

TEST_F(memory_services_test, heap_blocks_and_their_errors)
{
    const uint32_t h = call("HeapCreate", {0, 0, 0x10000});
    // A marker that must outlast the successful calls, the failed validations and the oversized
    // requests below.
    thread->last_error = 1234;
    const uint32_t block = call("HeapAlloc", {h, 8, 13});
    ASSERT_NE(block, 0u);
    // 13 bytes are rounded up to 16, and the size reported is the rounded one.
    EXPECT_EQ(call("HeapSize", {h, 0, block}), 16u);
    EXPECT_EQ(std::vector<uint8_t>(guest(block), guest(block) + 13), std::vector<uint8_t>(13, 0));
    EXPECT_EQ(call("HeapValidate", {h, 0, block}), 1u);
    // Block 0 validates the whole heap, so the damage done next must show in both forms.
    EXPECT_EQ(call("HeapValidate", {h, 0, 0}), 1u);
    guest(block)[16] = 0;  // the tail guard
    EXPECT_EQ(call("HeapValidate", {h, 0, block}), 0u);
    EXPECT_EQ(call("HeapValidate", {h, 0, 0}), 0u);
    EXPECT_EQ(last_error(), 1234u);

    // Requests whose block would pass 4 GiB fail without a last error.
    for (uint32_t size : {0xFFFFFFF0u, 0xFFFFFFFFu})
        EXPECT_EQ(call("HeapAlloc", {h, 0, size}), 0u) << size;
    EXPECT_EQ(last_error(), 1234u);

    EXPECT_EQ(call("HeapAlloc", {0x1234, 0, 4}), 0u);
    EXPECT_EQ(last_error(), 6u);
    // An address inside a block is not a block; it has to be the one HeapAlloc returned.
    EXPECT_EQ(call("HeapFree", {h, 0, block + 4}), 0u);
    EXPECT_EQ(last_error(), 87u);
    EXPECT_EQ(call("HeapFree", {0x1234, 0, block}), 0u);
    EXPECT_EQ(last_error(), 6u);
    // A bad heap gives 0xFFFFFFFF, while a freed block in a good heap gives 0.
    EXPECT_EQ(call("HeapSize", {0x1234, 0, block}), 0xFFFFFFFFu);
    // Success returns the block's address. The overwritten tail guard does not stop the block from
    // being freed.
    EXPECT_EQ(call("HeapFree", {h, 0, block}), block);
    EXPECT_EQ(call("HeapSize", {h, 0, block}), 0u);
    EXPECT_EQ(call("HeapValidate", {0x1234, 0, 0}), 0u);
}

TEST_F(memory_services_test, heap_reallocation)
{
    const uint32_t h = call("HeapCreate", {0, 0, 0x10000});
    const uint32_t block = call("HeapAlloc", {h, 0, 8});
    std::memset(guest(block), 0x5A, 8);
    // Takes the space right after the first block, so that it cannot grow where it lies.
    const uint32_t fence = call("HeapAlloc", {h, 0, 8});
    ASSERT_NE(fence, 0u);
    // In place only: a block that cannot grow where it lies stays.
    EXPECT_EQ(call("HeapReAlloc", {h, 0x10, block, 64}), 0u);
    EXPECT_EQ(call("HeapSize", {h, 0, block}), 8u);
    // Zeroed growth keeps the old bytes.
    const uint32_t grown = call("HeapReAlloc", {h, 8, block, 64});
    ASSERT_NE(grown, 0u);
    EXPECT_EQ(std::vector<uint8_t>(guest(grown), guest(grown) + 8), std::vector<uint8_t>(8, 0x5A));
    // The 56 bytes from 8 up to 64 are the added ones, and flag 8 zeroes them.
    EXPECT_EQ(std::vector<uint8_t>(guest(grown) + 8, guest(grown) + 64), std::vector<uint8_t>(56, 0));
    // Sizes past 4 GiB leave the block; size 0 frees it.
    EXPECT_EQ(call("HeapReAlloc", {h, 0, grown, 0xFFFFFFFF}), 0u);
    // After a refused resize the old block is still live, with its size unchanged.
    EXPECT_EQ(call("HeapSize", {h, 0, grown}), 64u);
    EXPECT_EQ(call("HeapReAlloc", {h, 0, grown, 0}), 0u);
    EXPECT_EQ(call("HeapSize", {h, 0, grown}), 0u);
    EXPECT_EQ(call("HeapReAlloc", {0x1234, 0, fence, 4}), 0u);
}

TEST_F(memory_services_test, global_and_local_blocks_are_process_heap_blocks)
{
    const uint32_t block = call("GlobalAlloc", {0x42, 32});  // GMEM_MOVEABLE | GMEM_ZEROINIT
    ASSERT_NE(block, 0u);
    EXPECT_EQ(std::vector<uint8_t>(guest(block), guest(block) + 32), std::vector<uint8_t>(32, 0));
    EXPECT_EQ(process().process_heap->block_size(block), 32u);
    // A moveable block's handle is its address, so locking it and looking up its handle give the
    // same value back.
    EXPECT_EQ(call("GlobalLock", {block}), block);
    EXPECT_EQ(call("GlobalHandle", {block}), block);
    EXPECT_EQ(call("GlobalUnlock", {block}), 1u);
    // A block from GlobalAlloc may be resized and freed by either family, as both work on the
    // process heap.
    const uint32_t moved = call("LocalReAlloc", {block, 64, 2});
    ASSERT_NE(moved, 0u);
    // These calls return 0 on success and the block itself on failure, so freeing it twice gives
    // moved back with error 87.
    EXPECT_EQ(call("GlobalFree", {moved}), 0u);
    EXPECT_EQ(call("LocalFree", {moved}), moved);
    EXPECT_EQ(last_error(), 87u);
    thread->last_error = 0;
    EXPECT_EQ(call("LocalAlloc", {0, 0xFFFFFFFF}), 0u);
    EXPECT_EQ(call("GlobalAlloc", {0x40, 0xFFFFFFF0}), 0u);
    EXPECT_EQ(last_error(), 0u);
    EXPECT_EQ(call("LocalReAlloc", {call("LocalAlloc", {0, 4}), 0xFFFFFFF8, 0}), 0u);
}

TEST_F(memory_services_test, global_memory_status_is_fixed)
{
    EXPECT_EQ(call("GlobalMemoryStatus", {at(0)}), 0u);
    // In order: the structure's length, 50 percent load, then total and available bytes of
    // physical memory, page file and address space. The length is filled in by the call, not by
    // the caller.
    const std::vector<uint32_t> expected = {32, 50, 0x4000000, 0x2000000, 0x8000000, 0x4000000, 0x80000000, 0x40000000};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(get32(at(uint32_t(4 * i))), expected[i]) << i;
    EXPECT_EQ(host(at(32))[0], guard);
}

TEST_F(memory_services_test, virtual_alloc_reserves_and_checks)
{
    // Commits without a reservation and with no address: the call picks a place, and 1 byte
    // becomes a whole page.
    const uint32_t page = call("VirtualAlloc", {0, 1, 0x1000, 4});
    ASSERT_NE(page, 0u);
    EXPECT_EQ(page % 0x1000, 0u);
    EXPECT_EQ(process().va.block_length(page), 0x1000u);
    guest(page)[5] = 7;
    // A commit inside a region checks only.
    EXPECT_EQ(call("VirtualAlloc", {page + 0x10, 0x100, 0x1000, 4}), page);
    EXPECT_EQ(guest(page)[5], 7);
    // Refused with the error: reserving over a region, a commit outside one,
    // size 0; a size that rounds past 4 GiB is no 0-byte check that
    // succeeds, and no reservation either.
    const struct {
        uint32_t address, size, type, error;
    } refused[] = {
        {page, 0x1000, 0x2000, 87},      {0x7FF00000, 0x1000, 0x1000, 87}, {0, 0, 0x1000, 87},
        {page, 0xFFFFF001, 0x1000, 87}, {0, 0xFFFFFFFF, 0x3000, 8},       {0, 0x7FFFF000, 0x2000, 8},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(testing::Message() << std::hex << row.address << " " << row.size << " " << row.type);
        EXPECT_EQ(call("VirtualAlloc", {row.address, row.size, row.type, 4}), 0u);
        EXPECT_EQ(last_error(), row.error);
    }

    // A released region comes back zeroed at the same place.
    EXPECT_EQ(call("VirtualFree", {page, 0, 0x8000}), 1u);
    // The 7 written before the release must be gone.
    EXPECT_EQ(call("VirtualAlloc", {page, 0x1000, 0x3000, 4}), page);
    EXPECT_EQ(guest(page)[5], 0);

    // 0x1000 is a known type, but the added bit 0x100000 is not handled and ends the run.
    EXPECT_THAT(fails("VirtualAlloc", {0, 0x1000, 0x101000, 4}), HasSubstr("Unhandled VirtualAlloc type 101000h"));
}

TEST_F(memory_services_test, virtual_free_releases_only_its_own_regions)
{
    const uint32_t region = call("VirtualAlloc", {0, 0x3000, 0x3000, 4});
    ASSERT_NE(region, 0u);
    std::memset(guest(region), 9, 0x3000);
    // A release has to name the start of the region; a page inside it is refused.
    EXPECT_EQ(call("VirtualFree", {region + 0x1000, 0, 0x8000}), 0u);
    EXPECT_EQ(last_error(), 87u);
    // Decommitting with size 0 succeeds but clears nothing.
    EXPECT_EQ(call("VirtualFree", {region, 0, 0x4000}), 1u);
    EXPECT_EQ(guest(region)[0], 9);
    // 0x1001 bytes round up to two pages: the byte at 0x1FFF is cleared, the one at 0x2000 keeps
    // its 9.
    EXPECT_EQ(call("VirtualFree", {region, 0x1001, 0x4000}), 1u);
    EXPECT_EQ(guest(region)[0x1FFF], 0);
    EXPECT_EQ(guest(region + 0x2000)[0], 9);
    // A size past the end is cut to the region, so this clears the third page as well.
    EXPECT_EQ(call("VirtualFree", {region, 0xFFFFFFFF, 0x4000}), 1u);
    EXPECT_EQ(guest(region + 0x2FFF)[0], 0);
    // Type 0 reports success and keeps the region, as the release after it shows.
    EXPECT_EQ(call("VirtualFree", {region, 0, 0}), 1u);
    EXPECT_EQ(call("VirtualFree", {region, 0, 0x8000}), 1u);
    EXPECT_EQ(call("VirtualFree", {region, 0, 0x8000}), 0u);

    // The stack the call runs on, and a heap's block, are not VirtualAlloc's.
    for (uint32_t start : {stack.address, memory.address}) {
        EXPECT_EQ(call("VirtualFree", {start, 0, 0x8000}), 0u);
        EXPECT_EQ(last_error(), 87u);
        // The refusal has to leave the region mapped, since the test goes on using it.
        EXPECT_NE(process().va.block_length(start), 0u);
    }
    EXPECT_THAT(fails("VirtualFree", {stack.address, 0, 0x10000}), HasSubstr("Unhandled VirtualFree type 10000h"));
}

TEST_F(memory_services_test, virtual_query_and_protect)
{
    // The base is the page of the address, 0x1000 into the region, and the size runs from there to
    // the region's end. With room for 16 bytes, just the first four dwords are written, and the
    // fifth keeps the guard.
    EXPECT_EQ(call("VirtualQuery", {memory.address + 0x1234, at(0), 16}), 16u);
    EXPECT_EQ(get32(at(0)), memory.address + 0x1000);
    EXPECT_EQ(get32(at(4)), memory.address);
    EXPECT_EQ(get32(at(12)), buffer_size - 0x1000);
    EXPECT_EQ(get32(at(16)), uint32_t(0xEEEEEEEE));
    // A larger buffer still gets the 28 bytes of the structure.
    EXPECT_EQ(call("VirtualQuery", {memory.address, at(0), 100}), 28u);
    EXPECT_EQ(get32(at(16)), 0x1000u);
    EXPECT_EQ(get32(at(24)), 0x20000u);
    // An unmapped address succeeds too. It is described as one free page (0x10000) with no
    // allocation base and no type.
    EXPECT_EQ(call("VirtualQuery", {0x7FFFE123, at(0), 28}), 28u);
    EXPECT_EQ(get32(at(0)), 0x7FFFE000u);
    EXPECT_EQ(get32(at(4)), 0u);
    EXPECT_EQ(get32(at(12)), 0x1000u);
    EXPECT_EQ(get32(at(16)), 0x10000u);
    EXPECT_EQ(get32(at(24)), 0u);

    put32(at(64), 0);
    // The protection reported as the old one is 4, read and write. The pointer for it may be null,
    // as the next call shows.
    EXPECT_EQ(call("VirtualProtect", {at(1), 16, 1, at(64)}), 1u);
    EXPECT_EQ(get32(at(64)), 4u);
    EXPECT_EQ(call("VirtualProtect", {at(1), 16, 1, 0}), 1u);
    // Starting one byte in, a range of buffer_size runs past the end of the region.
    EXPECT_EQ(call("VirtualProtect", {at(1), buffer_size, 1, at(64)}), 0u);
    EXPECT_EQ(last_error(), 87u);
}

TEST_F(memory_services_test, pointer_probes_and_process_memory_copies)
{
    // Two neighbouring regions, made apart so that a range can cross from one to the other. They
    // are reserved and not committed, yet can be used at once.
    const uint32_t first = call("VirtualAlloc", {0x70000000, 0x1000, 0x2000, 4});
    const uint32_t second = call("VirtualAlloc", {0x70001000, 0x1000, 0x2000, 4});
    ASSERT_EQ(first, 0x70000000u);
    ASSERT_EQ(second, 0x70001000u);
    struct row_t {
        uint32_t address;
        uint32_t size;
        uint32_t bad;
    };
    // A probe looks at a single region: two bytes from first + 0xFFF are bad although the second
    // one is mapped next door. Size 0 still needs a mapped address.
    for (const row_t row : {row_t{first, 0x1000, 0}, {first + 0xFFF, 2, 1}, {first, 0, 0}, {0x7FFF0000, 0, 1},
                            {first, 0xFFFFFFFF, 1}, {second + 0xFFF, 1, 0}}) {
        EXPECT_EQ(call("IsBadReadPtr", {row.address, row.size}), row.bad) << std::hex << row.address;
        EXPECT_EQ(call("IsBadWritePtr", {row.address, row.size}), row.bad) << std::hex << row.address;
    }
    EXPECT_EQ(call("IsBadCodePtr", {second + 4}), 0u);
    EXPECT_EQ(call("IsBadCodePtr", {0x7FFF0000}), 1u);

    // Across two regions in one copy; out of mapped memory with a count.
    std::memset(host(at(0)), 0x33, 0x100);
    // 0x80 bytes end the first region and 0x80 start the second, so the last one lands at second +
    // 0x7F.
    EXPECT_EQ(call("WriteProcessMemory", {0xFFFFFFFF, first + 0xF80, at(0), 0x100, at(0x200)}), 1u);
    EXPECT_EQ(get32(at(0x200)), 0x100u);
    EXPECT_EQ(guest(second + 0x7F)[0], 0x33);
    // Only 0x80 bytes remain before unmapped memory. The copy fails with 12 but reports the bytes
    // that were in reach.
    EXPECT_EQ(call("ReadProcessMemory", {0xFFFFFFFF, second + 0xF80, at(0x400), 0x100, at(0x200)}), 0u);
    EXPECT_EQ(last_error(), 12u);
    EXPECT_EQ(get32(at(0x200)), 0x80u);
    EXPECT_EQ(call("ReadProcessMemory", {holder.handle(), first, at(0x400), 0, at(0x200)}), 1u);
    EXPECT_EQ(get32(at(0x200)), 0u);
    put32(at(0x200), 77);
    // A thread handle is no process: refused with 87 before the count is written, so 77 stays.
    EXPECT_EQ(call("ReadProcessMemory", {thread.handle(), first, at(0x400), 4, at(0x200)}), 0u);
    EXPECT_EQ(last_error(), 87u);
    EXPECT_EQ(get32(at(0x200)), 77u);
}

TEST_F(memory_services_test, bad_pointers_raise_the_guest_fault_before_any_write)
{
    // The structure would cross into the hole after the buffers.
    EXPECT_NE(fails("VirtualQuery", {memory.address, hole() - 8, 28}), "");
    EXPECT_EQ(host(hole() - 8)[0], guard);
    EXPECT_NE(fails("GlobalMemoryStatus", {hole() - 4}), "");
    EXPECT_EQ(host(hole() - 4)[0], guard);
}

} // namespace
} // namespace windows_test
