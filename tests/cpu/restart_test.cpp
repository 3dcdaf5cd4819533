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

// A repeated string instruction that straddles two code pages restarts
// through a translated fetch, whatever frames hold the pages: the paged
// blocks map the second page, 2000h, onto the frame at 30000h. Each row
// splits the instruction at another byte.
TEST(restart, repeated_string_across_code_pages_in_distant_frames)
{
    for_each_block(
        [](block_cpu_t& b) {
            constexpr uint32_t second_page = 0x2000, frame = 0x30000;
            if (!b.flat) {
                b.page_tables().map(second_page, frame);
                b.cpu().flush_tlb();
            }
            const std::vector<uint8_t> code = b.join({b.prefix(), {0xF3, 0xAA, 0xF4}});  // REP STOSB, HLT
            for (uint32_t split = 1; split < code.size() - 1; split++) {
                SCOPED_TRACE(split);
                const uint32_t address = second_page - split;
                for (uint32_t i = 0; i < code.size(); i++) {
                    const uint32_t offset = i - split;
                    uint8_t* byte = i < split ? b.at(address + i) : b.flat ? b.at(second_page + offset)
                                                                             : b.cpu().ram + frame + offset;
                    *byte = code[i];
                }
                b.cpu().regs[EDI] = 0x3000;
                b.cpu().regs[ECX] = 4;
                b.cpu().regs[EAX] = 0x5A;
                b.cpu().eip = address;
                EXPECT_EQ(b.cpu().run(20), 0u);
                EXPECT_EQ(b.cpu().regs[ECX], 0u);
                EXPECT_EQ(b.cpu().regs[EDI], 0x3004u);
                EXPECT_EQ(b.read32(0x3000), 0x5A5A5A5Au);
                EXPECT_EQ(b.cpu().eip, address + code.size());
                b.write32(0x3000, 0);
            }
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
