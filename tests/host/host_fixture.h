#pragma once

#include "fake_sdl.h"
#include "stand_ins.h"

#include "fs/filesystem_collection.h"
#include "host/os_interface_sdl_base.h"
#include "lib/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

// A host whose 60 Hz tick also runs a step of the test on the main thread.
class hooked_host_t : public os_interface_sdl_base_t {
public:
    using os_interface_sdl_base_t::os_interface_sdl_base_t;
    void frame_update() override
    {
        os_interface_sdl_base_t::frame_update();
        if (on_tick)
            on_tick(++ticks);
    }
    std::function<void(int)> on_tick;
    int ticks = 0;
};

// A host on the fake SDL with a settings document in a scratch user folder,
// and a stand-in machine that the tests bind as they need.
class host_fixture_t : public ::testing::Test {
protected:
    host_fixture_t()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("velmox-host-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        stand_in_log.take();
        stand_in_execute = nullptr;
        stand_in_pull = nullptr;
        stand_in_windows_takes_close = false;
        stand_in_host = nullptr;
        stand_in_cdda = nullptr;
        stand_in_exit_deadline = 0;
        machine.config = &config;
        machine.video = &video;
        machine.audio = &audio;
        machine.keyboard = &keyboard;
        machine.ticks_per_second = fake_sdl_t::frequency;
    }
    ~host_fixture_t() override
    {
        host.reset();
        if (cpu)
            i386::i386_t::destroy(cpu);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    template <typename host_t = os_interface_sdl_base_t, typename... extra_t>
    host_t& make_host(extra_t&&... extra)
    {
        auto made = std::make_unique<host_t>(sdl, folder, folder, filesystems, settings, std::forward<extra_t>(extra)...);
        host_t& result = *made;
        host = std::move(made);
        stand_in_host = host.get();
        return result;
    }
    // A host with the machine bound and its window open, past the first
    // quarter second of its loop, with the stand-ins' log emptied.
    template <typename host_t = os_interface_sdl_base_t>
    host_t& bound_host()
    {
        host_t& h = make_host<host_t>();
        h.system = &machine;
        h.create_window();
        h.run_start = h.now() - fake_sdl_t::frequency;
        stand_in_log.take();
        return h;
    }
    // A real CPU, so that the pause can end its slice.
    void give_cpu()
    {
        cpu = i386::i386_t::create(&cpu_host, 64 * 1024, false);
        machine.cpu = cpu;
    }
    SDL_Event key_event(uint32_t type, int scancode, SDL_Keycode key = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        event.key.keysym.sym = key;
        return event;
    }

    std::filesystem::path folder;
    fake_sdl_t sdl;
    filesystem_collection_t filesystems;
    config_file_t settings;
    system_config_t config;
    video_system_t video;
    audio_system_t audio;
    keyboard_t keyboard{machine};
    system_t machine{config};
    i386::i386_interface_t cpu_host;
    i386::i386_t* cpu = nullptr;
    std::unique_ptr<os_interface_sdl_base_t> host;
};
