// The per-block harness itself: one row reaches the same registers and
// linear addresses in all six blocks, on a committed space and on one with
// holes.

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

TEST(block_harness, one_row_runs_in_every_block)
{
    unsigned blocks = 0;
    for_each_block([&](block_cpu_t& b) {
        b.cpu().regs[EAX] = 0xAAAAAAAA;
        // MOV eAX, imm; the run stops before the HLT behind it.
        EXPECT_EQ(b.run(b.join({{0xB8}, b.immediate(0x12345678)})), 0u);
        EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x12345678u, 0xAAAA5678u));
        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
        EXPECT_EQ(b.length, b.prefix().size() + b.by_width(5u, 3u));
        // A push lands at the same linear address everywhere.
        EXPECT_EQ(b.run({0x50}), 0u);
        EXPECT_EQ(b.read(block_cpu_t::stack_top - b.op_bits / 8, b.op_bits), b.by_width(0x12345678u, 0x5678u));
        blocks++;
    });
    EXPECT_EQ(blocks, 6u);
}

TEST(block_harness, a_space_with_holes_faults_in_the_paged_blocks)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        b.cpu().regs[ESP] = 0x13004;
        EXPECT_EQ(b.run({0x50}), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 14u);
        EXPECT_EQ(b.cpu().pending_error, 2u);
        EXPECT_EQ(b.cpu().cr[2], 0x13004u - b.op_bits / 8);
        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
        b.cpu().regs[ESP] = 0x12008;
        EXPECT_EQ(b.run({0x50}), 0u);  // read-only pages take stores
    }
}

} // namespace
} // namespace i386::testing
