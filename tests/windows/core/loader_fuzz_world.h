#pragma once

// What the loader fuzzers share: the machine fixture's win32 machine with C:
// on a host folder of its own, a paged CPU for the process under test, and
// the input written there as C:\FUZZ.EXE.

#include "tests/cpu/flat_fixture.h"
#include "tests/machine/machine_fixture.h"

#include "cpu/i386.h"
#include "board/system.h"
#include "windows/core/process.h"
#include "windows/core/windows_process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace windows_test {

struct loader_fuzz_world_t : machine_test::machine_fixture_t {
    explicit loader_fuzz_world_t(const char* name)
    {
        folder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        drives.clear();
        drives.mount("C:", folder, "", 0, false);
        drives.set_current_directory("C:\\");
        make(osenv_t::win32);
        paged_cpu = i386::i386_t::create(&cpu_host, 0x100000, false);
        // The CPUs live in memory the leak checker does not scan.
        memory_interfaces[0] = machine->cpu->mem_iface;
        memory_interfaces[1] = paged_cpu->mem_iface;
    }
    // The machine goes while the paged CPU's host still lives.
    ~loader_fuzz_world_t() override
    {
        process.reset();
        machine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void TestBody() override {}

    void write_input(const uint8_t* data, size_t size) const
    {
        std::ofstream(folder / "FUZZ.EXE", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                   std::streamsize(size));
    }

    i386::testing::host_machine_t cpu_host;
    std::filesystem::path folder;
    i386::i386_t* paged_cpu = nullptr;
    // The descriptor tables of a hand-built 16-bit process, which must
    // outlive it.
    std::vector<uint8_t> descriptor_block = std::vector<uint8_t>(0x11000, 0);
    windows::live_handle_t<windows::process_t> process;
    windows::windows_process_t* p = nullptr;
    i386::i386_memory_interface_t* memory_interfaces[2] = {};
};

} // namespace windows_test
