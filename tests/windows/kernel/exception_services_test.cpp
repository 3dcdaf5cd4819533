// RtlUnwind's walk, with the handlers as guest functions the test returns
// from, and the last-chance filter's text.

#include "tests/windows/core/thread_fixture.h"

#include <gmock/gmock.h>

#include <cstring>

namespace windows_test {
namespace {

using testing::HasSubstr;

// Drives RtlUnwind one handler at a time: the test lays registrations on the running thread's
// stack, starts the call, and stands in for each handler while the call is suspended. Starting the
// call runs the walk up to the first handler; each return with a disposition lets it go on to the
// next frame, to its end or to a fatal error. Guest memory carries the state between the steps:
// the chain head in the thread's info block, and the record, context and dispatcher context below
// the caller's stack pointer. The last test calls the unhandled-exception filter through the same
// row and checks what it prints.
struct exception_services : thread_fixture_t {
    void SetUp() override
    {
        // The order matters: the registers belong to the running thread, so ESP is read only once
        // that thread exists.
        thread_fixture_t::SetUp();
        caller = make_running_thread();
        esp = cpu().regs[i386::ESP];
        put32(esp, 0x00401234);  // the return address
        for (uint32_t k = 0; k < 4; ++k)
            put32(esp + 4 + 4 * k, 0);
    }
    // The span covers four bytes and its pointer is not tested, so the address must be mapped
    // guest memory.
    uint8_t* guest(uint32_t address) { return process().guest_span(address, 4).host; }
    void put32(uint32_t address, uint32_t value) { std::memcpy(guest(address), &value, 4); }
    uint32_t get32(uint32_t address) { uint32_t value; std::memcpy(&value, guest(address), 4); return value; }
    uint32_t chain_head() { return get32(caller->info_address()); }
    // Registrations at `esp` + 40h, 50h, 60h linked upward, the last to
    // `last_next`; handler k is spinner + 10h k.
    void three_frames(uint32_t last_next)
    {
        for (uint32_t k = 0; k < 3; ++k) {
            // A registration is two words: the link to the next frame at +0 and the handler's
            // address at +4.
            put32(frame(k), k < 2 ? frame(k + 1) : last_next);
            put32(frame(k) + 4, handler(k));
        }
        put32(caller->info_address(), frame(0));
    }
    uint32_t frame(uint32_t k) const { return esp + 0x40 + 0x10 * k; }
    // Needs `process_spinner` to be set. A test that builds frames sets it before three_frames,
    // since unwind sets it only after the registrations are written; left at 0, handler 1 would be
    // stored as 10h.
    uint32_t handler(uint32_t k) const { return process_spinner + 0x10 * k; }
    // Starts RtlUnwind's call.
    void unwind(uint32_t target, uint32_t record, uint32_t value)
    {
        process_spinner = process().spinner;
        // The arguments are captured by value because the call is still suspended in a handler
        // after this function has returned, when references to its parameters would dangle.
        process().body = [this, target, record, value] { return process().RtlUnwind(target, 0, record, value); };
        call_row(unwind_row);
    }
    // The handler at EIP returns the disposition.
    void handler_returns(uint32_t disposition)
    {
        guest_return(4, disposition);
        run(10);
    }
    // The machine's fatal error: thrown out of the call's start, or ending
    // the CPU's run when the call resumed.
    template <class Step>
    std::string failure(Step step)
    {
        try {
            step();
        } catch (const std::exception& error) {
            return error.what();
        }
        // Nothing was thrown, so the message is sought in the CPU's error text and the host's
        // reports. A step that fails nowhere gives no message, and the caller's HasSubstr then
        // fails.
        std::string reported = cpu().error_text.c_str();
        for (const std::string& line : space_host.reports)
            reported += line;
        return reported;
    }

