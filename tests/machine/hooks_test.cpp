// Dispatch of the hook instruction's operand, and the interrupt-facing slots.

#include "tests/machine/machine_fixture.h"

#include "dos/dos.h"
#include "video/video_device.h"
#include "windows/core/windows.h"

#include <optional>

namespace machine_test {
namespace {

// Takes the place of the machine's display while it lives, counting the
// INT 10h calls that reach it.
struct int10_recorder_t : video_device_t {
    int10_recorder_t(video_system_t& video, video_device_t* adapter) : video_device_t(video), replaced(adapter) {}
    // Puts the adapter back so that the video system is not left pointing at a dead recorder.
    ~int10_recorder_t() override { video.current = replaced; }
    void int10(i386::i386_t&) override { calls++; }
    bool render(video_frame_t&) override { return false; }
    void vsync(int) override {}
    video_device_t* const replaced;
    int calls = 0;
};

// Calls the machine's hook, interrupt, halt and divide entry points directly instead of running
// guest code. The serve helper starts a new machine for one operand and boils the outcome down to
// a string, which lets a table cover many operands and environments; the other tests set up
// registers, timers and flags themselves.
class hooks_test : public machine_fixture_t {
protected:
    // What the hook did: "int10", "park", "fatal <text>"
    // or "". The guest's stack holds an interrupt frame.
    std::string serve(osenv_t osenv, uint16_t operation, uint16_t ax = 0)
    {
        system_t& m = start(osenv);
        // A flat machine keeps the stack it was started with; the others get one at 3000:FFF0.
        if (!m.cpu->flat) {
            m.cpu->seg[i386::SS].load_real(0x3000);
            m.cpu->regs[i386::ESP] = 0xFFF0;
        }
        m.cpu->regs[i386::EAX] = ax;
        // Destroyed when serve returns, while the machine still exists, because its destructor
        // writes to the video system. Without a current display it stays empty.
        std::optional<int10_recorder_t> display;
        if (m.video && m.video->current)
            display.emplace(*m.video, m.video->current);
        // The hook takes four bytes and EIP is already past it, so it stands at 0x100.
        const uint32_t after_hook = 0x104;
        m.cpu->eip = after_hook;
        // Set so that the zero checked after the call shows that the hook itself ended the slice.
        m.cpu->keep_running = 1;
        try {
            m.custom_op(operation);
        } catch (const zul::string_exception_t&) {
            // The text comes from the host's last report, not from the exception.
            return "fatal " + host.reports.back();
        }
        EXPECT_EQ(m.cpu->keep_running.load(), 0);
        // Parking moves EIP back onto the hook, so that it runs again.
        if (m.cpu->eip == after_hook - 4)
            return "park";
        // Exactly one call counts; anything else falls through to "".
        if (display && display->calls == 1)
            return "int10";
        return "";
    }
};

TEST_F(hooks_test, operands_reach_their_services)
{
    struct row_t {
        uint16_t operation;
        osenv_t osenv;
        const char* result;
        uint16_t ax = 0;
    };
    // The same operand can differ by environment: 0E05h does nothing visible on DOS, but is fatal
    // on FM Towns and Windows. Rows without an ax value run with AH = 00h.
    const row_t rows[] = {
        {0x0002, osenv_t::dos, "park"},
        {0x0010, osenv_t::dos, "int10"},
        {0x0010, osenv_t::win32, "int10"},  // the Windows screen is the display
        {0x0021, osenv_t::dos, "fatal Unimplemented INT 21h, AH=00h"},
        {0x0021, osenv_t::dos, "fatal Unimplemented INT 21h, AH=5Bh", 0x5B00},
        {0x002F, osenv_t::dos, "fatal Unimplemented INT 2Fh, AH=11h", 0x1100},
        {0x0067, osenv_t::dos, "fatal Unimplemented INT 67h, AH=4Bh", 0x4B00},
        {0x0021, osenv_t::bios, "fatal Unimplemented: custom 21h"},
        {0x0016, osenv_t::win32, "fatal Unimplemented: custom 16h"},
        {0x0026, osenv_t::dos, "fatal Unimplemented: custom 26h"},
        {0x0E05, osenv_t::dos, ""},
        {0x0E05, osenv_t::fmtowns, "fatal Unimplemented INT 5h call\n"},
        {0x0E05, osenv_t::win32, "fatal Unexpected custom op 0x0e05\n"},
        {0x0123, osenv_t::dos, ""},
        {0x0123, osenv_t::win32, "fatal Unexpected custom op 0x0123\n"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::to_string(row.operation) + " on " + osenv_name(row.osenv));
        EXPECT_EQ(serve(row.osenv, row.operation, row.ax), row.result);
    }
}

TEST_F(hooks_test, a_hook_is_held_while_the_machine_stops_then_served)
{
    system_t& m = start();
    bool fired = false;
    const auto due = m.timers.add_timer("due", [&](timers_t::id_t, uint64_t) { fired = true; });
    // Due at time zero, so the timer fires as soon as a hook lets timers run.
    m.timers.set_timer(due, 0, 0);
    // A non-zero state means the machine is stopping, and the hook must then change nothing but
    // EIP and the running flag.
    m.state = 1;
    m.cpu->seg[i386::SS].load_real(0x3000);
    m.cpu->regs[i386::ESP] = 0xFFF0;
    m.cpu->regs[i386::EAX] = 0x3000;  // the DOS version
    m.cpu->eip = 0x0002;  // IP wraps in real mode
    m.cpu->keep_running = 1;
    m.custom_op(0x0021);
    // Four back from 0002h wraps within 16 bits to FFFEh; without the wrap the hook would not be
    // found again.
    EXPECT_EQ(m.cpu->eip, 0xFFFEu);
    EXPECT_EQ(m.cpu->keep_running.load(), 0);
    EXPECT_FALSE(fired);
    EXPECT_EQ(m.cpu->regs[i386::EAX], 0x3000u);

    m.state = 0;
    // EIP as it stands once the hook at FFFEh has been fetched again.
    m.cpu->eip = 0x0002;
    m.custom_op(0x0021);
    // AL holds the major version 5 and AH the minor version 0.
    EXPECT_EQ(m.cpu->regs[i386::EAX], 0x0005u);
    EXPECT_TRUE(fired);
    EXPECT_EQ(m.cpu->eip, 0x0002u);
}

TEST_F(hooks_test, a_timer_fired_by_a_hook_lets_a_pending_interrupt_in)
{
    // The acknowledge is seen through its idle matching: a jump-to-self at
    // the current instruction gets patched.
    desc.idle = {{"EB.FE", 0, false}};
    for (bool timer_due : {false, true}) {
        SCOPED_TRACE(timer_due ? "timer due" : "nothing due");
        system_t& m = start();
        // Linear 10000h is 1000:0000, where CS:IP is placed next.
        write(0x10000, {0xEB, 0xFE});
        place(0x1000, 0);
        // Sets the interrupt flag; with it clear the pending line would not be taken.
        m.cpu->set_eflags(m.cpu->get_eflags() | 0x200);
        m.cpu->intr_line = 0xFF;
        // In the idle case this timer is put off for good, so that it cannot fire and let the
        // interrupt in.
        m.timers.set_timer(0, timer_due ? 0 : timers_t::never, 0);
        m.custom_op(0x0200);
        EXPECT_EQ(m.idle_patches.size(), timer_due ? 1u : 0u);
    }
}

TEST_F(hooks_test, a_guest_hlt_ends_the_game)
{
    system_t& m = start();
    EXPECT_THROW(m.hlt(), zul::string_exception_t);
    EXPECT_EQ(host.fatal, "FATAL ERROR: Unimplemented: HLT\n");
}

TEST_F(hooks_test, vector_0_acknowledges_do_not_count_as_nested_interrupts)
{
    system_t& m = start();
    // Had these acknowledges counted, the depth would stand at 300.
    for (int k = 0; k < 300; ++k)
        EXPECT_EQ(m.interrupt_acknowledge(), 0);
    EXPECT_EQ(m.irq_depth, 0);
    // A return with no interrupt open must leave the depth at zero instead of taking it below.
    m.interrupt_return();
    EXPECT_EQ(m.irq_depth, 0);
}

TEST_F(hooks_test, every_interrupt_return_ends_the_slice_on_windows)
{
    system_t& m = start(osenv_t::win32);
    m.cpu->keep_running = 1;
    m.interrupt_return();
    EXPECT_EQ(m.cpu->keep_running.load(), 0);
}

TEST_F(hooks_test, divide_overflow_saturates_with_fixdiv0)
{
    struct row_t {
        bool fix, is_signed;
        uint32_t width;
        uint64_t result;
    };
    // Without the fix the value passed in comes back unchanged. With it the result is the largest
    // of its width, such as 7Fh for signed 8 bits and FFh for unsigned; signed 64 stops at
    // 7FFFFFFFh.
    const row_t rows[] = {
        {false, true, 16, 0x1234}, {true, true, 16, 0x7FFF}, {true, false, 8, 0xFF},
        {true, true, 8, 0x7F},     {true, false, 32, 0xFFFFFFFF}, {true, true, 64, 0x7FFFFFFF},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + (row.is_signed ? " signed" : " unsigned") + (row.fix ? " fixed" : ""));
        desc.fixdiv0 = row.fix;
        // The host outlives each machine, so the last row's message would otherwise still be
        // there.
        host.console.clear();
        system_t& m = make();
        EXPECT_EQ(m.divide_overflow(row.is_signed, row.width, 0x1234), row.result);
        EXPECT_EQ(host.console, row.fix ? "Blocked divide overflow exception\n" : "");
    }
    // A division in a frame loop does not flood the console.
    for (int k = 0; k < 100; ++k)
        machine->divide_overflow(false, 16, 0);
    // The limit of 16 messages belongs to the machine. The last row's machine printed one after
    // the console was cleared, so the 100 calls add only 15.
    EXPECT_EQ(std::count(host.console.begin(), host.console.end(), '\n'), 16);
}

} // namespace
} // namespace machine_test
