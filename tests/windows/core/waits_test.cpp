// Waits of emulated threads: polling, time-outs, results in the saved EAX,
// and the waits' mends (abandoned mutexes, deadline 0, long lists, finished
// waiters).

#include "tests/windows/core/thread_fixture.h"

#include "cpu/exception.h"
#include "windows/core/event.h"
#include "windows/core/mutex.h"

namespace windows_test {
namespace {

using windows::event_t;
using windows::mutex_t;

// Runs waits from their start to the result the guest sees. begin_wait or begin_wait_multiple
// stores the objects and a deadline in the waiter, and call_row with wait_row then polls them. A
// wait that cannot end yet stays suspended until the host clock moves on or a signalled object
// wakes the waiter. The result reaches EAX directly if the waiter is running, and through its
// saved registers if the scheduler ends the wait. SetUp gives each test of the fixture a running
// waiter and guest memory for a list of handles.
struct waits : thread_fixture_t {
    void SetUp() override
    {
        thread_fixture_t::SetUp();
        array = process().reserve_virtual(0x1000, 0);
        waiter = make_running_thread();
        ASSERT_EQ(running(), waiter.object());
    }

    live_handle_t<event_t> event(uint8_t signalled)
    {
        live_handle_t<event_t> made = windows::make_event_handle(*environment().handle_table, signalled, 0);
        events_made.push_back(made);
        return made;
    }
    // Deadlines are absolute and stop at 0xFFFFFFFF. At 1000 ms elapsed, a time-out of 0xFFFFFFFF
    // stays infinite, where plain addition would wrap to 999, a time already past.
    uint32_t deadline(uint32_t ms) const
    {
        return windows::saturating_add32(uint32_t(machine->windows->elapsed_ms()), ms);
    }
    void wait_on(const std::vector<uint32_t>& handles, uint32_t ms)
    {
        // An empty vector may return a null pointer from data(), which memcpy must not be given,
        // so count 0 skips the copy.
        if (!handles.empty())
            std::memcpy(array.host, handles.data(), 4 * handles.size());
        ASSERT_TRUE(waiter->begin_wait_multiple(cpu(), array.address, uint32_t(handles.size()), deadline(ms), 0));
    }

