// The API call path: stubs reaching their bodies through the hook, the
// dispatcher's errors, the pooled call records and the API trace.

#include "tests/windows/dispatch/dispatch_fixture.h"

#include "cpu/guarded_access.h"
#include "cpu/guest_access.h"

#include <string>
#include <vector>

namespace windows_test {
namespace {

struct dispatch_test : dispatch_fixture_t {};

TEST_F(dispatch_test, stubs_reach_their_bodies)
{
    test_process_t& p = process();
    i386::i386_t& c = cpu();
    space_host.time += 5 * machine_test::fake_host_t::tps + 2'500'000;  // 5002.5 ms
    struct {
        const char* name;
        std::vector<uint32_t> arguments;
        uint32_t eax;
    } cases[] = {
        {"GetTickCount", {}, 5002},
        {"GetVersion", {}, 5},
        {"MulDiv", {10, 10, 3}, 0x21},
        {"MulDiv", {5, 5, 2}, 13},
        {"MulDiv", {10, 10, uint32_t(-3)}, uint32_t(-32)},
        {"MulDiv", {7, 9, 0}, 0xFFFFFFFF},
        {"SetLastError", {87}, 0},
        {"GetLastError", {}, 87},
    };
    const call_record_t* first_record = nullptr;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t at = stub(k.name);
        ASSERT_NE(at, 0u);
        std::initializer_list<uint32_t> none;
        const uint32_t esp = place_frame(0x401005, none);
        for (size_t i = 0; i < k.arguments.size(); ++i)
            std::memcpy(stack.host + (esp + 4 + 4 * i - stack.address), &k.arguments[i], 4);
        c.regs[i386::EDX] = 0x5EED;
        c.flags_sys &= ~i386::eflags_if;
        EXPECT_EQ(run_stub(at), "");
        EXPECT_EQ(c.regs[i386::EAX], k.eax);
        EXPECT_EQ(c.eip, at + 4);
        EXPECT_EQ(c.regs[i386::ESP], esp);
        EXPECT_EQ(c.regs[i386::EDX], 0x5EEDu);
        EXPECT_TRUE(c.flags_sys & i386::eflags_if);
        EXPECT_TRUE(thread->call_stack.empty());
        EXPECT_TRUE(environment().active_calls.empty());
        ASSERT_EQ(environment().call_pool.size(), 1u);
        if (!first_record)
            first_record = environment().call_pool.back().get();
        EXPECT_EQ(environment().call_pool.back().get(), first_record);
    }
    EXPECT_EQ(thread->last_error, 87u);
    EXPECT_EQ(p.quiet_call, 1);  // GetLastError is quiet
}

TEST_F(dispatch_test, an_unimplemented_row_names_its_caller)
{
    test_process_t& p = process();
    guest_block_t image;
    image.guest_address = 0x400000;
    image.size = 0x2000;
    p.modules[image.guest_address] =
        std::make_unique<windows::module_t>(dospath_t("C:\\TEST.EXE"), std::move(image));
    const uint32_t beep = stub("Beep");
    ASSERT_NE(beep, 0u);

    place_frame(0x401005, {750, 300});
    EXPECT_EQ(run_stub(beep), "Unimplemented call: Beep (called from TEST.EXE:401005h)");
    place_frame(0x12345678, {750, 300});
    EXPECT_EQ(run_stub(beep), "Unimplemented call: Beep (called from (unknown):12345678h)");
    // A stack pointer on a page that is not committed: nothing is read.
    cpu().regs[i386::ESP] = 0x7FFF0000;
    uint32_t hole;
    ASSERT_FALSE(i386::flat_range_ok(cpu(), 0x7FFF0000, 4, false, &hole));
    EXPECT_EQ(run_stub(beep), "Unimplemented call: Beep (called from (unknown):0h)");
}

TEST_F(dispatch_test, operands_without_an_owner_are_unexpected)
{
    test_process_t& p = process();
    const uint16_t operands[] = {
        uint16_t(0x1000 + p.dll_row_count),  // the terminator
        0x1FFF,
        uint16_t(0x8000 + p.com_row_count),  // no COM stubs made
        0xEFFF,                              // nothing suspended
        0xF000,
        0xFEFF,
        0xFF00,
        0xFFFF,
    };
    for (uint16_t operand : operands) {
        SCOPED_TRACE(operand);
        char expected[40];
        std::snprintf(expected, sizeof expected, "Unexpected custom op 0x%04x\n", operand);
        EXPECT_THROW(machine->custom_op(operand), zul::string_exception_t);
        EXPECT_EQ(space_host.reports.back(), expected);
    }
    // Without a running process every operand is.
    environment().set_running_process({});
    EXPECT_THROW(machine->custom_op(0x1000), zul::string_exception_t);
    EXPECT_EQ(space_host.reports.back(), "Unexpected custom op 0x1000\n");
}

} // namespace
} // namespace windows_test
