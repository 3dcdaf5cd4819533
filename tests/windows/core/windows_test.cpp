// The Windows environment: construction, clocks, the running process, the
// end of processes and what it refuses while it has no processes of its own.

#include "tests/windows/core/process_fixture.h"

#include "video/video_system.h"

namespace windows_test {
namespace {

using machine_test::fake_host_t;
using windows::live_handle_t;
using windows::process_t;

// Checks the environment as a whole, from a new one without processes to the end of its processes.
// Tests add processes, make one the running process, which also replaces machine->cpu and the base
// of the handle table, and end them with terminate_process. A process that is not running ends at
// once, while the running one goes to exit_queue. Tests that switch to a process's CPU save the
// machine's own first and put it back before the machine is destroyed.
struct windows_test : process_fixture_t {};

TEST_F(windows_test, a_new_environment_has_no_process_and_is_the_display)
{
    system_t& m = make(osenv_t::win32);
    windows::windows_t& w = *m.windows;
    EXPECT_TRUE(w.processes.empty());
    EXPECT_FALSE(w.running_process);
    EXPECT_EQ(m.video->current, &w);
    for (const char* name : {"win32", "win32-msg", "win32-memory", "win32-sound", "win32-longcall",
                             "win32-rendertiming", "win32-patches"})
        EXPECT_NE(m.find_logger(name), nullptr) << name;
    EXPECT_EQ(w.handle_table->objects.size(), 0u);
    // With no process there is no switch to make, no one to take a close request and no picture to
    // render, and each of these calls reports that with false.
    EXPECT_FALSE(w.run_pending_switch());
    EXPECT_FALSE(w.host_close_request());
    video_frame_t frame;
    EXPECT_FALSE(w.render(frame));
    w.vsync(1);
    EXPECT_EQ(w.in_vertical_blank, 1);
    w.vsync(0);
    EXPECT_EQ(w.in_vertical_blank, 0);
}

TEST_F(windows_test, elapsed_time_follows_the_host_clock_at_any_speed)
{
    for (uint32_t mips : {1u, 500u}) {
        // The speed has to be set before make() builds the machine from the configuration.
        config.mips = mips;
        windows::windows_t& w = *make(osenv_t::win32).windows;
        // Two and a half seconds of host time must read as 2500 ms at both speeds. Multiplying by
        // 5 before halving keeps the half second in integer arithmetic.
        host.time += fake_host_t::tps * 5 / 2;
        EXPECT_EQ(w.elapsed_ms(), 2500u);
        EXPECT_EQ(w.host_ticks_since_start(), fake_host_t::tps * 5 / 2);
    }
}

TEST_F(windows_test, the_running_process_brings_its_cpu_and_its_handle_base)
{
    windows::windows_t& w = environment();
    live_handle_t<process_t> first = add_process();
    live_handle_t<process_t> second = add_process();
    i386::i386_t* const machine_cpu = machine->cpu;
    machine_cpu->instruction_count = 1000;

    // The return value is the process that was running before, so the first switch returns an
    // empty handle.
    EXPECT_FALSE(w.set_running_process(first));
    EXPECT_EQ(machine->cpu, first->process->cpu);
    // The new CPU takes over the count of the one it replaces, so the instruction count does not
    // run backwards across a switch. Having been moved forward, it is also told to end its slice.
    EXPECT_EQ(machine->cpu->instruction_count, 1000u);
    EXPECT_EQ(machine->cpu->keep_running.load(), 0);
    // The id goes above the low 20 bits: process 1 has the base 0x100000, and the highest id,
    // FFFh, still fits in 32 bits.
    EXPECT_EQ(w.handle_table->base, uint32_t(first->id) << 20);

    machine->cpu->instruction_count = 700;  // never below the mark
    second->process->cpu->keep_running = 1;
    second->process->cpu->instruction_count = 5000;
    EXPECT_EQ(w.set_running_process(second).object(), first.object());
    // The outgoing CPU stands at 700, but the mark stays at 1000. The second CPU is at 5000,
    // beyond the mark, so its count is left alone.
    EXPECT_EQ(w.cycle_high_water, 1000u);
    EXPECT_EQ(machine->cpu->instruction_count, 5000u);
    EXPECT_EQ(machine->cpu->keep_running.load(), 1);  // already ahead: its slice goes on

    w.set_running_process({});
    EXPECT_EQ(w.handle_table->base, 0u);
    machine->cpu = machine_cpu;
}

TEST_F(windows_test, ending_the_last_game_process_stops_the_machine)
{
    windows::windows_t& w = environment();
    EXPECT_FALSE(w.terminate_process({}));
    // The first process added stands for the system's own; the machine is expected to stop when it
    // is the last one left.
    live_handle_t<process_t> system_process = add_process();
    live_handle_t<process_t> game = add_process();
    live_handle_t<process_t> second_game = add_process();

    EXPECT_TRUE(w.terminate_process(second_game));
    EXPECT_EQ(machine->state.load(), 0u);
    EXPECT_TRUE(second_game->ended);
    // The references are gone, but the local handle still reaches the object for these checks.
    EXPECT_EQ(second_game->ref_count, 0);

    EXPECT_TRUE(w.terminate_process(game));
    // Ending one of two games left the state at 0; it becomes 3 when the last game goes, although
    // the system process is still there.
    EXPECT_EQ(machine->state.load(), 3u);
    EXPECT_EQ(w.processes.size(), 1u);
    EXPECT_TRUE(game->is_signaled());
}

TEST_F(windows_test, the_running_process_is_queued_and_the_environment_ends_it)
{
    windows::windows_t& w = environment();
    live_handle_t<process_t> game = add_process();
    i386::i386_t* const machine_cpu = machine->cpu;
    w.set_running_process(game);
    // The process's CPU is still the machine's at this point, so it is not ended here: the call
    // returns false and the process moves from the list to the queue.
    EXPECT_FALSE(w.terminate_process(game));
    EXPECT_FALSE(game->ended);
    ASSERT_EQ(w.exit_queue.size(), 1u);
    EXPECT_TRUE(w.processes.empty());

    // The queued process's CPU goes with it when the environment goes; the
    // machine takes back its own to destroy.
    machine->cpu = machine_cpu;
    game.reset();
    machine.reset();
}

TEST_F(windows_test, process_ids_wrap_and_skip_the_ids_still_in_the_table)
{
    windows::windows_t& w = environment();
    live_handle_t<process_t> one = add_process();
    EXPECT_EQ(one->id, 1);
    w.next_process_id = windows::windows_t::last_process_id;
    live_handle_t<process_t> last = add_process();
    EXPECT_EQ(last->id, 0xFFF);
    // The numbering has passed its highest id and starts again. Process 1 still has its id, so the
    // next free one is 2.
    EXPECT_EQ(w.take_process_id(), 2);

    // Once ended and gone from the table an id is free again.
    w.next_process_id = 1;
    EXPECT_EQ(w.take_process_id(), 2);
    // Both steps are needed: leaving the process list does not free the id while the object still
    // has its place in the handle table.
    w.processes.erase(w.processes.begin());
    w.handle_table->close(one.handle());
    one.reset();
    w.next_process_id = 1;
    EXPECT_EQ(w.take_process_id(), 1);
}

TEST_F(windows_test, no_operand_is_served_yet)
{
    system_t& m = start(osenv_t::win32);
    for (uint16_t operation : {0x0123, 0x1000, 0xEFFF, 0xFF0D}) {
        // An operation without a handler stops with an exception and a fatal message to the host.
        // The number is printed with four digits, so 0x123 appears as 0x0123.
        EXPECT_THROW(m.windows->handle_custom_op(operation), zul::string_exception_t);
        EXPECT_EQ(host.fatal, zul::string_t<char>().format("FATAL ERROR: Unexpected custom op 0x%04x\n", operation));
    }
}

} // namespace
} // namespace windows_test
