// The code patches' hooks as the guest meets them: the fixed-value native
// through the hook instruction, operands past the table, and a native's page
// fault arriving at the hook like the replaced routine's own.

#include "tests/windows/dispatch/dispatch_fixture.h"

#include "cpu/guarded_access.h"

#include <cstdio>

namespace windows_test {
namespace {

struct code_patch_hook_test : dispatch_fixture_t {
    // The hook of the row at the start of a code page.
    uint32_t hook(uint8_t row)
    {
        const windows_process_t::reservation_t code = process().reserve_virtual(0x1000, 0);
        const uint8_t bytes[] = {0x0F, 0x0B, row, 0xF0};
        std::memcpy(code.host, bytes, sizeof bytes);
        return code.address;
    }
};

// With the hook the cycle count grows by 2, as MOV and RET would make it.
TEST_F(code_patch_hook_test, the_fixed_value_routine_answers_500)
{
    const uint32_t at = hook(2);
    const uint32_t esp = place_frame(0x401005, {});
    i386::i386_t& c = cpu();
    c.regs[i386::ECX] = 0x5EED;
    const uint64_t cycles = c.instruction_count;
    EXPECT_EQ(run_stub(at), "");
    EXPECT_EQ(c.regs[i386::EAX], 500u);
    EXPECT_EQ(c.regs[i386::ECX], 0x5EEDu);
    EXPECT_EQ(c.regs[i386::ESP], esp + 4);
    EXPECT_EQ(c.eip, 0x401005u);
    EXPECT_EQ(c.instruction_count, cycles + 2);
}

TEST_F(code_patch_hook_test, operands_past_the_table_end_the_game)
{
    for (uint16_t operand : {0xF003, 0xF0FF}) {
        SCOPED_TRACE(operand);
        char expected[40];
        std::snprintf(expected, sizeof expected, "Unexpected custom op 0x%04x\n", operand);
        EXPECT_THROW(machine->custom_op(operand), zul::string_exception_t);
        EXPECT_EQ(space_host.reports.back(), expected);
    }
}

// A block on a page that is not committed: the guest's #PF at the hook,
// as the replaced routine's first store to it would raise, with every
// register as it was.
TEST_F(code_patch_hook_test, a_natives_page_fault_arrives_at_the_hook)
{
    const uint32_t at = hook(0);
    const uint32_t reader = stack.address + 0x100;
    const uint32_t block = 0x7FFF0000;
    uint32_t hole;
    ASSERT_FALSE(i386::flat_range_ok(cpu(), block, 1, true, &hole));
    place_frame(0x401005, {block, reader});
    i386::i386_t& c = cpu();
    for (uint32_t& r : c.regs)
        if (&r != &c.regs[i386::ESP])
            r = 0xA5A50000 | uint32_t(&r - c.regs);
    const i386::i386_registers_t before = c;
    c.eip = at;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.run(1000), 1u);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.pending_vector, 14u);
    EXPECT_EQ(c.pending_error & 2, 2u);
    EXPECT_EQ(c.cr[2], block);
    EXPECT_EQ(c.eip, at);
    EXPECT_EQ(std::memcmp(c.regs, before.regs, sizeof c.regs), 0);
}

} // namespace
} // namespace windows_test
