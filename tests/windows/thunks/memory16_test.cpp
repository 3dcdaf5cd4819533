// KERNEL.EXE's memory rows through their call16 thunks, in a hand-built
// 16-bit process: the words as the guest stack holds them, DX:AX, the LDT
// tiles of global blocks, reallocation, locks, local heaps and the copy
// across tiles.

#include "tests/windows/thunks/thunk16_fixture.h"

#include "cpu/exception.h"
#include "windows/thunks/global16.h"

#include <cstring>

namespace windows_test {
namespace {

struct memory16_test : thunk16_fixture_t {
    uint16_t alloc(uint32_t size) { return uint16_t(call("GLOBALALLOC", {0, uint16_t(size >> 16), uint16_t(size)})); }
    bool present(uint16_t selector) const { return descriptor(selector) >> 47 & 1; }
    bool granular(uint16_t selector) const { return descriptor(selector) >> 55 & 1; }
};

TEST_F(memory16_test, the_thunk_reads_words_in_declaration_order_and_splits_the_result)
{
    p().cpu->regs[i386::EDX] = 0xAAAA5555;
    EXPECT_EQ(call("GLOBALHANDLE", {0x1234}), 0x12341234u);
    EXPECT_EQ(p().cpu->regs[i386::EDX], 0xAAAA1234u);
    // Size high, size low: 10001h bytes.
    const uint16_t handle = alloc(0x10001);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(dx(), 0u);
    EXPECT_EQ(call("GLOBALSIZE", {handle}), 0x10001u);
    EXPECT_EQ(dx(), 1u);
    EXPECT_EQ(call("GETFREESPACE", {0}), 0x01000000u);
    EXPECT_EQ(dx(), 0x100u);

    // A word that cannot be read faults before the write-back: DX stays.
    p().cpu->regs[i386::EDX] = 0x7777;
    p().cpu->seg[i386::SS].base = 0x7FFF0000;
    const windows::api_table_entry_t& entry = row("GLOBALHANDLE");
    EXPECT_THROW((p().*entry.handler)(entry), i386::i386_exception_t);
    EXPECT_EQ(p().cpu->regs[i386::EDX], 0x7777u);
}

TEST_F(memory16_test, a_block_gets_one_tile_per_64_kib_reaching_its_end)
{
    struct row_t {
        uint32_t size;
        uint32_t first_limit;
        bool granular;
    };
    for (const row_t& row : {row_t{100, 99, false}, row_t{0x10001, 0x10000, false}, row_t{0x100000, 0xFFFFF, false},
                             row_t{0x100001, 0x100, true}}) {
        SCOPED_TRACE(row.size);
        const uint16_t handle = alloc(row.size);
        ASSERT_NE(handle, 0);
        EXPECT_EQ(descriptor_limit(descriptor(handle)), row.first_limit);
        EXPECT_EQ(granular(handle), row.granular);
        EXPECT_EQ(descriptor_access(descriptor(handle)), 0xF3);
        const uint32_t tiles = windows::ldt_t::tiles_of(row.size);
        const uint16_t last = uint16_t(handle + 8 * (tiles - 1));
        EXPECT_EQ(descriptor_base(descriptor(last)), descriptor_base(descriptor(handle)) + (tiles - 1) * 0x10000);
        EXPECT_TRUE(present(last));
        EXPECT_EQ(call("GLOBALFREE", {handle}), 1u);
        EXPECT_EQ(descriptor(handle), 0u);
        EXPECT_EQ(descriptor(last), 0u);
        EXPECT_EQ(call("GLOBALFREE", {handle}), 0u);
    }
    // A zero-byte block keeps its selector, not present.
    const uint16_t empty = alloc(0);
    ASSERT_NE(empty, 0);
    EXPECT_NE(descriptor(empty), 0u);
    EXPECT_FALSE(present(empty));
    EXPECT_NE(alloc(16), empty);
    // Memory that cannot be had gives 0.
    EXPECT_EQ(alloc(0x40000000), 0u);
}

TEST_F(memory16_test, a_full_ldt_files_the_block_under_0)
{
    uint32_t taken = 0;
    while (alloc(16) != 0)
        ++taken;
    EXPECT_GT(taken, 4000u);
    const std::vector<uint8_t> full = descriptor_block;
    EXPECT_EQ(call("GLOBALSIZE", {0}), 16u);
    // Freeing the block without a selector zeroes no descriptor.
    EXPECT_EQ(call("GLOBALFREE", {0}), 1u);
    EXPECT_TRUE(descriptor_block == full);
    EXPECT_EQ(call("ALLOCCSTODSALIAS", {0x8007}), 0u);
}

TEST_F(memory16_test, locks_count_to_255)
{
    const uint16_t handle = alloc(64);
    for (int k = 0; k < 300; ++k)
        EXPECT_EQ(call("GLOBALLOCK", {handle}), uint32_t(handle) << 16);
    for (int k = 1; k <= 255; ++k)
        EXPECT_EQ(call("GLOBALUNLOCK", {handle}), k < 255 ? 1u : 0u) << k;
    EXPECT_EQ(call("GLOBALUNLOCK", {handle}), 0u);
    EXPECT_EQ(call("GLOBALLOCK", {0x1234}), 0u);
    // Locked and not moveable: refused, even in place.
    call("GLOBALLOCK", {handle});
    EXPECT_EQ(call("GLOBALREALLOC", {handle, 0, 32, 0}), 0u);
    EXPECT_EQ(call("GLOBALREALLOC", {handle, 0, 32, windows::global16_t::moveable}), handle);
}

TEST_F(memory16_test, a_moving_reallocation_keeps_the_handle)
{
    const uint16_t handle = alloc(60000);
    const uint32_t moved = call("GLOBALREALLOC", {handle, 1, 70000 - 0x10000, 0});
    ASSERT_NE(moved, 0u);
    ASSERT_NE(moved, handle);
    EXPECT_EQ(call("GLOBALLOCK", {handle}), moved << 16);
    EXPECT_EQ(call("GLOBALLOCK", {uint16_t(moved)}), moved << 16);
    EXPECT_EQ(call("GLOBALSIZE", {uint16_t(moved)}), 70000u);
    EXPECT_EQ(descriptor_limit(descriptor(uint16_t(moved))), 70000u - 1);
    // The handle's own selector stays taken, not present.
    EXPECT_NE(descriptor(handle), 0u);
    EXPECT_FALSE(present(handle));
    // The cursor wraps round the whole LDT: no new block gets the handle.
    for (int k = 0; k < 4200; ++k) {
        const uint16_t other = alloc(16);
        ASSERT_NE(other, handle) << k;
        ASSERT_EQ(call("GLOBALFREE", {other}), 1u);
    }
    EXPECT_EQ(call("GLOBALFREE", {handle}), 1u);
    EXPECT_EQ(descriptor(handle), 0u);
    EXPECT_EQ(descriptor(uint16_t(moved)), 0u);
}

TEST_F(memory16_test, a_shrinking_reallocation_keeps_its_tiles)
{
    const uint16_t handle = alloc(0x28000);
    p().load_segment(*p().cpu, i386::DS, handle);
    EXPECT_EQ(call("GLOBALREALLOC", {handle, 0, 100, 0}), handle);
    EXPECT_EQ(descriptor_limit(descriptor(handle)), 99u);
    EXPECT_FALSE(present(uint16_t(handle + 8)));
    EXPECT_FALSE(present(uint16_t(handle + 16)));
    // DS holds the block: its cache follows the descriptor.
    EXPECT_EQ(p().cpu->seg[i386::DS].read_hi, 99u);
    EXPECT_EQ(call("GLOBALSIZE", {handle}), 100u);
    EXPECT_EQ(call("GLOBALREALLOC", {handle, 0, 0, 0}), handle);
    EXPECT_FALSE(present(handle));
}

TEST_F(memory16_test, local_heaps_live_in_the_segment_in_ds)
{
    const uint16_t segment = alloc(0x10000);
    p().load_segment(*p().cpu, i386::DS, segment);
    EXPECT_EQ(call("LOCALALLOC", {0, 16}), 0u);
    struct row_t {
        uint16_t start;
        uint16_t end;
        uint32_t first;
    };
    // The top of the segment (EFFFh up to F000h), a start of 2 taken to 4
    // and up to 16, and a range that rounds away.
    for (const row_t& row : {row_t{0, 0x1000, 0xF000}, row_t{2, 0x400, 16}, row_t{0x20, 0x2F, 0}}) {
        SCOPED_TRACE(row.start);
        EXPECT_EQ(call("LOCALINIT", {segment, row.start, row.end}), 1u);
        EXPECT_EQ(call("LOCALALLOC", {0, 8}), row.first);
    }
    call("LOCALINIT", {segment, 0x100, 0x400});
    const uint32_t base = descriptor_base(descriptor(segment));
    p().cpu->memory_fill(base + 0x100, 0xEE, 0x40, false);
    const uint32_t plain = call("LOCALALLOC", {0, 6});
    const uint32_t zeroed = call("LOCALALLOC", {0x40, 6});
    const std::vector<uint8_t> bytes = segment_bytes(segment, 0x140);
    EXPECT_EQ(bytes[plain], 0xEE);
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(bytes[zeroed + k], k < 6 ? 0 : 0xEE) << k;
    EXPECT_EQ(call("LOCALFREE", {uint16_t(plain)}), 0u);
    EXPECT_EQ(call("LOCALFREE", {uint16_t(plain)}), plain);
}

TEST_F(memory16_test, selector_services)
{
    const uint16_t huge = alloc(0x20000);
    const uint32_t base = descriptor_base(descriptor(huge));
    std::vector<uint8_t> source(0x10000);
    for (size_t k = 0; k < source.size(); ++k)
        source[k] = uint8_t(k * 7 + 1);
    p().cpu->memory_write_block(base + 0xFFF0, source.data(), uint32_t(source.size()), false);
    // From huge:FFF0h across into the next tile, linearly.
    const uint16_t target = alloc(0x10000);
    EXPECT_EQ(call("HMEMCPY", {target, 0, huge, 0xFFF0, 1, 0}), uint32_t(target) << 16);
    EXPECT_TRUE(segment_bytes(target, 0x10000) == source);

    const uint16_t alias = uint16_t(call("ALLOCCSTODSALIAS", {huge}));
    ASSERT_NE(alias, 0);
    EXPECT_NE(alias, huge);
    EXPECT_EQ(descriptor_base(descriptor(alias)), base);
    EXPECT_EQ(descriptor_limit(descriptor(alias)), 0x1FFFFu);

    p().load_segment(*p().cpu, i386::DS, huge);
    EXPECT_EQ(call("LOCKSEGMENT", {0xFFFF}), huge);
    EXPECT_EQ(call("LOCKSEGMENT", {0x1234}), 0x1234u);
    EXPECT_EQ(call("UNLOCKSEGMENT", {0x1234}), 1u);
}

TEST_F(memory16_test, far_pointers_through_either_table)
{
    // GDT entry 2 and LDT entry 2: the LDT lies 64 bytes into the block.
    const auto place = [&](uint32_t offset, uint32_t base) {
        const uint32_t low = base << 16 | 0xFFFF;
        const uint32_t high = (base & 0xFF000000) | (base >> 16 & 0xFF) | 0xF300;
        std::memcpy(descriptor_block.data() + offset, &low, 4);
        std::memcpy(descriptor_block.data() + offset + 4, &high, 4);
    };
    place(0x10, 0x00123400);
    place(windows::ldt_t::table_offset + 0x10, 0x00567800);
    EXPECT_EQ(p().far_to_linear(0, 0x1234), 0x1234u);
    EXPECT_EQ(p().far_to_linear(0x0010, 5), 0x00123405u);
    EXPECT_EQ(p().far_to_linear(0x0017, 5), 0x00567805u);
    // A free slot has base 0.
    EXPECT_EQ(p().far_to_linear(0x001F, 5), 5u);
}

} // namespace
} // namespace windows_test
