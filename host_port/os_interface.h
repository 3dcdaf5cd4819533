#pragma once

// The host as the emulated machine, the front end and start-up see it: one
// object per process, reached only through these operations.

#include "lib/string.h"

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace i386 {
class i386_memory_interface_t;
}
namespace zul {
class safe_buffer_t;
template <typename T>
class bitmap_t;
}
class cdda_backend_t;
class filesystem_collection_t;
class midi_backend_t;
class system_t;
// The MT-32 emulation library's service table; its layout belongs to the
// MT-32 back end.
struct mt32emu_service_t;

// Mouse and joystick state; all 40 bytes are zeroed before filling.
struct input_state_t {
    uint32_t buttons = 0;  // bit n = button n
    uint8_t hats[4] = {};  // SDL hat values
    float axes[8] = {};
};
static_assert(sizeof(input_state_t) == 40);

struct http_response_t {
    uint32_t status = 0;
    std::vector<uint8_t> body;
};

// A host MIDI output; kind 0 a plain port, 1 a General MIDI software
// synthesiser, 2 an MT-32 emulator.
struct midi_port_t {
    zul::string_t<char> name;
    uint32_t kind = 0;
    bool operator==(const midi_port_t&) const = default;
};

struct run_result_t {
    bool restart = false;
    zul::string_t<char> error;
};

class os_interface_t {
public:
    virtual ~os_interface_t() = default;

    // Binds the machine, opens window, joystick and audio, starts the machine.
    virtual bool start_system(system_t* machine) = 0;
    // Runs the emulation thread and the 60 Hz host loop until the machine stops.
    virtual run_result_t run(const char* launch_text) = 0;
    // Closes audio and joystick, waits for held keys, hides the window on request.
    virtual void stop_system(bool hide_window) = 0;
    // A frame is finished: present the newest one. Any thread.
    virtual void wake() = 0;
    // Asks the user whether to end the game, as the host window's close does
    // when the game leaves it to the host. Any thread.
    virtual void ask_close() {}
    // Shows (text) or clears (null text) status line < 0 top, 0 middle, > 0
    // bottom, for `duration` counter ticks (0 = one hour). Any thread.
    // The image, shown left of the text, must live while the line shows it.
    virtual void show_status(int line, uint64_t duration, const zul::bitmap_t<uint32_t>* image,
                             const char* text) = 0;
    // The CD audio of a real disc in a host folder, for `machine` or, to read
    // only its track list, for none; null when this host cannot play one.
    virtual std::unique_ptr<cdda_backend_t> create_cdda_backend(system_t* /*machine*/,
                                                               const std::filesystem::path& /*root*/) {
        return nullptr;
    }
    // A new back end for the MIDI generator, which owns it (a plain pointer:
    // the class is complete only on the sound side). Throws
    // `zul::string_exception_t` when none can be built; null when this host
    // has no MIDI back ends.
    virtual midi_backend_t* create_midi_backend(system_t&, bool, const char*) { return nullptr; }
    // The MT-32 library's service table, when the library was loaded.
    virtual bool get_mt32emu_service(const mt32emu_service_t**) { return false; }
    virtual void mouse_read(input_state_t* state, bool relative) = 0;
    // x and y are fractions of the game image.
    virtual void mouse_set_position(float x, float y) = 0;
    virtual void joystick_read(input_state_t* state) = 0;
    // Stores the open joystick's counts (zeros without one); returns the axes.
    virtual uint32_t joystick_caps(uint32_t* buttons, uint32_t* hats, uint32_t* axes) = 0;
    // Host time in counter ticks, less the time spent paused; never goes back.
    virtual uint64_t now() = 0;
    virtual uint64_t ticks_per_second() = 0;
    // Adaptive sleep; the all-ones target is the pause wait.
    virtual int64_t sleep_until(uint64_t target) = 0;
    virtual std::filesystem::path program_path() = 0;
    virtual std::filesystem::path user_path() = 0;
    // The drives of the program's own resource files; null without them.
    virtual filesystem_collection_t* resource_files() { return nullptr; }
    virtual std::vector<zul::string_t<char>> game_search_roots() = 0;
    // Whether the host path lies on a CD-ROM volume; false when the volume
    // cannot be queried.
    virtual bool is_cdrom_path(const std::filesystem::path& path) = 0;
    virtual void open_folder(const std::filesystem::path& path) = 0;
    // Owned by the caller; null when no reservation can be made.
    virtual i386::i386_memory_interface_t* create_memory_interface(uint64_t size) = 0;
    virtual void report_error(const char* text, std::function<void(bool)> completion) = 0;
    // Whether `report_error` would send anything: an address is set and the
    // user has not turned reports off.
    virtual bool sends_reports() { return false; }
    // The variant key that reports name in "descvar"; null or empty for none.
    virtual void set_report_variant(const char*) {}
    // Sends "Unexpected exception caught" with the back trace and waits for
    // it at most 5 seconds, spinning on standard error; the catch-all
    // handlers' last word. Nothing on a host that sends no reports.
    virtual void report_unexpected_exception() {}
    // Cancels the requests still in flight (the version check's, a report)
    // and joins their threads: what the process does before it exits.
    virtual void finish_requests() {}
    // Queues a message box for the main thread; labels may be null. Any thread.
    virtual void choice_dialog(const char* title, const char* text, const char* button1, const char* button2,
                               const char* button3, std::function<void(int)> completion) = 0;
    virtual void console_printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void warning(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    [[noreturn]] virtual void fatal_error(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void set_paused(bool paused) = 0;
    // The 60 Hz game tick; `run` only, under the host lock.
    virtual void frame_update() = 0;
    virtual std::vector<midi_port_t> midi_port_list() { return {}; }
    virtual void open_url(const char* url) = 0;
    virtual http_response_t http_transfer(const char* url, const zul::safe_buffer_t& body) = 0;
    virtual zul::string_t<char> diagnostic_text() = 0;
};