    live_handle_t<thread_t> caller;
    uint32_t esp = 0;
    uint32_t process_spinner = 0;
    // The row runs whatever `body` holds, so the name does not bind it to RtlUnwind: the filter
    // test calls another function through it.
    const api_table_entry_t unwind_row = test_row("RtlUnwind", &thread_process_t::running_body);
};

TEST_F(exception_services, three_frames_unwound_to_a_target)
{
    process_spinner = process().spinner;
    // The target lies above the last frame, at esp + 60h, and has no handler of its own here: the
    // walk must stop on reaching it and leave it as the chain head.
    const uint32_t target = esp + 0x80;
    three_frames(target);
    cpu().regs[i386::EBX] = 0x1111;
    cpu().regs[i386::EBP] = 0x2222;
    unwind(target, 0, 0x77);
    // The work area ends right at the caller's ESP: 4 bytes of dispatcher context, an 80-byte
    // exception record at +4 and a 204-byte context at +84 make 288.
    const uint32_t base = esp - 288;
    for (uint32_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(suspended()) << k;
        ASSERT_EQ(cpu().eip, handler(k));
        // (record, frame, context, dispatcher context)
        const uint32_t at = cpu().regs[i386::ESP];
        EXPECT_EQ(get32(at + 4), base + 4);
        EXPECT_EQ(get32(at + 8), frame(k));
        EXPECT_EQ(get32(at + 12), base + 84);
        EXPECT_EQ(get32(at + 16), base);
        // With no record passed in, RtlUnwind builds one: STATUS_UNWIND, the unwinding flag 2, and
        // the call's return address as the exception address.
        EXPECT_EQ(get32(base + 4), 0xC0000027u);
        EXPECT_EQ(get32(base + 8), 2u);
        EXPECT_EQ(get32(base + 16), 0x00401234u);
        if (k == 1) {
            // Ebx is at offset 164 of the x86 CONTEXT. Editing it in the middle handler shows that
            // the change survives the third one and is loaded when the unwind ends.
            put32(base + 84 + 164, 0xABCD);  // a handler edits the context's Ebx
        }
        handler_returns(1);
    }
    EXPECT_FALSE(suspended());
    EXPECT_EQ(chain_head(), target);
    EXPECT_EQ(cpu().eip, 0x00401234u);
    // The return takes off the return address and four arguments: 4 + 16 = 20 bytes.
    EXPECT_EQ(cpu().regs[i386::ESP], esp + 20);
    EXPECT_EQ(cpu().regs[i386::EAX], 0x77u);
    EXPECT_EQ(cpu().regs[i386::EBX], 0xABCDu);
    EXPECT_EQ(cpu().regs[i386::EBP], 0x2222u);
    EXPECT_EQ(cpu().regs[i386::ESI], 0u);
}

TEST_F(exception_services, an_exit_unwind_walks_to_the_chain_end)
{
    process_spinner = process().spinner;
    three_frames(0xFFFFFFFF);
    // The caller's own record, its flags gaining both unwind bits.
    const uint32_t record = esp + 0xA0;
    put32(record, 0xC0000005);
    put32(record + 4, 1);
    unwind(0, record, 5);
    for (uint32_t k = 0; k < 3; ++k) {
        ASSERT_EQ(cpu().eip, handler(k));
        EXPECT_EQ(get32(esp - 288 + 4), 0xC0000005u);
        // The flags are 1 from the caller, 2 for unwinding and 4 for an exit unwind, as the target
        // is 0: 1 | 2 | 4 = 7.
        EXPECT_EQ(get32(esp - 288 + 8), 7u);
        // The second handler reports a nested exception: the walk goes on
        // after the frame it names.
        if (k == 1) {
            // The word at the base is the dispatcher context, where the handler names the frame.
            // It names its own, so handler 2 is still the next to run.
            put32(esp - 288, frame(1));
            handler_returns(2);
        } else {
            handler_returns(1);
        }
    }
    EXPECT_EQ(chain_head(), 0xFFFFFFFFu);
    EXPECT_EQ(cpu().regs[i386::EAX], 5u);
}

TEST_F(exception_services, bad_links_stop_the_machine)
{
    process_spinner = process().spinner;
    struct row_t {
        uint32_t head;
        uint32_t target;
        const char* message;
    };
    // The heads are, in turn, off alignment by two bytes, outside the stack, and already above the
    // target. The first row spells out its type because the list's element type is deduced from
    // it.
    for (const row_t row : {row_t{esp + 0x42, 0, "corrupt link"}, {0x7FFF0000, 0, "corrupt link"},
                            {esp + 0x60, esp + 0x40, "walked past the target frame"}}) {
        put32(caller->info_address(), row.head);
        EXPECT_THAT(failure([&] { unwind(row.target, 0, 0); }), HasSubstr(row.message));
    }
}

// Each link must lead up the stack: one leading back would cycle for ever.
TEST_F(exception_services, a_cyclic_chain_ends)
{
    process_spinner = process().spinner;
    // The last link points from esp + 60h back down to esp + 40h, the first frame.
    three_frames(esp + 0x40);
    unwind(0, 0, 0);
    const std::string failed = failure([&] {
        // One return more than there are frames, so a walk that did cycle would reach handler 0
        // again, yet the test would still end.
        for (uint32_t k = 0; k < 4; ++k)
            handler_returns(1);
    });
    EXPECT_THAT(failed, HasSubstr("RtlUnwind encountered corrupt link in chain"));
}

TEST_F(exception_services, unknown_dispositions_stop_the_machine)
{
    process_spinner = process().spinner;
    three_frames(0xFFFFFFFF);
    unwind(0, 0, 0);
    EXPECT_THAT(failure([&] { handler_returns(3); }), HasSubstr("Unknown disposition from exception handler"));
}

TEST_F(exception_services, filters)
{
    windows_process_t& p = process();
    const uint32_t own = p.get_proc_address("kernel32.dll", "UnhandledExceptionFilter");
    // Each call returns the filter it replaces: first the exported default, then the 0x1234 just
    // set.
    EXPECT_EQ(p.SetUnhandledExceptionFilter(0x1234), own);
    EXPECT_EQ(p.SetUnhandledExceptionFilter(0), 0x1234u);
    EXPECT_EQ(p.SetErrorMode(1), 0u);
    EXPECT_EQ(p.IsDebuggerPresent(), 0u);

    const uint32_t record = esp + 0xA0;
    put32(record, 0xC0000005);
    // The filter's argument is a pair of pointers, to the record and to the context; the context
    // is left null.
    put32(esp + 0xC0, record);
    put32(esp + 0xC4, 0);
    testing::internal::CaptureStderr();
    process().body = [this] { return process().UnhandledExceptionFilter(esp + 0xC0); };
    call_row(unwind_row);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("Unhandled Exception: The application encountered an unhandled exception.\n\nType = "
                          "0xc0000005."));
    // Besides printing, the filter must end the process; each of the three conditions is accepted
    // as a sign of that.
    EXPECT_TRUE(holder->ended || environment().processes.empty() || !environment().exit_queue.empty());
}

} // namespace
} // namespace windows_test
