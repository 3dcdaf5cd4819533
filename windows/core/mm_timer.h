#pragma once

#include <cstdint>

class system_t;

namespace windows {

// A multimedia timer of a process (timeSetEvent): the machine timer that
// drives it goes with the record.
class mm_timer_t {
public:
    static constexpr uint8_t no_timer = 255;

    mm_timer_t(system_t* owner, uint8_t timer_id) : machine(owner), id(timer_id) {}
    mm_timer_t(const mm_timer_t&) = delete;
    mm_timer_t& operator=(const mm_timer_t&) = delete;
    ~mm_timer_t();

    // timeSetEvent's flags.
    static constexpr uint32_t periodic_flag = 1;
    static constexpr uint32_t event_set_flag = 0x10;
    static constexpr uint32_t event_pulse_flag = 0x20;

    system_t* const machine;
    uint8_t id;
    // A guest function, a 16:16 procedure (bit 31 set) or an event handle,
    // as the flags say.
    uint32_t callback = 0;
    uint32_t flags = 0;
    uint32_t user_data = 0;
    // What timeSetEvent returned.
    uint32_t timer_id = 0;
    uint8_t periodic = 0;
    // Expiries of the machine timer not yet delivered by the timer thread.
    uint32_t pending = 0;
};

} // namespace windows
