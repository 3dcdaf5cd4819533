// One moves program in every block: as it stands in A and E, behind 66h
// lines in B and F, and into B and C from the other mode too (67h lines
// from D reach B, 66h lines from D reach C, 67h lines from A reach C).
// Each pair of runs in one block must leave the same registers and memory.

#include "tests/cpu/block_harness.h"

#include "programs/cross_block_a16.h"
#include "programs/cross_block_o16.h"
#include "programs/cross_block_plain.h"

namespace i386::testing {
namespace {

struct dump_t {
    std::array<uint32_t, 8> regs;
    uint32_t eip, eflags;
    std::vector<uint8_t> memory;
    bool operator==(const dump_t&) const = default;
};

template <size_t n>
dump_t run_program(block_id_t id, const uint8_t (&program)[n])
{
    block_cpu_t b(id);
    static constexpr uint32_t starts[8] = {0x11112222, 0x33334444, 0x55556666, 0x2000,
                                           block_cpu_t::stack_top, 0x2300, 0x2100, 0x2200};
    for (unsigned r = 0; r < 8; r++)
        b.cpu().regs[r] = starts[r];
    b.run(std::vector<uint8_t>(program, program + n), 100);
    EXPECT_EQ(b.cpu().pending_vector, 0u) << block_name(id);
    dump_t dump;
    std::copy(std::begin(b.cpu().regs), std::end(b.cpu().regs), dump.regs.begin());
    dump.eip = b.cpu().eip;
    dump.eflags = b.cpu().get_eflags();
    dump.memory.assign(b.at(0x2000), b.at(0x5000));
    return dump;
}

TEST(cross_block, one_program_leaves_the_same_state_wherever_it_runs_in_one_block)
{
    const dump_t a = run_program(block_id_t::a, programs::cross_block_plain);
    EXPECT_EQ(a, run_program(block_id_t::e, programs::cross_block_plain)) << "A against E";
    const dump_t b = run_program(block_id_t::a, programs::cross_block_o16);
    EXPECT_EQ(b, run_program(block_id_t::e, programs::cross_block_o16)) << "B against F";
    EXPECT_EQ(b, run_program(block_id_t::d, programs::cross_block_a16)) << "B from A against B from D";
    const dump_t c = run_program(block_id_t::a, programs::cross_block_a16);
    EXPECT_EQ(c, run_program(block_id_t::d, programs::cross_block_o16)) << "C from A against C from D";
    // The blocks differ from each other, so the program shows its widths.
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    EXPECT_NE(a.memory, std::vector<uint8_t>(a.memory.size(), 0));
}

} // namespace
} // namespace i386::testing
