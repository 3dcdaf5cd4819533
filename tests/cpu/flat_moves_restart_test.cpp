// Faulting moves in the flat blocks, whose holes are the host's (see
// restart_rows.h); and what only the host's pages show: a read-only page
// refusing the exchange and a crossing store.

#include "tests/cpu/restart_rows.h"

namespace i386::testing {
namespace {

TEST(flat_moves_restart, faults_restart_the_instruction_in_the_flat_blocks)
{
    run_restart_rows(block_id_t::e);
    run_restart_rows(block_id_t::f);
}

TEST(flat_moves_restart, a_read_only_page_refuses_the_write_whole)
{
    for (block_id_t id : {block_id_t::e, block_id_t::f}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        b.cpu().regs[EDX] = 0x11223344;
        const uint32_t before = b.read32(read_only_data);
        EXPECT_EQ(b.run(b.join({{0x87}, b.memory_operand(EDX, read_only_data)})), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 14u);
        EXPECT_EQ(b.cpu().pending_error, 2u);
        EXPECT_EQ(b.cpu().cr[2], read_only_data);
        EXPECT_EQ(b.cpu().regs[EDX], 0x11223344u);
        EXPECT_EQ(b.read32(read_only_data), before);

        // A store across into the read-only page writes neither part.
        b.write32(0x11FFC, 0xEEEEEEEE);
        EXPECT_EQ(b.run(b.join({{0x89}, b.memory_operand(EDX, 0x11FFF)})), 1u);
        EXPECT_EQ(b.cpu().pending_error, 2u);
        EXPECT_EQ(b.cpu().cr[2], 0x12000u);
        EXPECT_EQ(b.read32(0x11FFC), 0xEEEEEEEEu);
    }
}

} // namespace
} // namespace i386::testing
