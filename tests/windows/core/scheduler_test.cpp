// The scheduler: priorities, quanta and the tick, preemption, waiting and
// suspended threads, and switches within and across processes.

#include "tests/windows/core/thread_fixture.h"

#include "windows/core/ldt.h"
#include "windows/core/thread_priority.h"

#include <cstring>
#include <string>

namespace windows_test {
namespace {

// Tests drive the clock by hand: tick() moves host time on by 10 ms, charges the tick and then
// lets a pending switch happen. Guest threads just spin, so the order of threads depends on the
// scheduler alone.
struct scheduler : thread_fixture_t {
    // The thread that runs after each 10 ms tick for `ms` milliseconds,
    // the spinner running between ticks; one letter per tick.
    std::string schedule(uint32_t ms, const std::vector<std::pair<char, thread_t*>>& names)
    {
        // The letter is taken after the tick's switch, so it names the thread that runs next. A
        // thread that is not in the list adds no letter, which leaves the string shorter than ms /
        // 10.
        std::string order;
        for (uint32_t t = 0; t < ms; t += 10) {
            run();
            tick();
            for (const auto& [letter, thread] : names)
                if (running() == thread)
                    order += letter;
        }
        return order;
    }
};

TEST(priority_table, levels_by_class_and_relative_priority)
{
    // Class and relative priority give a base, the boost is added and the sum is kept within
    // bounds: class 4 with 2 and boost 3 is 13 + 2 + 3 = 18, held at 15, and class 2 with boost -9
    // is 8 - 9 = -1, held at 0. Relative 15 and -15 jump to the ends of the range, and class 5
    // gives 15 in its three rows.
    struct row_t {
        uint8_t priority_class;
        int32_t relative, boost, level;
    } rows[] = {
        {2, 0, 0, 8},   {2, 15, 0, 15}, {2, -15, 0, 1},  {2, 2, 0, 10},  {0, 0, 0, 4},   {1, -1, 0, 5},
        {3, 1, 0, 11},  {4, 0, 0, 13},  {4, 2, 0, 15},   {0, 15, 0, 15}, {5, 15, 0, 15}, {5, -15, 0, 15},
        {5, 0, 2, 15},  {2, 0, 1, 9},   {2, 0, 2, 10},   {4, 2, 3, 15},  {0, -3, 0, 1},  {2, 0, -9, 0},
    };
    for (const row_t& row : rows) {
        // The class is converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << int(row.priority_class) << " " << row.relative << " +" << row.boost);
        EXPECT_EQ(windows::priority_level(row.priority_class, row.relative, row.boost), row.level);
    }
}

TEST_F(scheduler, equal_spinners_take_turns_by_their_quanta)
{
    const live_handle_t<thread_t> a = make_thread(), b = make_thread();
    environment().switch_thread(a.handle());
    ASSERT_EQ(running(), a.object());
    // Both threads must share one level, or the higher would keep the CPU and there would be no
    // turns to observe.
    ASSERT_EQ(a->level, 8);
    environment().set_foreground_thread(a);
    // Six units first, then 18 in the foreground process: 20 ms, 20 ms, then
    // 60 ms each.
    EXPECT_EQ(schedule(300, {{'a', a.object()}, {'b', b.object()}}), "abbaaaaaabbbbbbaaaaaabbbbbbaaa");

    // With the foreground in another process, every 20 ms.
    a->suspend_count = b->suspend_count = 1;
    const live_handle_t<thread_t> c = make_thread(), d = make_thread();
    const live_handle_t<process_t> other = add_process();
    // This thread is suspended and never gets a turn; it just makes the other process the
    // foreground one, so c and d get the short quantum.
    environment().set_foreground_thread(make_thread(other, true));
    environment().switch_thread(c.handle());
    // Two ticks make 20 ms. The first c stands alone because the switch at the second tick is
    // already recorded as d.
    EXPECT_EQ(schedule(120, {{'c', c.object()}, {'d', d.object()}}), "cddccddccddc");
}

TEST_F(scheduler, two_spinners_and_a_sleeper_share_the_cpu)
{
    const live_handle_t<thread_t> sleeper = make_thread(), a = make_thread(), b = make_thread();
    environment().switch_thread(sleeper.handle());
    environment().set_foreground_thread(sleeper);
    // Sleep(100): a wait without objects, never charged.
    sleeper->set_wait(uint32_t(environment().elapsed_ms()) + 100);
    process().charge = false;
    // The row parks in its wait, and call_row then serves the switch request, so a is running when
    // it returns while the sleeper's call stays active.
    call_row(test_row("Sleep", &thread_process_t::waiting));
    ASSERT_FALSE(environment().active_calls.empty());
    EXPECT_EQ(running(), a.object());
    std::string order;
    // Stops once the sleeper has the CPU; 16 ticks bound the loop if it never does. The first a
    // runs to 20 ms, b to 40 ms and a again to 100 ms, which is the tenth tick and the end of the
    // wait.
    for (int t = 0; t < 16 && running() != sleeper.object(); ++t) {
        run();
        tick();
        order += running() == a.object() ? 'a' : running() == b.object() ? 'b' : 's';
    }
    // The spinners take turns until the first quantum end at or after
    // 100 ms; the sleeper's call then returns the time-out.
    EXPECT_EQ(order, "abbaaaaaas");
    EXPECT_GE(environment().elapsed_ms(), 100u);
    // Being picked is not enough to end the call: the sleeper has to run from the return stub
    // before its parked call finishes and EAX holds the result.
    run();
    EXPECT_TRUE(environment().active_calls.empty());
    EXPECT_EQ(cpu().regs[i386::EAX], 258u);
}

TEST_F(scheduler, a_higher_thread_takes_the_cpu_at_the_next_operand_or_tick)
{
    const live_handle_t<thread_t> low = make_thread(), high = make_thread(), later = make_thread();
    environment().switch_thread(low.handle());
    // Outside a call: at the machine's next event processing.
    high->relative_priority = 2;
    // Raising the priority to 8 + 2 = 10 asks for a switch but does not make it: low is still
    // running until events() carries it out.
    EXPECT_TRUE(environment().update_thread_priority(high, false));
    EXPECT_EQ(high->level, 10);
    EXPECT_EQ(running(), low.object());
    EXPECT_TRUE(events());
    EXPECT_EQ(running(), high.object());
    // Inside a call: once the operand has been served.
    process().body = [&] {
        // Runs inside the row's handler, where an immediate switch would pull the registers from
        // under the call. The request is left for call_row, which serves it after the row returns,
        // so no events() is needed here.
        later->relative_priority = 15;
        environment().update_thread_priority(later, false);
        return 0u;
    };
    call_row(test_row("Raise", &thread_process_t::running_body));
    EXPECT_EQ(running(), later.object());
    EXPECT_EQ(later->level, 15);
    // The quantum of a thread with a higher one runnable ends at the tick.
    later->suspend_count = 1;
    // With later suspended, high at level 10 is the highest thread that can run, so it must be the
    // one to follow low.
    environment().switch_thread(low.handle());
    EXPECT_TRUE(environment().consume_quantum(low, 1));
    EXPECT_TRUE(events());
    EXPECT_EQ(running(), high.object());
}

TEST_F(scheduler, suspended_waiting_and_expired_threads)
{
    const live_handle_t<thread_t> a = make_thread(), sleeper = make_thread();
    const live_handle_t<thread_t> suspended = make_thread({}, true);
    suspended->relative_priority = 2;
    // At level 10 this thread would win each pick over the two at level 8 if its suspend count
    // were not respected.
    environment().update_thread_priority(suspended, false);
    environment().switch_thread(a.handle());
    sleeper->set_wait(uint32_t(environment().elapsed_ms()) + 35);
    // The sleeper is picked at the first quantum end after 35 ms, with the
    // time-out in EAX, and then takes turns with the other spinner.
    std::string seen;
    // At 20 ms the sleeper still waits, so a gets a second quantum. At 40 ms the 35 ms have passed
    // and the sleeper takes over, then a returns at 60 ms: a, a, a, s, s, a.
    for (int t = 0; t < 6; ++t) {
        run();
        tick();
        EXPECT_NE(running(), suspended.object());
        seen += running() == sleeper.object() ? 's' : 'a';
        // Checked at the very tick that picks the sleeper. Its wait was set by hand with no call
        // parked, so it goes on at the spinner, with EAX holding the time-out and the wait word
        // cleared.
        if (seen == "aaas") {
            EXPECT_EQ(cpu().regs[i386::EAX], 258u);
            EXPECT_EQ(cpu().eip, process().spinner);
            EXPECT_EQ(sleeper->wait_word.load(), 0u);
        }
    }
    EXPECT_EQ(seen, "aaassa");

    // When every other thread waits, the running one keeps the CPU.
    a->set_wait(0xFFFFFFFF);
    // a was running when it was marked as waiting, so the sleeper gets the CPU once a's quantum
    // ends, at most two ticks later.
    for (int t = 0; t < 4; ++t)
        tick();
    EXPECT_EQ(running(), sleeper.object());
    EXPECT_EQ(environment().pick_next_thread(true).object(), sleeper.object());
    // Now no thread is able to run. The current one stays in place even though it waits itself.
    sleeper->set_wait(0xFFFFFFFF);
    for (int t = 0; t < 4; ++t)
        tick();
    EXPECT_EQ(running(), sleeper.object());
}

TEST_F(scheduler, a_switch_sets_fs_over_the_information_block)
{
    // Stands in for the process's descriptor tables, long enough to reach past the entry that the
    // switch writes.
    std::vector<uint8_t> tables(windows::ldt_t::cursor_offset + 8);
    process().descriptor_tables = tables.data();
    const live_handle_t<thread_t> a = make_thread(), b = make_thread();
    environment().switch_thread(a.handle());
    // The second switch is what saves a's registers, which are checked at the end.
    environment().switch_thread(b.handle());
    const i386::segment_cache_t& fs = cpu().seg[i386::FS];
    // 0x3B is the table offset 0x38 with privilege level 3 in the low bits, which is why the
    // descriptor is read at 0x38 below.
    EXPECT_EQ(fs.selector, 0x3B);
    EXPECT_EQ(fs.base, b->info_address());
    uint32_t descriptor[2];
    std::memcpy(descriptor, tables.data() + 0x38, 8);
    const uint32_t base = b->info_address();
    // The base is split over both words. For a base of 0x7FFDE000, for example, they are
    // 0xE0001000 and 0x7F40F3FD.
    EXPECT_EQ(descriptor[0], (base << 16) | 0x1000);
    EXPECT_EQ(descriptor[1], (base & 0xFF000000) | 0x40F300 | ((base >> 16) & 0xFF));
    EXPECT_EQ(process().calling_thread.object(), b.object());
    // The thread switched out keeps its registers.
    EXPECT_EQ(a->saved_registers.seg[i386::FS].base, a->info_address());
}

TEST_F(scheduler, another_process_waits_for_user_code)
{
    const live_handle_t<thread_t> here = make_thread();
    environment().switch_thread(here.handle());
    const live_handle_t<process_t> other = add_process();
    const live_handle_t<thread_t> there = make_thread(other);
    // Keeps the first process's CPU by reference, because cpu() follows the machine and names the
    // other one after the switch.
    i386::i386_t& first_cpu = cpu();
    first_cpu.instruction_count = 5000;
    // Each process has its own CPU, so a switch between them is put off: the target is kept as
    // pending and the machine is asked to leave its slice.
    environment().switch_thread(there.handle());
    EXPECT_EQ(running(), here.object());
    EXPECT_EQ(environment().pending_thread.object(), there.object());
    EXPECT_EQ(machine->idle_request.load(), 1u);

    // Selector 0x10 has privilege level 0, so the pending switch must wait; 0x1B has level 3 and
    // lets it through. The handler table depends on CS and is selected again after each change.
    first_cpu.seg[i386::CS].selector = 0x10;
    first_cpu.select_handler_table();
    EXPECT_FALSE(events());
    EXPECT_EQ(running(), here.object());
    first_cpu.seg[i386::CS].selector = 0x1B;
    first_cpu.select_handler_table();
    EXPECT_TRUE(events());
    EXPECT_EQ(running(), there.object());
    EXPECT_EQ(machine->cpu, other->process->cpu);
    EXPECT_EQ(machine->slice_cpu.load(), other->process->cpu);
    // The new CPU takes over at least the old count of 5000, so instruction counts do not run
    // backwards across the switch.
    EXPECT_GE(cpu().instruction_count, 5000u);
    EXPECT_EQ(environment().running_process.object(), other.object());
    EXPECT_EQ(here->saved_registers.eip, process().spinner);
}

TEST_F(scheduler, ending_the_running_process_goes_through_the_desktop_thread)
{
    windows::windows_t& w = environment();
    const live_handle_t<thread_t> desktop = make_thread();
    w.handle_table->set_desktop_thread(desktop);
    // An endless wait keeps the desktop thread out of ordinary picks, so finding it running at the
    // end shows that ending the process chose it.
    desktop->set_wait(0xFFFFFFFF);
    const live_handle_t<process_t> game = add_process();
    const live_handle_t<thread_t> player = make_thread(game);
    w.switch_thread(player.handle());
    ASSERT_TRUE(events());
    ASSERT_EQ(running(), player.object());

    // The running process is not ended on the spot: the call returns false and queues it. Its
    // threads must leave the ready lists at once, or one of them could be picked before the end.
    EXPECT_FALSE(w.terminate_process(game));
    ASSERT_EQ(w.exit_queue.size(), 1u);
    EXPECT_FALSE(game->ended);
    for (const auto& list : w.ready_lists)
        for (const live_handle_t<thread_t>& listed : list)
            EXPECT_NE(listed->process.object(), game.object());
    // Event processing first moves to the desktop thread's process and then ends the queued one,
    // so the CPU in use is not that of the process being torn down.
    EXPECT_TRUE(events());
    EXPECT_TRUE(w.exit_queue.empty());
    EXPECT_TRUE(game->ended);
    EXPECT_TRUE(player->finished);
    EXPECT_EQ(w.running_process.object(), holder.object());
    EXPECT_EQ(running(), desktop.object());
    EXPECT_EQ(machine->state.load(), 3u);
}

} // namespace
} // namespace windows_test
