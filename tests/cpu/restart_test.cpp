// Instructions of several accesses that fault part-way restart whole:
// PUSHA, POPA and INS change no register, repeated stores keep the
// elements done. Pages: 10000h-11FFFh read-write, 12000h read-only,
// 13000h missing.

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

// 16-bit addresses reach the pages through an ES base of 10000h.
uint32_t destination_offset(block_cpu_t& b, uint32_t linear)
{
    if (b.addr_bits == 32)
        return linear;
    b.cpu().seg[ES].base = 0x10000;
    return linear - 0x10000;
}

void map_missing_page(block_cpu_t& b)
{
    b.page_tables().map(0x13000, 0x13000);
    b.cpu().flush_tlb();
}

TEST(restart, pusha_across_a_missing_page_keeps_esp)
{
    for_each_block(
        [](block_cpu_t& b) {
            if (b.flat)
                return;
            const uint32_t size = b.op_bits / 8, top = 0x14000 + 2 * size;
            b.cpu().regs[ESP] = top;
            b.cpu().regs[EAX] = 0xA1A2A3A4;
            b.cpu().regs[EDI] = 0xD1D2D3D4;
            EXPECT_EQ(b.run({0x60}), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 14u);
            EXPECT_EQ(b.cpu().regs[ESP], top);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
            map_missing_page(b);
            EXPECT_EQ(b.run({0x60}), 0u);
            EXPECT_EQ(b.cpu().regs[ESP], top - 8 * size);
            EXPECT_EQ(b.read(top - size, b.op_bits), 0xA1A2A3A4 & b.op_mask());
            EXPECT_EQ(b.read(top - 5 * size, b.op_bits), top & b.op_mask());
            EXPECT_EQ(b.read(top - 8 * size, b.op_bits), 0xD1D2D3D4 & b.op_mask());
        },
        space_t::with_holes);
}

TEST(restart, popa_across_a_missing_page_changes_no_register)
{
    for_each_block(
        [](block_cpu_t& b) {
            const uint32_t size = b.op_bits / 8, esp = 0x13000 - 4 * size;
            b.cpu().regs[ESP] = esp;
            for (unsigned r = 0; r < 8; r++)
                if (r != ESP)
                    b.cpu().regs[r] = 0x1000 * r;
            EXPECT_EQ(b.run({0x61}), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 14u);
            EXPECT_EQ(b.cpu().regs[ESP], esp);
            for (unsigned r = 0; r < 8; r++)
                if (r != ESP)
                    EXPECT_EQ(b.cpu().regs[r], 0x1000 * r) << r;
        },
        space_t::with_holes);
}

// A–D store element by element; the flat batch keeps ECX and EDI on the
// elements done.
TEST(restart, repeated_stores_keep_the_elements_done)
{
    for_each_block(
        [](block_cpu_t& b) {
            const uint32_t size = b.op_bits / 8;
            const uint32_t hole = b.flat ? 0x12000 : 0x13000;  // the flat read-only page faults too
            const uint32_t done = b.flat ? 2 : 3, count = b.flat ? 8 : 10;
            b.cpu().regs[EDI] = destination_offset(b, hole - done * size);
            b.cpu().regs[ECX] = count;
            b.cpu().regs[EAX] = 0x77777777;
            EXPECT_EQ(b.run({0xF3, 0xAB}, 50), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 14u);
            EXPECT_EQ(b.cpu().regs[ECX], count - done);
            EXPECT_EQ(b.cpu().regs[EDI], destination_offset(b, hole));
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
            EXPECT_EQ(b.read(hole - size, b.op_bits), 0x77777777 & b.op_mask());
        },
        space_t::with_holes);
}

// The port is read before the store that faults, and again on the restart.
TEST(restart, ins_reads_the_port_again)
{
    for_each_block(
        [](block_cpu_t& b) {
            if (b.flat)
                return;
            probe_device_t probe;
            b.cpu().map_io(0x300, 4, probe.bind(b.cpu()));
            b.cpu().regs[EDX] = 0x300;
            const uint32_t edi = destination_offset(b, 0x13000);
            b.cpu().regs[EDI] = edi;
            EXPECT_EQ(b.run({0x6C}), 1u);
            EXPECT_EQ(b.cpu().regs[EDI], edi);
            map_missing_page(b);
            EXPECT_EQ(b.run({0x6C}), 0u);
            EXPECT_EQ(b.cpu().regs[EDI], edi + 1);
            EXPECT_EQ(probe.count(8), 2u);
        },
        space_t::with_holes);
}

} // namespace
} // namespace i386::testing
