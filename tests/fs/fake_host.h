/*
 * Lets file system code that needs a host run in a test without a real platform behind it. A test
 * sets `cdrom` to the folder that should count as a disc, runs the code, then looks in
 * `cdda_requests` to see which folders were asked for audio. The other calls return at once with
 * empty, zero or false results, except the fatal error, which ends the process.
 */
#pragma once

// A host that answers only the CD-ROM question; everything else is inert.

#include <cstdlib>
#include <vector>

#include "host_port/os_interface.h"

namespace fs_test {

class fake_host_t : public os_interface_t {
public:
    std::filesystem::path cdrom;  // the one folder that lies on a CD-ROM
    std::vector<std::filesystem::path> cdda_requests;  // folders asked for their CD audio

    // Compares the paths as written, so a folder below `cdrom` does not count. The empty check
    // keeps an empty path from matching while no disc is set.
    bool is_cdrom_path(const std::filesystem::path& path) override { return !cdrom.empty() && path == cdrom; }

    bool start_system(system_t*) override { return false; }
    run_result_t run(const char*) override { return {}; }
    void stop_system(bool) override {}
    void wake() override {}
    void show_status(int, uint64_t, const zul::bitmap_t<uint32_t>*, const char*) override {}
    // Notes every request in order, repeats included, and hands back no backend, so callers must
    // cope with null.
    std::unique_ptr<cdda_backend_t> create_cdda_backend(system_t*, const std::filesystem::path& root) override {
        cdda_requests.push_back(root);
        return nullptr;
    }
    void mouse_read(input_state_t*, bool) override {}
    void mouse_set_position(float, float) override {}
    void joystick_read(input_state_t*) override {}
    uint32_t joystick_caps(uint32_t*, uint32_t*, uint32_t*) override { return 0; }
    uint64_t now() override { return 0; }
    // Not zero, so that a caller may divide by it.
    uint64_t ticks_per_second() override { return 1; }
    int64_t sleep_until(uint64_t) override { return 0; }
    std::filesystem::path program_path() override { return {}; }
    std::filesystem::path user_path() override { return {}; }
    std::vector<zul::string_t<char>> game_search_roots() override { return {}; }
    void open_folder(const std::filesystem::path&) override {}
    i386::i386_memory_interface_t* create_memory_interface(uint64_t) override { return nullptr; }
    void report_error(const char*, std::function<void(bool)>) override {}
    void choice_dialog(const char*, const char*, const char*, const char*, const char*,
                       std::function<void(int)>) override {}
    void console_printf(const char*, ...) override {}
    void warning(const char*, ...) override {}
    // Must not return, because the declaration promises that to the compiler.
    [[noreturn]] void fatal_error(const char*, ...) override { std::abort(); }
    void set_paused(bool) override {}
    void frame_update() override {}
    void open_url(const char*) override {}
    http_response_t http_transfer(const char*, const zul::safe_buffer_t&) override { return {}; }
    zul::string_t<char> diagnostic_text() override { return {}; }
};

}  // namespace fs_test
