#pragma once

#include "board/component.h"
#include "board/timers.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace i386 {
class i386_t;
}

// The PC keyboard and its controller. Host key events arrive on the host's
// main thread and are queued as the bytes a PC keyboard sends (make and
// break codes, E0h before the extended keys); the delivery timer hands them
// one at a time to the latch at port 60h and pulses interrupt line 1. A key
// listener, once attached, takes the events instead of the queue.
//
// Host key codes: 01h-7Fh set-1 make codes, 80h-FEh the E0h-prefixed keys
// by their low seven bits, FFh a delay marker that holds delivery for a
// tenth of a second.
class keyboard_t : public component_t {
public:
    using listener_t = std::function<void(unsigned char code, bool down)>;
    static constexpr uint8_t delay_marker = 0xFF;

    explicit keyboard_t(system_t& machine) : component_t(machine) {}

    // Port 64h (reads 0, writes ignored) and the two timers.
    void install_io(i386::i386_t& cpu);

    // Host thread.
    void key_down(uint8_t code);
    void key_up(uint8_t code);
    // Releases every key that is down (focus changes, hot-key menus).
    void release_all();

    // Callers hold `lock`.
    void key_event(uint8_t code, bool down);
    void insert_delay();
    // The BIOS's read of the latch: empties it and schedules the next byte.
    uint8_t take_data();
    // With `acknowledge` the latch is emptied at once; without, the byte
    // stays readable until the next delivery step.
    void reschedule(bool acknowledge);

    timers_t::id_t keyboard_timer = timers_t::none;
    timers_t::id_t delay_timer = timers_t::none;
    std::recursive_mutex lock;
    listener_t key_listener;
    // Data ready: the queue holds a byte and its head is not a delay marker.
    // The host reads it from its own thread.
    std::atomic<bool> scan_code_waiting{false};
    std::deque<uint8_t> queue;
    uint8_t key_state[256] = {};

private:
    uint8_t pop_scancode();
    void update_status();
    void deliver();
    void drop_delay();
    void arm_keyboard(uint64_t divisor);
};

// The BIOS key word (scan code high, character low) of a key in a column:
// 0 normal, 1 Shift, 2 Caps Lock, 3 Ctrl, 4 Alt; other columns are normal.
uint16_t scancode_to_bios_key(uint8_t code, uint8_t column);
