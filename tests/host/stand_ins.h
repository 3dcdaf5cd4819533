#pragma once

// Stand-in bodies for the machine and audio members the host calls,
// for one test program each (include from exactly one file). They record
// their calls; `execute` runs whatever the test gives it. The frame and its
// converters are the video system's own.

#include "audio/audio_system.h"
#include "audio/devices/midi.h"
#include "cpu/i386.h"
#include "dos/cdrom.h"
#include "game/system_config.h"
#include "host_port/os_interface.h"
#include "lib/exception.h"
#include "board/bios.h"
#include "board/keyboard.h"
#include "board/system.h"
#include "video/video_device.h"
#include "video/video_system.h"
#include "windows/core/windows.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct stand_in_log_t {
    std::mutex lock;
    std::vector<std::string> calls;
    void add(std::string call)
    {
        std::lock_guard hold(lock);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> take()
    {
        std::lock_guard hold(lock);
        return std::exchange(calls, {});
    }
};
inline stand_in_log_t stand_in_log;

// Machine behaviour chosen by a test.
inline std::function<void(system_t&, const char*)> stand_in_execute;
inline std::function<void(float*, uint32_t)> stand_in_pull;
inline bool stand_in_windows_takes_close = false;
// The host that arms the stand-in's "Exit" deadline.
inline os_interface_t* stand_in_host = nullptr;
inline std::atomic<uint64_t> stand_in_exit_deadline{0};

// The machine itself is bare here: the tests bind the parts they need.
system_t::system_t(system_config_t& configuration)
    : host(nullptr), config(&configuration), desc(nullptr), audio_clock(nullptr), timers(*this, 0)
{
}
system_t::~system_t() = default;
zul::logger_t* system_t::logger(const char*) { return nullptr; }
// A Windows process's multimedia timers give their machine timers back.
void timers_t::remove_timer(id_t) {}
i386::i386_memory_interface_t* system_t::create_memory_interface(uint64_t) { return nullptr; }
void system_t::fatal_error(const char* format, ...) { throw zul::string_exception_t(std::string_view(format)); }
uint8_t system_t::interrupt_acknowledge() { return 0; }
void system_t::interrupt_return() {}
void system_t::custom_op(uint16_t) {}
uint16_t system_t::idle_trap(uint16_t token) { return token; }
uint64_t system_t::divide_overflow(bool, uint32_t, uint64_t quotient) { return quotient; }
void system_t::start() { stand_in_log.add("start"); }
void system_t::execute(const char* launch_text)
{
    stand_in_log.add(std::string("execute ") + launch_text);
    if (stand_in_execute)
        stand_in_execute(*this, launch_text);
}
void system_t::request_stop(uint32_t new_state)
{
    state.store(new_state);
    if (stand_in_host)
        stand_in_exit_deadline = stand_in_host->now() + stand_in_host->ticks_per_second();
    stand_in_log.add("request_stop " + std::to_string(new_state));
}
void system_t::raise_idle_request(uint32_t level) { stand_in_log.add("idle " + std::to_string(level)); }
void system_t::set_speed_level(uint32_t level) { stand_in_log.add("speed " + std::to_string(level)); }
void system_t::show_status(int line, uint64_t, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    stand_in_log.add("status " + std::to_string(line) + " " + text);
}

void keyboard_t::key_down(uint8_t code) { stand_in_log.add("down " + std::to_string(code)); }
void keyboard_t::key_up(uint8_t code) { stand_in_log.add("up " + std::to_string(code)); }
void keyboard_t::release_all() { stand_in_log.add("release_all"); }

void audio_generator_t::queue_event(uint64_t word) { stand_in_log.add("event " + std::to_string(word)); }

// The MPU-401 without a back end: the host only queues on its generator.
midi_parser_t::midi_parser_t(queue_t) {}
midi_generator_t::midi_generator_t(audio_system_t*, bool mt32, const std::string&, const midi_backend_candidates_t&)
    : parser(nullptr), mt32(mt32)
{
}
midi_generator_t::~midi_generator_t() = default;
void midi_generator_t::generate_frames(float*, uint32_t, float) {}
void midi_generator_t::process_event(uint64_t, std::vector<uint8_t>&) {}
bool midi_generator_t::try_immediate(audio_event_t&) { return false; }
midi_t::midi_t(system_t& machine, bool mt32)
    : system(machine), generator(nullptr, mt32, "", {}), logger(nullptr), mt32(mt32)
{
}
audio_generator_t* audio_system_t::generator_at(uint32_t) { return nullptr; }
void audio_system_t::pull(float* output, uint32_t frames)
{
    stand_in_log.add("pull " + std::to_string(frames));
    if (stand_in_pull)
        stand_in_pull(output, frames);
}

cdrom_t::cdrom_t(system_t& machine) : system(machine), log(nullptr) {}
cdrom_t::~cdrom_t() = default;
void cdrom_t::set_cdda_volume(float gain) { stand_in_log.add("cdda " + std::to_string(gain)); }
// A test gives the drive a CD-audio generator by pointing this at one.
inline cdda_generator_t* stand_in_cdda = nullptr;
cdda_generator_t* cdrom_t::get_cdda_generator(bool) { return stand_in_cdda; }
void cdrom_t::disc_changed() { stand_in_log.add("disc_changed"); }
// The Windows environment is the real one, apart from its answer to the
// close button. Its display base comes without the video BIOS, which would
// bring the machine's BIOS along.
bool windows::windows_t::host_close_request()
{
    stand_in_log.add("host_close_request");
    return stand_in_windows_takes_close;
}
video_device_t::video_device_t(video_system_t& video_system) : video(video_system), logger(nullptr)
{
    video_system.current = this;
}
void video_device_t::int10(i386::i386_t&) {}
// Sanitized builds check member access through a card's type, which brings
// the video devices along, and with them the BIOS data area and timers.
uint16_t bios_t::bda_read16(uint32_t) { return 0; }
void bios_t::bda_write16(uint32_t, uint16_t) {}
uint8_t bios_t::bda_read8(uint32_t) { return 0; }
void bios_t::bda_write8(uint32_t, uint8_t) {}
timers_t::id_t timers_t::add_timer(const char*, callback_t) { return 0; }
void timers_t::set_timer(id_t, uint64_t, uint64_t) {}
