// Calls from API handlers into guest code, nested calls, yields and the
// DLL entry points.

#include "tests/windows/core/thread_fixture.h"

#include "windows/core/ldt.h"
#include "windows/core/module.h"

#include <cstring>
#include <tuple>

namespace windows_test {
namespace {

struct guest_calls : thread_fixture_t {
    void SetUp() override
    {
        thread_fixture_t::SetUp();
        thread = make_running_thread();
        process().guest_function = process().spinner;
    }
    uint32_t stack_dword(uint32_t offset)
    {
        uint32_t value;
        cpu().memory_read_block(reinterpret_cast<uint8_t*>(&value), cpu().regs[i386::ESP] + offset, 4, false);
        return value;
    }

    live_handle_t<thread_t> thread;
    const api_table_entry_t call_row32 = test_row("Call", &thread_process_t::calling);
    const api_table_entry_t body_row = test_row("Body", &thread_process_t::running_body);
};

TEST_F(guest_calls, the_stdcall_frame_and_the_return)
{
    thread_process_t& p = process();
    for (const std::vector<uint32_t>& arguments : {std::vector<uint32_t>{}, std::vector<uint32_t>{7, 8, 9}}) {
        SCOPED_TRACE(arguments.size());
        const uint32_t count = uint32_t(arguments.size());
        p.arguments = arguments;
        cpu().eip = 0x401234;
        const uint32_t esp = cpu().regs[i386::ESP];
        cpu().regs[i386::EBX] = 0xB0B;
        call_row(call_row32);
        ASSERT_TRUE(suspended());
        EXPECT_EQ(cpu().eip, p.spinner);
        EXPECT_EQ(cpu().regs[i386::ESP], esp - 4 - 4 * count);
        EXPECT_EQ(stack_dword(0), p.callback_return_stub);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(stack_dword(4 + 4 * i), arguments[i]);
        run();  // the function spins
        EXPECT_TRUE(suspended());
        guest_return(count, 0x77);
        cpu().regs[i386::EBX] = 0xCAFE;
        run();
        EXPECT_FALSE(suspended());
        EXPECT_EQ(cpu().regs[i386::EAX], 0x77u);
        EXPECT_EQ(cpu().eip, 0x401234u);
        EXPECT_EQ(cpu().regs[i386::ESP], esp);  // the callee's RET removed the frame
        EXPECT_EQ(cpu().regs[i386::EBX], 0xCAFEu);
    }
}

TEST_F(guest_calls, a_16_bit_procedure_moves_only_sp)
{
    thread_process_t& p = process();
    std::vector<uint8_t> tables(windows::ldt_t::cursor_offset + 8);
    const uint32_t flat_code[2] = {0x0000FFFF, 0x00CFFA00};
    std::memcpy(tables.data() + 0x18, flat_code, 8);
    p.descriptor_tables = tables.data();
    const uint16_t selector = windows::ldt_t(tables.data()).allocate(0x5A0000, 0x10000, true);
    ASSERT_EQ(selector & 7, 7);

    i386::i386_t& c = cpu();
    const uint32_t stack_base = thread->stack.guest_address;
    c.seg[i386::SS].base = stack_base;
    c.regs[i386::ESP] = 0xABCD0F00;
    c.eip = 0x401234;
    p.guest_function = uint32_t(selector) << 16 | 0x0042;
    p.arguments = {0x1111, 0x2222, 0x3333};
    call_row(test_row("Call16", &thread_process_t::calling16));
    ASSERT_TRUE(suspended());
    EXPECT_EQ(c.regs[i386::ESP], 0xABCD0F00u - 10);
    EXPECT_EQ(c.seg[i386::CS].selector, selector);
    EXPECT_EQ(c.seg[i386::CS].base, 0x5A0000u);
    EXPECT_EQ(c.eip, 0x42u);
    uint16_t words[5];
    c.memory_read_block(reinterpret_cast<uint8_t*>(words), stack_base + 0x0F00 - 10, 10, false);
    EXPECT_EQ(words[0] | uint32_t(words[1]) << 16, p.callback_return_stub);
    EXPECT_EQ(words[2], 0x3333);  // the last argument lowest
    EXPECT_EQ(words[3], 0x2222);
    EXPECT_EQ(words[4], 0x1111);

    // The procedure's RETF 6 to the stub, DX:AX its result.
    c.regs[i386::ESP] += 10;
    c.regs[i386::EAX] = 0xFFFF0001;
    c.regs[i386::EDX] = 0x12340002;
    environment().handle_custom_op(0xEFFF);
    EXPECT_FALSE(suspended());
    EXPECT_EQ(c.regs[i386::EAX], 0x00020001u);
    EXPECT_EQ(c.seg[i386::CS].selector, 0x1B);
    EXPECT_EQ(c.seg[i386::CS].base, 0u);
    EXPECT_EQ(c.eip, 0x1234u);
    c.seg[i386::SS].base = 0;
}

TEST_F(guest_calls, calls_nest_innermost_first)
{
    thread_process_t& p = process();
    p.arguments = {};
    call_row(call_row32);
    const uint32_t argument = 5;
    p.body = [&] { return p.call_guest32(p.spinner, &argument, 1) + 1; };
    call_row(body_row);  // the guest function calls an API that calls back
    ASSERT_EQ(environment().active_calls.size(), 2u);
    ASSERT_EQ(thread->call_stack.size(), 2u);
    EXPECT_EQ(stack_dword(4), 5u);
    guest_return(1, 0x10);
    run();
    EXPECT_EQ(cpu().regs[i386::EAX], 0x11u);
    EXPECT_EQ(environment().active_calls.size(), 1u);
    EXPECT_EQ(cpu().eip, p.spinner);
    guest_return(0, 0x20);
    run();
    EXPECT_EQ(cpu().regs[i386::EAX], 0x20u);
    EXPECT_TRUE(environment().active_calls.empty());
    EXPECT_EQ(environment().call_pool.size(), 2u);
    EXPECT_TRUE(thread->call_stack.empty());
}

TEST_F(guest_calls, a_boosted_yield_resumes_the_same_thread_higher)
{
    const live_handle_t<thread_t> other = make_thread();
    cpu().eip = 0x401000;
    call_row(test_row("Yield", &thread_process_t::yielding));
    ASSERT_TRUE(suspended());
    EXPECT_EQ(running(), thread.object());
    EXPECT_EQ(thread->level, 9);
    EXPECT_EQ(cpu().eip, process().callback_return_stub);
    run();
    EXPECT_FALSE(suspended());
    EXPECT_EQ(cpu().regs[i386::EAX], 0x600Du);
    EXPECT_EQ(cpu().eip, 0x401000u);
    EXPECT_EQ(running(), thread.object());
    EXPECT_EQ(thread->level, 9);
}

TEST_F(guest_calls, a_stopping_process_calls_nothing)
{
    thread_process_t& p = process();
    p.stopping = 1;
    p.arguments = {1, 2};
    const uint32_t esp = cpu().regs[i386::ESP], eip = cpu().eip;
    call_row(call_row32);
    EXPECT_FALSE(suspended());
    EXPECT_EQ(cpu().regs[i386::EAX], 0u);
    EXPECT_EQ(cpu().regs[i386::ESP], esp);
    call_row(test_row("Yield", &thread_process_t::yielding));
    EXPECT_FALSE(suspended());
    EXPECT_EQ(cpu().eip, eip);
    p.stopping = 0;
}

TEST_F(guest_calls, dll_entry_points_skip_the_main_image_and_opted_out_modules)
{
    thread_process_t& p = process();
    const auto add_module = [&](uint32_t base, uint32_t entry, bool opted_out) {
        windows::guest_block_t image;
        image.guest_address = base;
        image.size = 0x1000;
        auto module = std::make_unique<windows::module_t>(dospath_t("C:\\M.DLL"), std::move(image));
        module->entry_point = entry;
        module->thread_notifications_off = opted_out ? 1 : 0;
        p.modules[base] = std::move(module);
    };
    add_module(0x400000, 0x401000, false);  // the executable
    add_module(0x10000000, 0x10001000, false);
    add_module(0x20000000, 0x20001000, true);
    add_module(0x30000000, 0, false);
    p.main_module = 0x400000;
    for (uint32_t reason : {1u, 2u, 3u}) {
        SCOPED_TRACE(reason);
        p.body = [&] { return p.run_dll_entry_points(reason); };
        cpu().regs[i386::EAX] = 0xEEEE;
        call_row(body_row);
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> called;
        while (suspended()) {
            called.emplace_back(cpu().eip, stack_dword(4), stack_dword(8), stack_dword(12));
            guest_return(3, uint32_t(called.size()));
            run();
        }
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> expected{
            {0x10001000, 0x10000000, reason, 0}};
        if (reason == 1)
            expected.emplace_back(0x20001000, 0x20000000, reason, 0);
        EXPECT_EQ(called, expected);
        EXPECT_EQ(cpu().regs[i386::EAX], uint32_t(called.size()));
    }
}

} // namespace
} // namespace windows_test
