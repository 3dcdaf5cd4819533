#pragma once

#include "board/component.h"
#include "board/timers.h"

#include <cstdint>
#include <functional>

namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}

// The 8253 interval timer. A channel is a count and the timer tick at which
// it was valid; the current count is derived from the host clock on demand,
// and channel 0's expiries are events of the machine's timer list, each
// armed from the previous one so that lateness does not accumulate.
class pit_t : public component_t {
public:
    static constexpr uint64_t clock_hz = 1193181;

    struct channel_t {
        uint8_t index = 0;
        uint8_t mode = 0;
        uint8_t bcd = 0;
        // 0 latch, 1 low byte, 2 high byte, 3 low then high.
        uint8_t access = 0;
        uint8_t gate = 1;
        uint16_t latch = 0;
        // The count frozen while the gate is low, and mode 0's loaded count.
        uint16_t held = 0;
        // 0 stands for 65536 in both.
        uint16_t reload = 0;
        uint16_t count = 0;
        uint64_t start = 0;
        timers_t::id_t timer_id = timers_t::none;
    };

    explicit pit_t(system_t& machine);

    void install_io(i386::i386_t& cpu);
    uint8_t read_0_2(uint32_t port);
    void write_0_2(uint32_t port, uint8_t value);
    void write_3(uint32_t port, uint8_t value);
    // Channel 2's gate (port 61h bit 0).
    void set_gate_2(uint8_t level);
    void reload_channel(channel_t& channel, uint16_t value);

    // Time conversions, exact for any run length.
    uint64_t current_tick() const;
    uint64_t host_time_of(uint64_t tick) const;
    uint16_t current_count(const channel_t& channel) const;

    zul::logger_t* log;
    uint64_t origin;
    uint8_t port_shift = 0;
    // Shared by all channels: the next access-mode-3 write is a low byte.
    uint8_t write_flip_flop = 0;
    uint8_t pending_low = 0;
    // Channels 0-2 and the slot only the read-back command addresses.
    channel_t channels[4];
    // Channel 2's output line: the full divisor of each reload, for the
    // speaker. Connected by the machine when it has one.
    std::function<void(uint32_t divisor)> channel_2_reloaded;

private:
    void expire();
    void arm(const channel_t& channel, uint64_t ticks_from_start);
};
