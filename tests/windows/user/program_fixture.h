#pragma once

// A win32 machine on the fake host for one Windows program of the window
// manager's tests: C: on a host folder the test reads afterwards, D: on the
// folder of the built programs, and a limit of 60 s of host time, after
// which the machine is stopped. The fake clock stands while host jobs run,
// as a program's own time limits expect of a host that is not loaded.

#include "tests/fs/fs_test_support.h"
#include "tests/machine/machine_fixture.h"

#include "lib/exception.h"
#include "board/system.h"
#include "windows/core/windows.h"

#include <filesystem>
#include <string>

namespace windows_test {

class program_fixture_t : public machine_test::machine_fixture_t {
protected:
    explicit program_fixture_t(const char* programs)
    {
        drives.mount("C:", output.root, "", 0, false);
        drives.mount("D:", programs, "", 0, false);
    }
    // The machine lets go of the drives before their folders go.
    ~program_fixture_t() override
    {
        host.hold_clock = nullptr;
        machine.reset();
    }

    // Runs the program to its end: "" then, else the text of the error
    // that ended the run.
    std::string run_program(const char* path)
    {
        config.mips = 8;
        start(osenv_t::win32);
        host.hold_clock = [this] { return machine->windows->job_workers.busy_count() != 0; };
        const timers_t::id_t limit = machine->timers.add_timer("Test limit", [this](timers_t::id_t, uint64_t) {
            timed_out = true;
            machine->request_stop(2);
        });
        machine->timers.set_timer(limit, config.host->now() + 60 * machine_test::fake_host_t::tps, 0);
        program_starting();
        try {
            machine->execute(path);
        } catch (const zul::string_exception_t& error) {
            return error.what();
        }
        return timed_out ? "the program ran past 60 s" : "";
    }

    // The machine is made, the program not yet started.
    virtual void program_starting() {}

    // What the program wrote to C:\<name>; "" when it wrote no such file.
    std::string output_file(const std::string& name) const
    {
        const auto path = output / name;
        return std::filesystem::exists(path) ? fs_test::read_host_file(path) : "";
    }

    fs_test::temp_folder_t output;
    bool timed_out = false;
};

} // namespace windows_test
