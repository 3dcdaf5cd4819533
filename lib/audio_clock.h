#pragma once

#include <chrono>
#include <cstdint>

// The time base of the mixer and of every event stamp. The machine hands in
// the host clock; tests hand in one they step by hand.
class audio_clock_t {
public:
    virtual uint64_t now() = 0;
    virtual uint64_t ticks_per_second() = 0;

protected:
    ~audio_clock_t() = default;
};

// Nanoseconds of the monotonic clock, for a mixer built without a host.
// Inline, so that a default-built mixer needs nothing linked.
class steady_audio_clock_t final : public audio_clock_t {
public:
    uint64_t now() override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    uint64_t ticks_per_second() override { return 1000000000ull; }
};
