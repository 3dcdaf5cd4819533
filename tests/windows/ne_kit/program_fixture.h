#pragma once

// A win32 machine that starts kit-made 16-bit programs from C:\GAME the way
// the launcher does, through create_process, and runs them for a while.

#include "tests/machine/machine_fixture.h"
#include "tests/windows/core/reserving_host.h"
#include "tests/windows/ne_kit/ne_kit.h"

#include "cpu/i386.h"
#include "windows/core/handle_table.h"
#include "windows/core/module.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace windows_test {

inline void put_module(filesystem_collection_t& drives, const std::string& path, const ne_kit::module_t& module)
{
    const std::vector<uint8_t> bytes = module.build();
    auto file = drives.open(path.c_str(), 2);
    ASSERT_TRUE(file) << path;
    file->write(bytes.data(), uint32_t(bytes.size()));
}

class ne_program_fixture_t : public machine_test::machine_fixture_t {
protected:
    ~ne_program_fixture_t() override { machine.reset(); }
    void SetUp() override
    {
        config.host = &space_host;
        start(osenv_t::win32);
        drives.make_directory("C:\\GAME");
    }
    void put(const char* name, const ne_kit::module_t& module) { put_module(drives, std::string("C:\\GAME\\") + name, module); }

    // The started game; the machine's run switches to it.
    windows::windows_process_t& launch(const char* program, const char16_t* arguments = u"",
                                       const std::map<std::string, std::string>& variables = {})
    {
        windows::windows_t& w = *machine->windows;
        drives.set_current_directory("C:\\GAME");
        windows::environment_map_t environment;
        for (const auto& [name, value] : variables)
            environment[name.c_str()] = value.c_str();
        const uint32_t handle = w.create_process(program, arguments, "C:\\GAME", environment, 0);
        EXPECT_NE(handle, 0u);
        return *static_cast<windows::process_t&>(*w.handle_table->lookup(handle)).process;
    }
    // Runs the machine in slices of 10 ms of the fake host's time until
    // `done`, for at most two seconds of host time: file work runs on host
    // threads, which the fake clock does not wait for. Every clock read
    // moves the clock on, so that a program that never waits ends its slice
    // too.
    template <class Done>
    bool run_until(Done done)
    {
        space_host.step_per_read = machine_test::fake_host_t::tps / 10000;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            const timers_t::id_t deadline =
                machine->timers.add_timer("deadline", [this](timers_t::id_t, uint64_t) { machine->state = 2; });
            machine->timers.set_timer(deadline, space_host.time + machine_test::fake_host_t::tps / 100, 0);
            machine->run();
            machine->timers.remove_timer(deadline);
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A word of the process at selector:offset.
    static uint16_t word_at(windows::windows_process_t& process, uint16_t selector, uint16_t offset)
    {
        uint8_t bytes[2] = {};
        process.cpu->memory_read_block(bytes, process.far_to_linear(selector, offset), 2, false);
        return uint16_t(bytes[0] | bytes[1] << 8);
    }

    reserving_host_t space_host;
};

} // namespace windows_test
