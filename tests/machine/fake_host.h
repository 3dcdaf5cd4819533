#pragma once

// A headless host: a clock that tests drive, captured console, warnings and
// status lines, a fatal error that throws, and the flat reservation; and a
// host whose mouse pointer tests move.

#include "cpu/interface.h"
#include "host_port/os_interface.h"
#include "lib/exception.h"
#include "lib/string.h"
#include "tests/cpu/test_machine.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace machine_test {

using i386::testing::committed_space_t;

class fake_host_t : public os_interface_t {
public:
    static constexpr uint64_t tps = 1000000000;  // nanosecond ticks

    // The clock: `sleep_until(t)` moves it to t, 0 adds a millisecond, all
    // ones (the pause wait) returns at once. With `step_per_read` every read
    // also moves it on. Host threads read it too (a stop request times its
    // end), so it is atomic as a real clock is safe to read anywhere.
    std::atomic<uint64_t> time = 1000;
    uint64_t step_per_read = 0;
    std::vector<uint64_t> sleeps;
    uint32_t pause_waits = 0;
    // While it answers true (work still running on host threads), a sleep
    // first waits for it, a real millisecond at a time and at most a second:
    // the host's work takes no fake time, so a guest's wait for its result
    // does not time out because a loaded machine was slow to do it.
    std::function<bool()> hold_clock;

    std::string console;
    std::vector<std::string> warnings;
    std::vector<std::string> status;
    std::vector<std::string> reports;
    std::string fatal;
    input_state_t stick;
    uint32_t memory_interfaces_made = 0;
    std::filesystem::path program_folder;
    // The folders and URLs the machine asked the host to open.
    std::vector<std::string> opened;
    // How often the machine handed the close question back to the host.
    uint32_t close_questions = 0;

    void ask_close() override { ++close_questions; }

    uint64_t now() override { return time += step_per_read; }
    uint64_t ticks_per_second() override { return tps; }
    int64_t sleep_until(uint64_t target) override
    {
        if (target == ~uint64_t{0}) {
            ++pause_waits;
            return 0;
        }
        for (int held = 0; hold_clock && held < 1000 && hold_clock(); ++held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sleeps.push_back(target);
        if (target == 0)
            time += tps / 1000;
        else if (target > time)
            time = target;
        return 0;
    }
    void console_printf(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        console += format_text(format, args);
        va_end(args);
    }
    void warning(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        warnings.push_back(format_text(format, args));
        va_end(args);
    }
    [[noreturn]] void fatal_error(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        fatal = "FATAL ERROR: " + format_text(format, args);
        va_end(args);
        throw zul::string_exception_t(std::string_view(fatal));
    }
    void show_status(int line, uint64_t duration, const zul::bitmap_t<uint32_t>*, const char* text) override
    {
        status.push_back(std::to_string(line) + " " + std::to_string(duration) + " " + (text ? text : "(clear)"));
    }
    void report_error(const char* text, std::function<void(bool)>) override { reports.push_back(text); }
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        ++memory_interfaces_made;
        return new committed_space_t(size);
    }
    void joystick_read(input_state_t* state) override { *state = stick; }

    bool start_system(system_t*) override { return false; }
    run_result_t run(const char*) override { return {}; }
    void stop_system(bool) override {}
    void wake() override {}
    void mouse_read(input_state_t*, bool) override {}
    void mouse_set_position(float, float) override {}
    uint32_t joystick_caps(uint32_t*, uint32_t*, uint32_t*) override { return 0; }
    std::filesystem::path program_path() override { return program_folder; }
    std::filesystem::path user_path() override { return {}; }
    std::vector<zul::string_t<char>> game_search_roots() override { return {}; }
    bool is_cdrom_path(const std::filesystem::path&) override { return false; }
    void open_folder(const std::filesystem::path& path) override { opened.push_back(path.string()); }
    void choice_dialog(const char*, const char*, const char*, const char*, const char*,
                       std::function<void(int)>) override
    {
    }
    void set_paused(bool) override {}
    void frame_update() override {}
    void open_url(const char* url) override { opened.push_back(url); }
    http_response_t http_transfer(const char*, const zul::safe_buffer_t&) override { return {}; }
    zul::string_t<char> diagnostic_text() override { return {}; }

private:
    static std::string format_text(const char* format, va_list args) __attribute__((format(printf, 1, 0)))
    {
        zul::string_t<char> text;
        text.append_vformat(format, args);
        return text;
    }
};

// The fake host with a pointer the test moves: an absolute position as
// fractions of the game image, a relative motion, and the buttons.
class pointer_host_t : public fake_host_t {
public:
    void mouse_read(input_state_t* state, bool relative) override
    {
        state->buttons = buttons;
        state->axes[0] = relative ? motion_x : fx;
        state->axes[1] = relative ? motion_y : fy;
    }
    void mouse_set_position(float x, float y) override { moved_to.emplace_back(x, y); }

    uint32_t buttons = 0;
    float fx = 0.5f, fy = 0.5f;
    float motion_x = 0, motion_y = 0;
    std::vector<std::pair<float, float>> moved_to;
};

} // namespace machine_test
