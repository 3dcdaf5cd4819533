#pragma once

#include <atomic>
#include <cstdint>

// The emulated machine of one game launch, as far as the host interface uses
// it. The machine owns every component listed here; a pointer is null when
// this machine has no such component.

namespace i386 {
class i386_t;
}
namespace windows {
class windows_t;
}
class audio_system_t;
class cdrom_t;
class cga_t;
class hercules_t;
class keyboard_t;
class midi_t;
class vga_t;
class video_system_t;
struct system_config_t;

class system_t {
public:
    // Wires the devices and creates the timers ("Exit" among them); called once
    // before the emulation thread starts.
    void start();
    // Interprets the launch text and runs the machine until it stops, on the
    // calling (emulation) thread; throws on failures.
    void execute(const char* launch_text);
    // Thread-safe stop request: stores `new_state` (1 by the user, 2 by the
    // host) and arms "Exit" one second of host time ahead.
    void request_stop(uint32_t new_state);
    // 0 normal; 1 or less patches idle loops; above 1 restores them; 3 and
    // above also disables throttling.
    void set_speed_level(uint32_t level);
    // Forwards to the host's status lines; line -1 is the top line.
    void show_status(int line, uint64_t duration, const char* format, ...) __attribute__((format(printf, 4, 5)));

    system_config_t* config = nullptr;
    i386::i386_t* cpu = nullptr;
    audio_system_t* audio = nullptr;
    windows::windows_t* windows = nullptr;
    cdrom_t* cdrom = nullptr;
    video_system_t* video = nullptr;
    keyboard_t* keyboard = nullptr;
    cga_t* cga = nullptr;
    vga_t* vga = nullptr;
    hercules_t* hercules = nullptr;
    midi_t* midi = nullptr;

    // 1 while the run loop executes.
    std::atomic<uint8_t> running{0};
    // 0 running, 1 stop asked by the user, 2 stop asked by the host, 3 the
    // program ended, 4 the run loop failed.
    std::atomic<uint32_t> state{0};
    // The run-loop request taken between slices; 4 enters the host's pause
    // wait. Raised only with a compare-and-exchange that keeps higher values.
    std::atomic<uint32_t> idle_request{0};
    uint64_t ticks_per_second = 0;

    // Figures of the last second of host time.
    uint32_t stat_instructions = 0;
    uint32_t stat_idle_us = 0;
    uint32_t stat_sleep_us = 0;
    uint32_t stat_throttle_us = 0;
};
