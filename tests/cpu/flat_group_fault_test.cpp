// The groups on the flat blocks' holes: a shift by 0 makes no access, a
// rotate by 0 makes its read and write; a read-modify-write reads first,
// and a fault leaves operand and flags for the restart.

#include "tests/cpu/restart_rows.h"

namespace i386::testing {
namespace {

TEST(flat_group_fault, counts_of_zero_and_faulting_writes)
{
    for (block_id_t id : {block_id_t::e, block_id_t::f}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        b.cpu().regs[ECX] = 0x20;
        b.cpu().flags_arith = 0x97;
        b.cpu().flags_of = 1;
        EXPECT_EQ(b.run(b.join({{0xD3}, b.memory_operand(4, missing_data)})), 0u);
        EXPECT_EQ(b.run(b.join({{0xC1}, b.memory_operand(7, missing_data), {0x40}})), 0u);
        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
        EXPECT_EQ(b.run(b.join({{0xD3}, b.memory_operand(0, missing_data)})), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 14u);
        EXPECT_EQ(b.cpu().pending_error, 0u);
        EXPECT_EQ(b.cpu().cr[2], missing_data);

        // A read-only page: the read goes through, the write faults.
        const uint32_t before = b.read32(read_only_data);
        for (uint8_t reg : {2, 3, 4}) {
            EXPECT_EQ(b.run(b.join({{0xD1}, b.memory_operand(reg, read_only_data)})), 1u);
            EXPECT_EQ(b.cpu().pending_error, 2u);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
            EXPECT_EQ(b.read32(read_only_data), before);
            EXPECT_EQ(b.cpu().flags_arith, 0x97);
            EXPECT_EQ(b.cpu().flags_of, 1);
        }
        EXPECT_EQ(b.run(b.join({{0xF7}, b.memory_operand(3, read_only_data)})), 1u);
        EXPECT_EQ(b.cpu().pending_error, 2u);
        EXPECT_EQ(b.cpu().flags_arith, 0x97);
    }
}

} // namespace
} // namespace i386::testing
