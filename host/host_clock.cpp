/*
 * Keeps a clock that stands still during pauses, and sleeps against it while learning how late the
 * system wakes the thread. A pause publishes its start and the running total behind one sequence
 * count, and readers retry until they get a matching pair. Writers do not exclude each other, so
 * pause waits must stay on a single thread.
 */
#include "host/host_clock.h"

#include "host/sdl_seam.h"

#include <algorithm>
#include <limits>

host_clock_t::host_clock_t(sdl_seam_t& sdl) : sdl(sdl), tick_rate(sdl.performance_frequency()) {}

uint64_t host_clock_t::now() const
{
    // An odd sequence, or one that changed between the two loads, means an update overlapped the
    // reads, so they are taken again. During a pause the start replaces the counter and freezes
    // the result.
    for (;;) {
        uint32_t before = sequence.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        uint64_t start = pause_start.load(std::memory_order_relaxed);
        uint64_t total = paused_ticks.load(std::memory_order_relaxed);
        uint64_t counter = start ? start : sdl.performance_counter();
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) == before)
            return counter - total;
    }
}

uint64_t host_clock_t::microseconds() const
{
    return ticks_to_microseconds(sdl.performance_counter(), tick_rate);
}

uint64_t host_clock_t::ticks_to_microseconds(uint64_t ticks, uint64_t ticks_per_second)
{
    constexpr uint64_t per_second = 1'000'000;
    // 25,000,000 ticks at 10 MHz give 2,000,000 for the 2 whole seconds and 500,000 for the
    // remaining 5,000,000 ticks. The rate must not be 0.
    return ticks / ticks_per_second * per_second + ticks % ticks_per_second * per_second / ticks_per_second;
}

void host_clock_t::store_pause(uint64_t start, uint64_t total)
{
    sequence.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    pause_start.store(start, std::memory_order_relaxed);
    paused_ticks.store(total, std::memory_order_relaxed);
    sequence.fetch_add(1, std::memory_order_release);
}

int64_t host_clock_t::pause_wait(const std::function<bool()>& keep_waiting)
{
    uint64_t total = paused_ticks.load(std::memory_order_relaxed);
    // A counter reading of 0 would mean "no pause"; it cannot occur after start-up.
    uint64_t start = std::max<uint64_t>(sdl.performance_counter(), 1);
    store_pause(start, total);
    while (keep_waiting())
        sdl.delay_microseconds(100'000);
    // Read the counter inside the update, so that no reader can combine the
    // new total with an older counter reading.
    sequence.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    uint64_t spent = sdl.performance_counter() - start;
    pause_start.store(0, std::memory_order_relaxed);
    // With start 5,000 and total 200, readers see 4,800 during the pause; if it ends at 9,000, the
    // total becomes 4,200 and they go on from 4,800.
    paused_ticks.store(total + spent, std::memory_order_relaxed);
    sequence.fetch_add(1, std::memory_order_release);
    return static_cast<int64_t>(spent);
}

int64_t host_clock_t::sleep_until(uint64_t target)
{
    uint64_t start = now();
    int64_t wait;
    if (target == 0) {
        // Adding the estimate here cancels its subtraction below, which leaves one millisecond to
        // sleep.
        wait = static_cast<int64_t>(tick_rate / 1000 + sleep_overshoot_max);
    } else {
        wait = static_cast<int64_t>(target - start);
        if (wait < static_cast<int64_t>(sleep_overshoot_max)) {
            // Waits of 2 ms or more that are left to the caller mean the
            // estimate is too pessimistic: let it shrink slowly.
            if (wait >= static_cast<int64_t>(tick_rate / 4 / 125))
                sleep_overshoot_max -= sleep_overshoot_max / 64;
            return wait;
        }
    }
    int64_t sleep_ticks = wait - static_cast<int64_t>(sleep_overshoot_max);
    // At 1 GHz the product would overflow 64 bits for sleeps beyond about two and a half hours.
    __int128 microseconds = static_cast<__int128>(sleep_ticks) * 1'000'000 / tick_rate;
    constexpr __int128 longest = std::numeric_limits<int64_t>::max() / 1000;
    if (microseconds >= 1)
        sdl.delay_microseconds(static_cast<uint64_t>(std::min(microseconds, longest)));
    // Lateness counts from the shortened wake-up point, not from `target`, so a positive result
    // may still leave the caller time to wait out.
    int64_t overshoot = static_cast<int64_t>(now() - (start + static_cast<uint64_t>(sleep_ticks)));
    if (overshoot >= 0) {
        sleep_overshoot_samples[sleep_sample_index++] = static_cast<uint64_t>(overshoot);
        if (sleep_sample_index == 32) {
            sleep_sample_index = 0;
            uint64_t sum = 0, largest = 0;
            for (uint64_t sample : sleep_overshoot_samples) {
                sum += sample;
                largest = std::max(largest, sample);
            }
            // Apart from the slow shrinking above, the estimate changes only with a full batch of
            // 32, and then it can fall as well as rise.
            sleep_overshoot_max = largest;
            sleep_overshoot_mean = sum / 32;
        }
    }
    return overshoot;
}
