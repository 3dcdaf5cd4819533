// Thread creation and the process information answers, called directly:
// a new thread asks for a switch at the end of a stub's call.

#include "tests/windows/kernel/kernel_fixture.h"

#include <gmock/gmock.h>

namespace windows_test {
namespace {

using testing::HasSubstr;

// Calls thread creation through the process object and the information rows by name, then looks at
// the thread objects, guest memory and last error they leave. Handles are turned back into thread
// objects through the shared handle table, so a test can read or set fields that the guest never
// sees. Results go to fixture memory whose guard bytes show writes past the end of a structure.
// Bad pointers are tried just below an address hole, where the first bytes of a result would still
// fit.
struct thread_creation_test : kernel_fixture_t {
    thread_t* thread_object(uint32_t handle)
    {
        return static_cast<thread_t*>(machine->windows->handle_table->lookup(handle));
    }
};

TEST_F(thread_creation_test, stacks_ids_and_start_registers)
{
    test_process_t& p = process();
    struct row_t {
        uint32_t requested;
        uint32_t reserved;
    };
    uint32_t expected_id = 0x1005;
    // A request of 0 gets the 10000h default, 100 bytes round up to one 1000h page, 800000h is cut
    // to the 100000h limit, and 3000h is taken as it is.
    for (const row_t row : {row_t{0, 0x10000}, {100, 0x1000}, {0x800000, 0x100000}, {0x3000, 0x3000}}) {
        const uint32_t h = p.CreateThread(0, row.requested, 0x401000, 0x55, 4, at(0));
        thread_t* made = thread_object(h);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->stack.size, row.reserved);
        EXPECT_EQ(get32(at(0)), expected_id);
        EXPECT_EQ(made->thread_id, expected_id);
        // Thread ids go up in steps of 4, so the four rows get 1005h, 1009h, 100Dh and 1011h.
        expected_id += 4;
        const i386::i386_registers_t& r = made->saved_registers;
        // The stack grows down, so ESP starts at the end of the reservation: its base plus its
        // size.
        EXPECT_EQ(r.regs[i386::ESP], made->stack.guest_address + row.reserved);
        // The thread begins in the common start code, not at the requested address. The start code
        // finds the parameter in EAX, the thread function in EBX and the creation flags in EBP.
        EXPECT_EQ(r.eip, p.thread_start_code);
        EXPECT_EQ(r.regs[i386::EAX], 0x55u);
        EXPECT_EQ(r.regs[i386::EBX], 0x401000u);
        EXPECT_EQ(r.regs[i386::EBP], 4u);
        // Flag 4 is CREATE_SUSPENDED, which counts as one suspension; the thread made below with
        // flags 0 starts with a count of 0.
        EXPECT_EQ(made->suspend_count, 1u);
        EXPECT_EQ(p.threads.back().handle(), h);
    }
    const uint32_t running = p.CreateThread(0, 0, 0x401000, 0, 0, 0);
    EXPECT_EQ(thread_object(running)->suspend_count, 0u);