    const api_table_entry_t wait_row = test_row("Wait", &thread_process_t::waiting);
    windows_process_t::reservation_t array;
    live_handle_t<thread_t> waiter;
    std::vector<live_handle_t<event_t>> events_made;
};

TEST_F(waits, objects_are_polled_before_the_deadline)
{
    const uint32_t invalid = 0x4BFC;  // a free slot
    struct row_t {
        const char* name;
        std::vector<char> objects;  // s signalled, u unsignalled, i invalid
        uint32_t ms;
        bool charge;
        std::vector<uint32_t> steps;  // host milliseconds before each resume
        // An index into the list for a signalled object, 128 (WAIT_ABANDONED_0 plus index 0) for
        // the invalid handle in front, or 258 (WAIT_TIMEOUT). The list is polled in order, so
        // {invalid, signalled} gives 128 and {signalled, invalid} gives 0.
        uint32_t result;
        // charged expects the quantum to drop from 6 to 5; yielded expects the first call to
        // suspend the waiter.
        bool charged, yielded;
        int registered;  // index of the object the waiter must be listed in, -1 none
    } rows[] = {
        {"{invalid, signalled}", {'i', 's'}, 1000, true, {}, 128, false, false, -1},
        {"{signalled, invalid}", {'s', 'i'}, 1000, true, {}, 0, true, false, -1},
        {"{unsignalled, signalled}", {'u', 's'}, 1000, true, {}, 1, true, false, 0},
        {"count 0 ends at its deadline", {}, 50, false, {20, 30}, 258, false, true, -1},
        {"time-out 0, signalled, uncharged", {'s'}, 0, false, {}, 0, false, false, -1},
        {"time-out 0, unsignalled", {'u'}, 0, false, {}, 258, false, false, 0},
        {"unsignalled until the time-out", {'u'}, 30, true, {10, 25}, 258, false, true, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint32_t> handles;
        std::vector<live_handle_t<event_t>> made;
        for (char kind : row.objects) {
            made.push_back(kind == 'i' ? live_handle_t<event_t>() : event(kind == 's'));
            handles.push_back(kind == 'i' ? invalid : made.back().handle());
        }
        process().charge = row.charge;
        waiter->quantum = 6;
        // The marker makes sure that a result of 0 was really written.
        cpu().regs[i386::EAX] = 0xDEAD;
        // The rows share one machine whose clock is not set back, so each deadline is worked out
        // from the time its row starts.
        wait_on(handles, row.ms);
        call_row(wait_row);
        EXPECT_EQ(suspended(), row.yielded);
        for (size_t i = 0; i < row.steps.size(); ++i) {
            ASSERT_TRUE(suspended());
            advance_ms(row.steps[i]);
            run();
            // The wait has to last until the final step and end there: with a time-out of 30 and
            // steps of 10 and 25, it goes on at 10 ms and ends at 35.
            EXPECT_EQ(suspended(), i + 1 < row.steps.size());
        }
        ASSERT_FALSE(suspended());
        EXPECT_EQ(cpu().regs[i386::EAX], row.result);
        EXPECT_EQ(waiter->quantum, row.charged ? 5 : 6);
        EXPECT_EQ(waiter->wait_word.load(), 0u);
        EXPECT_TRUE(waiter->wait_list.empty());
        for (size_t i = 0; i < made.size(); ++i) {
            if (!made[i])
                continue;
            // An object that refused the waiter goes on listing it after the wait has ended, so a
            // listed thread is not necessarily still waiting.
            const bool listed = !made[i]->waiters.empty() && made[i]->waiters.front().object() == waiter.object();
            EXPECT_EQ(listed, int(i) == row.registered) << i;
        }
    }
}

TEST_F(waits, a_wait_ended_by_the_scheduler_returns_its_result)
{
    // A second thread gives the scheduler something to run while the waiter is suspended.
    const live_handle_t<thread_t> other = make_thread();
    const live_handle_t<event_t> first = event(0), second = event(0);
    wait_on({first.handle(), second.handle()}, 0xFFFFFFFF);
    call_row(wait_row);
    ASSERT_TRUE(suspended());
    EXPECT_EQ(running(), other.object());
    run();

    second->set();
    // set() signals the event; this call then lets the waiter take it and raises its boost, before
    // the waiter runs again.
    process().wake_first_waiter(*second.object());
    EXPECT_EQ(waiter->boost, 1);
    EXPECT_TRUE(events());
    ASSERT_EQ(running(), waiter.object());
    EXPECT_EQ(waiter->wait_word.load(), 0u);
    // The second event is at index 1 of the list. The result is in EAX as soon as the waiter is
    // switched in, while its suspended call has yet to return through the stub.
    EXPECT_EQ(cpu().regs[i386::EAX], 1u);
    EXPECT_EQ(cpu().eip, process().callback_return_stub);
    run();
    EXPECT_FALSE(suspended());
    // The rest of the suspended call must keep the result it finds and not poll again: the event
    // has been taken, and a new poll would find nothing signalled.
    EXPECT_EQ(cpu().regs[i386::EAX], 1u);
    EXPECT_EQ(waiter->quantum, 5);
    // Refused first, the first event still lists the waiter.
    ASSERT_EQ(first->waiters.size(), 1u);
    EXPECT_TRUE(second->waiters.empty());
}

TEST_F(waits, a_finished_owners_mutex_is_abandoned_to_its_waiter)
{
    windows::handle_table_t& table = *environment().handle_table;
    const live_handle_t<thread_t> owner = make_thread(), later = make_thread();
    auto waited = std::make_unique<mutex_t>(table, owner.handle());
    auto idle = std::make_unique<mutex_t>(table, owner.handle());
    // These handles take the raw pointers before the mutexes are moved into the table; after the
    // moves, get() would return null.
    const live_handle_t<mutex_t> mutex(0, waited.get()), unwaited(0, idle.get());
    const uint32_t handle = table.allocate(std::move(waited));
    table.allocate(std::move(idle));

    waiter->begin_wait(handle, 0xFFFFFFFF, 0);
    call_row(wait_row);
    ASSERT_TRUE(suspended());
    EXPECT_EQ(running(), owner.object());
    // The waiter's deadline is infinite, so nothing but the owner's end can finish its wait.
    owner->finish();
    // The wake-up's request polled the waiter, which took the mutex.
    EXPECT_EQ(waiter->boost, 1);
    EXPECT_EQ(waiter->wait_word.load(), 0u);
    EXPECT_TRUE(events());
    ASSERT_EQ(running(), waiter.object());
    run();
    ASSERT_FALSE(suspended());
    EXPECT_EQ(cpu().regs[i386::EAX], 0x80u);  // WAIT_ABANDONED_0, uncharged
    EXPECT_EQ(waiter->quantum, 6);
    EXPECT_EQ(mutex->owner, waiter.handle());
    // The new owner starts with a count of its own and takes over nothing from the finished
    // thread.
    EXPECT_EQ(mutex->recursion_count, 1u);

    // A thread given the dead owner's handle value starts from nothing.
    EXPECT_EQ(unwaited->owner, 0u);
    // The handle joins the dead owner's value with another thread's object, as when a slot is used
    // again. Were the old owner still recorded, this would pass for a nested acquire and the count
    // would be 2.
    EXPECT_TRUE(unwaited->try_acquire(live_handle_t<thread_t>(owner.handle(), later.object())));
    EXPECT_EQ(unwaited->recursion_count, 1u);
}

TEST_F(waits, time_out_0_in_the_first_millisecond_still_polls)
{
    ASSERT_EQ(environment().elapsed_ms(), 0u);
    const live_handle_t<event_t> signalled = event(1);
    waiter->begin_wait(signalled.handle(), deadline(0), 0);
    // With no time elapsed, deadline(0) is 0, the same value the wait word has when no wait is
    // under way. The call must still poll and not take the wait for one already ended.
    ASSERT_EQ(waiter->wait_word.load(), 0u);
    // If the call did take the wait for ended, this marker from the saved registers could turn up
    // as its result.
    waiter->saved_registers.regs[i386::EAX] = 0xDEAD;
    process().charge = false;
    call_row(wait_row);
    EXPECT_EQ(cpu().regs[i386::EAX], 0u);
    // The auto-reset event has been used up, which proves that the poll took place and that the 0
    // in EAX is its result.
    EXPECT_FALSE(signalled->signalled);
}

TEST_F(waits, guest_sized_lists_are_bounded_and_read_through_the_cpu)
{
    const live_handle_t<event_t> kept = event(0);
    // Deadline 77 and this event stand for an earlier wait, which the refused calls below must
    // leave as it is.
    waiter->begin_wait(kept.handle(), 77, 0);
    // 65 is one more than MAXIMUM_WAIT_OBJECTS (64), and such a list is refused before anything in
    // the waiter changes.
    EXPECT_FALSE(waiter->begin_wait_multiple(cpu(), array.address, 65, 0xFFFFFFFF, 0));
    ASSERT_EQ(waiter->wait_list.size(), 1u);
    EXPECT_EQ(waiter->wait_list[0].object(), kept.object());
    EXPECT_EQ(waiter->wait_word.load(), 77u);
    // The list is read through the CPU, so a bad guest address raises a guest exception. The old
    // list survives it, so the new one must not replace it until the reads have succeeded.
    EXPECT_THROW(waiter->begin_wait_multiple(cpu(), 0x7FFF0000, 2, 0xFFFFFFFF, 0), i386::i386_exception_t);
    EXPECT_EQ(waiter->wait_list[0].object(), kept.object());
    // 64 handles are accepted, and repeated ones keep an entry each.
    std::vector<uint32_t> many(64, kept.handle());
    wait_on(many, 0xFFFFFFFF);
    EXPECT_EQ(waiter->wait_list.size(), 64u);
}

TEST_F(waits, a_finished_stale_waiter_stays_off_the_ready_lists)
{
    const live_handle_t<thread_t> stale = make_thread();
    const live_handle_t<event_t> never = event(0);
    stale->begin_wait(never.handle(), deadline(10), 0);
    // True means still waiting. At time 10 the deadline of 10 counts as reached, and the time-out
    // goes to the saved registers because this thread is not the running one.
    EXPECT_TRUE(stale->check_wait(stale, 0));
    EXPECT_FALSE(stale->check_wait(stale, 10));
    EXPECT_EQ(stale->saved_registers.regs[i386::EAX], 258u);
    // The time-out leaves the thread in the event's list, so it is terminated while the event can
    // still find it there.
    ASSERT_EQ(never->first_waiter(), stale.handle());
    EXPECT_EQ(process().TerminateThread(stale.handle(), 0), 1u);
    never->set();
    // The wake-up meets a finished thread and must neither boost it nor put it on a ready list,
    // where the scheduler could pick it.
    process().wake_first_waiter(*never.object());
    EXPECT_EQ(stale->boost, 0);
    for (const auto& list : environment().ready_lists)
        for (const live_handle_t<thread_t>& listed : list)
            EXPECT_NE(listed.object(), stale.object());
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

TEST(saturating_add32, deadlines_stop_at_infinite)
{
    // Plain addition would wrap to 0x10 and turn a far deadline into one long past.
    EXPECT_EQ(windows::saturating_add32(0xFFFFFFF0, 0x20), 0xFFFFFFFFu);
    EXPECT_EQ(windows::saturating_add32(5, 7), 12u);
    EXPECT_EQ(windows::saturating_add32(1000, 0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(windows::saturating_add32(0, 0), 0u);
}

} // namespace
} // namespace windows_test
