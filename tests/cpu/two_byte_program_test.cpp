// One program of bit operations and MMX, with 66h lines, run whole in the
// paged 32-bit block and in the flat one: the dumps agree.

#include <cstring>

#include "programs/two_byte_mix.h"
#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

struct dump_t {
    uint32_t regs[8];
    uint32_t eflags;
    uint64_t mm[3];
    uint8_t memory[20];
    uint8_t fpu_valid;
    bool operator==(const dump_t&) const = default;
};

dump_t run_program(block_id_t id)
{
    block_cpu_t b(id);
    std::memcpy(b.at(block_cpu_t::code_address), programs::two_byte_mix, sizeof programs::two_byte_mix);
    b.cpu().fpu_valid = 0xFF;
    b.cpu().eip = block_cpu_t::code_address;
    b.cpu().run(1000);
    dump_t dump{};
    std::memcpy(dump.regs, b.cpu().regs, sizeof dump.regs);
    dump.eflags = b.cpu().get_eflags();
    std::memcpy(dump.mm, b.cpu().fpu_st, sizeof dump.mm);
    std::memcpy(dump.memory, b.at(0x2000), sizeof dump.memory);
    dump.fpu_valid = b.cpu().fpu_valid;
    EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + sizeof programs::two_byte_mix);
    EXPECT_EQ(b.cpu().pending_vector, 0u);
    return dump;
}

TEST(two_byte_program, paged_and_flat_blocks_agree)
{
    const dump_t paged = run_program(block_id_t::a);
    const dump_t flat = run_program(block_id_t::e);
    EXPECT_TRUE(paged == flat);
    EXPECT_EQ(paged.fpu_valid, 0);
    EXPECT_NE(paged.mm[1], 0u);
    for (unsigned r = 0; r < 8; r++)
        EXPECT_EQ(paged.regs[r], flat.regs[r]) << r;
}

} // namespace
} // namespace i386::testing
