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

    system_t* const machine;
    uint8_t id;
};

} // namespace windows
