#include "fake_sdl.h"

#include "host/host_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(host_clock, a_pause_stops_time_and_no_reader_sees_it_go_back)
{
    fake_sdl_t sdl;
    host_clock_t clock(sdl);
    sdl.advance(5'000'000);
    const uint64_t before = clock.now();

    std::atomic<bool> paused{true};
    std::atomic<bool> done{false};
    std::atomic<bool> went_back{false};
    std::thread reader([&] {
        uint64_t last = clock.now();
        while (!done.load()) {
            uint64_t t = clock.now();
            if (t < last)
                went_back = true;
            last = t;
        }
    });
    // Each 100 ms step of the wait moves the fake counter; end after 10 s.
    std::thread waiter([&] { clock.pause_wait([&] { return paused.load(); }); });
    while (sdl.performance_counter() < 5'000'000 + 1'000'000 + 10 * fake_sdl_t::frequency)
        std::this_thread::yield();
    EXPECT_EQ(clock.now(), before);
    paused = false;
    waiter.join();
    EXPECT_EQ(clock.now(), before);  // continues where it stopped
    sdl.advance(7);
    EXPECT_EQ(clock.now(), before + 7);
    done = true;
    reader.join();
    EXPECT_FALSE(went_back.load());
}

// The clock of a 3 GHz counter passes 2^64 / 10^6 ticks after under two hours.
TEST(host_clock, microseconds_stay_exact_where_the_plain_product_would_overflow)
{
    struct row_t {
        uint64_t ticks, ticks_per_second, microseconds;
    } rows[] = {
        {0, 3'000'000'000, 0},
        {2'999'999'999, 3'000'000'000, 999'999},
        {3'000'000'000ull * 7200, 3'000'000'000, 7'200'000'000},
        {10'000'000ull * 86'400 * 365 + 5, 10'000'000, 31'536'000'000'000},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.ticks);
        EXPECT_EQ(host_clock_t::ticks_to_microseconds(row.ticks, row.ticks_per_second), row.microseconds);
    }
    fake_sdl_t sdl;
    host_clock_t clock(sdl);
    sdl.advance(250);
    EXPECT_EQ(clock.microseconds(), sdl.performance_counter() * 1'000'000 / fake_sdl_t::frequency);
}

TEST(host_clock, sleep_until_zero_always_asks_for_a_millisecond)
{
    fake_sdl_t sdl;
    host_clock_t clock(sdl);
    const uint64_t start = sdl.performance_counter();
    clock.sleep_until(0);
    // The estimate (100 ticks) is added to the wait and taken off the sleep.
    EXPECT_EQ(sdl.performance_counter() - start, fake_sdl_t::frequency / 1000);
}

TEST(host_clock, short_waits_return_and_shrink_the_estimate_from_two_milliseconds)
{
    fake_sdl_t sdl;
    host_clock_t clock(sdl);
    // Grow the estimate to 3 ms with 32 sleeps that each overshoot by 3 ms.
    struct slow_t : fake_sdl_t {
        void delay_microseconds(uint64_t us) override { counter += us + 3000; }
    } slow;
    host_clock_t slow_clock(slow);
    for (int i = 0; i < 31; ++i) {
        slow_clock.sleep_until(slow.performance_counter() + 10'000);
        EXPECT_EQ(slow_clock.overshoot_max(), 100u);  // not before the 32nd sample
    }
    slow_clock.sleep_until(slow.performance_counter() + 10'000);
    EXPECT_EQ(slow_clock.sample_index(), 0u);
    EXPECT_EQ(slow_clock.overshoot_max(), 3000u);
    EXPECT_EQ(slow_clock.overshoot_mean(), 3000u);

    const uint64_t start = slow.performance_counter();
    slow_clock.sleep_until(start + 2500);  // below the estimate, at least 2 ms
    EXPECT_EQ(slow.performance_counter(), start);
    EXPECT_EQ(slow_clock.overshoot_max(), 3000u - 3000u / 64);
    slow_clock.sleep_until(start + 1000);  // below 2 ms: left alone
    EXPECT_EQ(slow_clock.overshoot_max(), 3000u - 3000u / 64);
    EXPECT_EQ(clock.overshoot_max(), 100u);
}

}
