// HLT in every block, bare and behind prefixes: the machine sees EIP on
// the F4h byte, so its halt moves EIP past the whole instruction, and a
// fault in the halt leaves EIP on the first prefix.

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

const std::vector<uint8_t> halts[] = {
    {0xF4},
    {0xF0, 0xF4},        // LOCK HLT
    {0xF0, 0xF3, 0xF4},  // LOCK REP HLT
};

TEST(system, hlt_behind_prefixes_ends_after_the_instruction)
{
    for_each_block([](block_cpu_t& b) {
        for (const std::vector<uint8_t>& halt : halts) {
            SCOPED_TRACE(halt.size());
            b.machine().calls.clear();
            EXPECT_EQ(b.run(halt), 0u);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
            EXPECT_EQ(b.machine().calls, std::vector<std::string>{"hlt"});
        }
    });
}

TEST(system, a_fault_in_the_halt_leaves_eip_on_the_first_prefix)
{
    for_each_block([](block_cpu_t& b) {
        b.machine().on_hlt = [&b] { b.machine().fatal_error("halted"); };
        for (const std::vector<uint8_t>& halt : halts) {
            SCOPED_TRACE(halt.size());
            EXPECT_EQ(b.run(halt), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 2u);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
        }
    });
}

} // namespace
} // namespace i386::testing
