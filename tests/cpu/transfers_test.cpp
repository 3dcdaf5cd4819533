// Far transfers through their handlers: a fault inside the routine leaves
// the instruction to restart, every register as it was.

#include <gtest/gtest.h>

#include "tests/cpu/protected_mode.h"

namespace i386::testing {
namespace {

TEST(transfers, gate_call_with_a_missing_stack_page_changes_no_register)
{
    constexpr unsigned gate = 0x58;
    protected_mode_t p;
    p.enable_paging_without(0x8F000);
    p.prepare_inner_call(gate, 0x90000);
    const uint8_t call[] = {0x9A, 0x00, 0x00, 0x00, 0x00, gate | 3, 0x00, 0xF4};
    std::copy(std::begin(call), std::end(call), p.cpu.ram + p.cpu.seg[CS].base + p.cpu.eip);
    cpu_state_t before = p.state();
    EXPECT_EQ(p.cpu.run(1), 1u);
    EXPECT_EQ(p.take_fault(), std::make_pair(14u, 2u));
    EXPECT_EQ(p.cpu.cr[2], 0x8FFFCu);
    before.cr2 = p.cpu.cr[2];
    EXPECT_EQ(p.state(), before);
}

} // namespace
} // namespace i386::testing