    // Still active until the thread ends; a pseudo handle is no thread.
    EXPECT_EQ(p.GetExitCodeThread(running, at(8)), 1u);
    // 259 is STILL_ACTIVE, reported until the thread is marked finished; after that the stored
    // exit code is reported.
    EXPECT_EQ(get32(at(8)), 259u);
    thread_object(running)->exit_code = 5;
    thread_object(running)->finished = 1;
    EXPECT_EQ(p.GetExitCodeThread(running, at(8)), 1u);
    EXPECT_EQ(get32(at(8)), 5u);
    // Clears the 5 left by the call before, so that the check after the failing call can tell
    // whether anything was written.
    put32(at(8), 0);
    EXPECT_EQ(p.GetExitCodeThread(0xFFFFFFFE, at(8)), 0u);
    EXPECT_EQ(get32(at(8)), 0u);
}

TEST_F(thread_creation_test, a_full_table_gives_8)
{
    auto& table = *machine->windows->handle_table;
    std::deque<uint32_t> saved;
    // Taking away the free indices leaves the table with no room for a new handle, without having
    // to fill it.
    saved.swap(table.free_indices);
    const auto blocks = reserved_regions();
    EXPECT_EQ(process().CreateThread(0, 0, 0x401000, 0, 0, 0), 0u);
    EXPECT_EQ(last_error(), 8u);
    // The failed call must leave the same reserved regions as before, so no stack reservation
    // stays behind.
    EXPECT_EQ(reserved_regions(), blocks);
    // Gives the free indices back, so that later handle creation in this fixture works again.
    table.free_indices.swap(saved);
}

TEST_F(thread_creation_test, process_information)
{
    EXPECT_EQ(call("GetCurrentProcess", {}), 0xFFFFFFFFu);
    EXPECT_EQ(call("GetCurrentThread", {}), 0xFFFFFFFEu);
    EXPECT_EQ(call("GetCurrentProcessId", {}), uint32_t(holder->id));
    thread->thread_id = 0x1005;
    EXPECT_EQ(call("GetCurrentThreadId", {}), 0x1005u);

    EXPECT_EQ(call("GetSystemInfo", {at(0)}), 0u);
    const std::vector<uint32_t> dwords = {0, 0x1000, 0x100000, 0x7FFFFFFF, 1, 1, 586, 0x1000, 15};
    for (size_t k = 0; k < dwords.size(); ++k)
        EXPECT_EQ(get32(at(uint32_t(4 * k))), dwords[k]) << k;
    // SYSTEM_INFO is nine dwords, 36 bytes, so the byte at offset 36 must still hold the guard.
    EXPECT_EQ(host(at(36))[0], guard);

    put32(at(0x40), 0);
    put32(at(0x44), 0xAA);
    // The system mask pointer is null here and is skipped: the call still succeeds, and AAh at 44h
    // shows that nothing was written there.
    EXPECT_EQ(call("GetProcessAffinityMask", {0xFFFFFFFF, at(0x40), 0}), 1u);
    EXPECT_EQ(get32(at(0x40)), 1u);
    EXPECT_EQ(get32(at(0x44)), 0xAAu);
    // A thread handle is not a process, so the call fails with 87, invalid parameter.
    EXPECT_EQ(call("GetProcessAffinityMask", {thread.handle(), at(0x40), at(0x44)}), 0u);
    EXPECT_EQ(last_error(), 87u);

    EXPECT_EQ(call("DisableThreadLibraryCalls", {0x12345000}), 0u);
    EXPECT_EQ(last_error(), 6u);
    const uint32_t kernel32 = process().modules.begin()->first;
    // An address one past the module's base still finds the module, while 12345000h above gives 6,
    // invalid handle.
    EXPECT_EQ(call("DisableThreadLibraryCalls", {kernel32 + 1}), 1u);
    EXPECT_TRUE(process().modules.begin()->second->thread_notifications_off);
    EXPECT_EQ(call("GetProcessVersion", {0}), 0u);
    EXPECT_THAT(fails("GetProcessVersion", {8}), HasSubstr("Unsupported GetProcessVersion"));
}

TEST_F(thread_creation_test, debug_break_goes_to_the_breakpoint_stub)
{
    call("DebugBreak", {});
    EXPECT_EQ(cpu().eip, process().debug_break_stub);
}

TEST_F(thread_creation_test, bad_pointers_raise_the_guest_fault_before_any_write)
{
    for (const char* name : {"GetSystemInfo", "GetExitCodeThread"}) {
        // Each result begins in mapped memory and runs into the hole: 8 bytes of SYSTEM_INFO fit
        // before it, and 2 bytes of the exit code's dword. The guard bytes checked below show that
        // the whole range is tested before the first byte is stored.
        const std::vector<uint32_t> arguments = std::string(name) == "GetSystemInfo"
                                                    ? std::vector<uint32_t>{hole() - 8}
                                                    : std::vector<uint32_t>{thread.handle(), hole() - 2};
        EXPECT_NE(fails(name, arguments), "") << name;
        EXPECT_EQ(host(hole() - 8)[0], guard) << name;
        EXPECT_EQ(host(hole() - 2)[0], guard) << name;
    }
    EXPECT_NE(fails("VirtualQuery", {0x12345678, hole() - 2, 28}), "");
    EXPECT_EQ(host(hole() - 2)[0], guard);
}

} // namespace
} // namespace windows_test
