// The x87 operands on the paged memory path: parts in table order through
// one record, page-crossing offsets, faults part-way; and the host's MXCSR
// around a run.

#include <gtest/gtest.h>

#include "cpu/x87_formats.h"
#include "cpu/x87_rounding.h"
#include "tests/cpu/x87_fault_rows.h"

namespace i386::testing {
namespace {

using access_t = probe_device_t::access_t;

TEST(x87_memory, faults_restart_the_instruction_in_the_paged_blocks)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d})
        run_x87_fault_rows(id);
}

// Linear 14000h is a device page at physical A0000h, addressed physically.
TEST(x87_memory, a_device_page_gets_every_part_through_its_record)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        i386_t& cpu = b.cpu();
        probe_device_t probe;
        cpu.map_mmio(0xA0000, 0x1000, probe.bind(cpu), 1);
        b.page_tables().map(0x14000, 0xA0000);
        cpu.flush_tlb();
        ASSERT_TRUE(cpu.page_walk(0x14000));
        for (unsigned i = 0; i < 4; i++)
            probe.memory[0xFFC + i] = uint8_t(0x11 * (i + 1));

        load_stack(cpu, {});
        ASSERT_EQ(b.run(block_cpu_t::join({{0xDD}, b.memory_operand(0, 0x14FFC)})), 0u);
        EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"read", 32, 0xA0FFC, 0x44332211}, {"read", 32, 0xA1000, 0}}));

        probe.accesses.clear();
        load_stack(cpu, {bits(1.0)});
        ASSERT_EQ(b.run(block_cpu_t::join({{0xDB}, b.memory_operand(7, 0x14FF6)})), 0u);
        EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"write", 32, 0xA0FF6, 0},
                                                         {"write", 32, 0xA0FFA, 0x80000000},
                                                         {"write", 16, 0xA0FFE, 0x3FFF}}));
        EXPECT_EQ(cpu.fpu_top, 0);

        probe.accesses.clear();
        ASSERT_EQ(b.run(block_cpu_t::join({{0xDD}, b.memory_operand(7, 0x14100)})), 0u);
        EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"write", 16, 0xA0100, 0}}));

        // FNSAVE: ST(7)'s significand at FFCh stays with the device, past
        // the page end; its exponent word at 15004h is a piece of its own,
        // on the RAM page after.
        probe.accesses.clear();
        load_stack(cpu, {bits(1.0), bits(2.0), bits(3.0), bits(4.0), bits(5.0), bits(6.0), bits(7.0), bits(-1.0)});
        const uint32_t image = b.op_bits == 32 ? 0x14F9A : 0x14FA8;
        ASSERT_EQ(b.run(block_cpu_t::join({{0xDD}, b.memory_operand(6, image)})), 0u);
        ASSERT_EQ(probe.accesses.size(), 30u);
        EXPECT_EQ(std::vector<access_t>(probe.accesses.end() - 2, probe.accesses.end()),
                  (std::vector<access_t>{{"write", 32, 0xA0FFC, 0}, {"write", 32, 0xA1000, 0x80000000}}));
        EXPECT_EQ(load_host<16>(b.at(0x15004)), 0xBFFFu);
    }
}

// Operands up to the page end are read in place; one byte further they
// cross through record 0 to the next page, with the same value.
TEST(x87_memory, operands_across_a_page_end)
{
    struct row_t {
        uint8_t opcode;
        unsigned reg;
        unsigned bytes;
    } rows[] = {{0xD9, 0, 4}, {0xDD, 0, 8}, {0xDB, 5, 10}};
    const uint8_t image[10] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0xB0, 0xC0, 0x05, 0x40};
    for (block_id_t id : {block_id_t::a, block_id_t::c, block_id_t::d}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        for (const row_t& row : rows)
            for (uint32_t linear : {0x11000u - row.bytes, 0x11000u - row.bytes + 1, 0x11000u - 1}) {
                SCOPED_TRACE(::testing::Message() << std::hex << linear);
                std::memcpy(b.at(linear), image, row.bytes);
                load_stack(b.cpu(), {});
                ASSERT_EQ(b.run(block_cpu_t::join({{row.opcode}, b.memory_operand(row.reg, linear)})), 0u);
                uint64_t low;
                uint16_t high;
                std::memcpy(&low, image, 8);
                std::memcpy(&high, image + 8, 2);
                const double expected = row.bytes == 4   ? double(std::bit_cast<float>(uint32_t(low)))
                                        : row.bytes == 8 ? std::bit_cast<double>(low)
                                                         : f80_to_double_nearest(low, high);
                EXPECT_EQ(bits(b.cpu().fpu_st[7]), bits(expected));

                // The store back writes the same bytes.
                std::memset(b.at(linear), 0, row.bytes);
                const uint8_t store_reg = row.opcode == 0xDB ? 7 : 3;
                ASSERT_EQ(b.run(block_cpu_t::join({{row.opcode}, b.memory_operand(store_reg, linear)})), 0u);
                if (row.bytes != 10)
                    EXPECT_EQ(std::memcmp(b.at(linear), image, row.bytes), 0);
            }
    }
}

// The host's MXCSR is the same after every exit; inside the run a device
// sees the guest's rounding control.
TEST(x87_memory, the_host_float_control_survives_every_exit)
{
    block_cpu_t b(block_id_t::a, space_t::with_holes);
    i386_t& cpu = b.cpu();
    probe_device_t probe;
    uint32_t seen = 0;
    probe.thrower = [&] { seen = host_float_control(); };
    cpu.map_mmio(0xA0000, 0x1000, probe.bind(cpu), 1);
    b.page_tables().map(0x14000, 0xA0000);
    cpu.flush_tlb();
    ASSERT_TRUE(cpu.page_walk(0x14000));
    const uint32_t host = host_float_control();

    cpu.fpu_cw = 0x0F7F;  // toward zero
    load_stack(cpu, {bits(1.0)});
    ASSERT_EQ(b.run(block_cpu_t::join({{0xD9}, b.memory_operand(2, 0x14000)})), 0u);  // budget exit
    EXPECT_EQ(host_float_control(), host);
#if defined(__x86_64__)
    EXPECT_EQ(seen & 0x6000, 0x6000u);
#endif
    b.write(0x2000, {0x7F, 0x07});
    ASSERT_EQ(b.run(block_cpu_t::join({{0xD9}, b.memory_operand(5, 0x2000), {0xDD}, b.memory_operand(0, 0x13000)}), 2),
              1u);  // FLDCW, then a page fault
    EXPECT_EQ(host_float_control(), host);
    EXPECT_EQ(cpu.fpu_cw, 0x077F);
    cpu.pending_vector = 0;
    ASSERT_EQ(b.run({0xDB, 0xE0}), 1u);  // #UD
    EXPECT_EQ(host_float_control(), host);
}

} // namespace
} // namespace i386::testing
