// The clock and the multimedia timers: machine timers that count expiries,
// delivered one per pass by the timer thread.

#include "tests/windows/mm/mm_fixture.h"

#include "cpu/i386.h"
#include "windows/core/thread.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

// Flags for the last argument of timeSetEvent, joined with or: a periodic timer that sets its
// event passes 0x11. Without time_periodic the timer is a one-shot.
constexpr uint32_t time_periodic = 1;
constexpr uint32_t time_event_set = 0x10;
constexpr uint32_t time_event_pulse = 0x20;

class timers_test : public mm_fixture_t {
protected:
    // Moves the clock by whole milliseconds, firing what comes due on the way.
    void advance_ms_firing(uint32_t ms)
    {
        // The timers are fired after every single millisecond, so a 10 ms periodic timer stepped
        // over 30 ms is met at 10, 20 and 30 ms and not just once at the end.
        for (uint32_t step = 0; step < ms; ++step) {
            advance_ticks(machine_test::fake_host_t::tps / 1000);
            fire_timers();
        }
    }
    windows_process_t& p() { return process(); }
};

TEST_F(timers_test, clock_charges_only_a_time_critical_caller)
{
    advance_ticks(machine_test::fake_host_t::tps * 3 / 2);
    i386::i386_t& c = cpu();
    c.keep_running = 1;
    const uint64_t before = c.instruction_count;
    const uint32_t elapsed = p().timeGetTime();
    EXPECT_EQ(elapsed, uint32_t(environment().elapsed_ms()));
    EXPECT_EQ(c.instruction_count, before);
    EXPECT_EQ(c.keep_running.load(), 1);

    // At level 15 each of the two calls adds 1,000 to the instruction count, 2,000 together, and
    // keep_running ends at 0. The call before, at the thread's first level, changed neither.
    p().calling_thread->level = 15;
    p().timeGetTime();
    p().timeGetTime();
    EXPECT_EQ(c.instruction_count, before + 2000);
    EXPECT_EQ(c.keep_running.load(), 0);
}

TEST_F(timers_test, period_is_stored_within_one_to_ten_milliseconds)
{
    // Periods 0 and 11 lie just outside the range: they return 97 and leave the slice as it was.
    // Accepted ones set it to that many milliseconds, so 4 gives tps * 4 / 1000.
    const uint64_t tps = machine->ticks_per_second;
    const struct {
        uint32_t period;
        uint32_t result;
        uint64_t slice;
    } cases[] = {{0, 97, tps / 100}, {11, 97, tps / 100}, {1, 0, tps / 1000}, {10, 0, tps / 100}, {4, 0, tps * 4 / 1000}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.period);
        // Every row starts from 10 ms again, or a refused period would be compared with the slice
        // of the row before.
        environment().time_slice = tps / 100;
        EXPECT_EQ(p().timeBeginPeriod(row.period), row.result);
        EXPECT_EQ(environment().time_slice, row.slice);
    }
    // No timeBeginPeriod was given 77, yet the call succeeds and puts the slice back from the last
    // row's 4 ms to 10 ms.
    EXPECT_EQ(p().timeEndPeriod(77), 0u);
    EXPECT_EQ(environment().time_slice, tps / 100);
}

TEST_F(timers_test, device_caps_are_eight_bytes)
{
    const uint32_t caps = at(0x100);
    // The size passed is 2, but both 32-bit fields are written; the guard byte after them shows
    // that nothing goes beyond 8 bytes.
    EXPECT_EQ(p().timeGetDevCaps(caps, 2), 0u);
    EXPECT_EQ(read32(caps), 1u);
    EXPECT_EQ(read32(caps + 4), 100000u);
    EXPECT_EQ(*host(caps + 8), guard);
}

TEST_F(timers_test, ids_are_four_apart_and_share_the_counter)
{
    const uint32_t event = make_event();
    const uint32_t first = p().timeSetEvent(10, 0, event, 0, time_event_set);
    const uint32_t second = p().timeSetEvent(10, 0, event, 0, time_event_set);
    EXPECT_EQ(second, first + 4);
    // The shared counter holds the id handed out last, not the one to come.
    EXPECT_EQ(p().next_thread_id, second);
    ASSERT_TRUE(p().timer_thread);
}

TEST_F(timers_test, one_shot_fires_once_and_is_gone)
{
    const uint32_t event = make_event();
    const uint32_t id = p().timeSetEvent(10, 0, event, 0, time_event_set);
    // One millisecond short of the delay nothing is pending yet. The 30 ms that follow would cover
    // three more periods if the timer repeated.
    advance_ms_firing(9);
    EXPECT_FALSE(p().serve_timers());
    advance_ms_firing(30);
    EXPECT_TRUE(p().serve_timers());
    EXPECT_TRUE(was_set(event));
    EXPECT_FALSE(p().serve_timers());
    EXPECT_FALSE(was_set(event));
    // Delivery has already removed the one-shot, so its id is unknown by now and the kill returns
    // 11.
    EXPECT_EQ(p().timeKillEvent(id), 11u);
}

TEST_F(timers_test, backlog_is_delivered_one_expiry_a_pass)
{
    const uint32_t event = make_event();
    const uint32_t id = p().timeSetEvent(10, 0, event, 0, time_periodic | time_event_set);
    advance_ms_firing(30);
    // Expiries are counted while no pass runs: 30 ms at a 10 ms period leave three, and each pass
    // below takes one.
    ASSERT_EQ(p().mm_timers.front()->pending, 3u);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_TRUE(p().serve_timers());
        EXPECT_TRUE(was_set(event));
    }
    EXPECT_FALSE(p().serve_timers());
    EXPECT_EQ(p().timeKillEvent(id), 0u);
    EXPECT_TRUE(p().mm_timers.empty());
    advance_ms_firing(30);
    EXPECT_FALSE(p().serve_timers());
}

TEST_F(timers_test, pulse_sets_and_resets_the_event)
{
    const uint32_t event = make_event();
    p().timeSetEvent(5, 0, event, 0, time_periodic | time_event_pulse);
    advance_ms_firing(5);
    EXPECT_TRUE(p().serve_timers());
    // The pass reports work done, yet the event is found unset: a pulse leaves no signal behind
    // for a later check.
    EXPECT_FALSE(was_set(event));
    EXPECT_EQ(p().mm_timers.size(), 1u);
}

TEST_F(timers_test, periodic_timer_of_no_delay_fires_once_and_stays)
{
    const uint32_t event = make_event();
    p().timeSetEvent(0, 0, event, 0, time_periodic | time_event_set);
    advance_ms_firing(50);
    // With a delay of 0, 50 ms bring one expiry and not fifty; the timer nevertheless stays in the
    // list.
    EXPECT_TRUE(p().serve_timers());
    EXPECT_FALSE(p().serve_timers());
    EXPECT_EQ(p().mm_timers.size(), 1u);
}

} // namespace
} // namespace windows_test
