#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class sdl_seam_t;

// The host clock: the performance counter less the time spent in pause waits.
//
// Only the emulation thread waits or sleeps; `now` is read from every thread
// without a lock. The pause start and the paused total change together behind
// a sequence count, so a reader never sees the end of a pause half done and
// `now` never goes back.
class host_clock_t {
public:
    explicit host_clock_t(sdl_seam_t& sdl);

    uint64_t now() const;
    uint64_t ticks_per_second() const { return tick_rate; }
    // The raw counter in microseconds, pauses included.
    uint64_t microseconds() const;
    // Whole seconds and the rest apart, so a counter of a fast clock that has
    // run for hours does not overflow on its way to microseconds.
    static uint64_t ticks_to_microseconds(uint64_t ticks, uint64_t ticks_per_second);

    // Time stands still while `keep_waiting` holds, checked every 100 ms.
    // Returns the ticks spent waiting.
    int64_t pause_wait(const std::function<bool()>& keep_waiting);

    // Sleeps until about `target` (0: about one millisecond), minus the worst
    // overshoot of the last 32 sleeps; leaves short waits to the caller.
    int64_t sleep_until(uint64_t target);

    // Statistics of `sleep_until`, in counter ticks.
    uint64_t overshoot_mean() const { return sleep_overshoot_mean; }
    uint64_t overshoot_max() const { return sleep_overshoot_max; }
    uint32_t sample_index() const { return sleep_sample_index; }

private:
    void store_pause(uint64_t start, uint64_t total);

    sdl_seam_t& sdl;
    const uint64_t tick_rate;
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint64_t> pause_start{0};
    std::atomic<uint64_t> paused_ticks{0};
    uint64_t sleep_overshoot_mean = 0;
    uint64_t sleep_overshoot_max = 100;
    uint64_t sleep_overshoot_samples[32] = {};
    uint32_t sleep_sample_index = 0;
};
