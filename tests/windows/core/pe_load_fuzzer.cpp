// Loads the input as C:\FUZZ.EXE into a win32 process on a paged CPU, with
// the fixture DLLs beside it. The loader's documented errors are fine, but
// a failed load must leave the process as it was: the same modules and the
// same free address space. A success is undone the same way. Any other
// exception, a crash or a changed process is a fault.

#include "tests/cpu/flat_fixture.h"
#include "tests/machine/machine_fixture.h"
#include "tests/windows/core/loader_support.h"

#include "cpu/i386.h"
#include "lib/exception.h"
#include "machine/system.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

using free_space_t = std::vector<std::pair<uint32_t, uint32_t>>;

// The machine fixture's win32 machine, with C: on a host folder.
struct world_t : machine_test::machine_fixture_t {
    world_t()
    {
        folder = stdfs::temp_directory_path() / ("velmox-pe-fuzz-" + std::to_string(getpid()));
        stdfs::create_directories(folder);
        for (const char* dll : {"gamedll.dll", "fwd.dll", "ring_a.dll", "ring_b.dll"}) {
            std::error_code ignored;
            stdfs::copy_file(stdfs::path(VELMOX_PE_FIXTURES) / dll, folder / dll,
                             stdfs::copy_options::overwrite_existing, ignored);
        }
        drives.clear();
        drives.mount("C:", folder, "", 0, false);
        drives.set_current_directory("C:\\");
        make(osenv_t::win32);

        i386::i386_t* cpu = i386::i386_t::create(&cpu_host, 0x100000, false);
        process = windows_test::add_loader_process(*machine->windows, *cpu, "C:\\");
        p = process->process.get();
        // The CPUs live in memory the leak checker does not scan.
        memory_interfaces[0] = machine->cpu->mem_iface;
        memory_interfaces[1] = cpu->mem_iface;
    }
    // The machine goes while the paged CPU's host still lives.
    ~world_t() override
    {
        process.reset();
        machine.reset();
        std::error_code ignored;
        stdfs::remove_all(folder, ignored);
    }
    void TestBody() override {}

    free_space_t free_space() const { return windows_test::joined_free_space(p->va); }
    std::set<uint32_t> module_handles() const
    {
        std::set<uint32_t> handles;
        for (const auto& [handle, module] : p->modules)
            handles.insert(handle);
        return handles;
    }

    i386::testing::host_machine_t cpu_host;
    stdfs::path folder;
    windows::live_handle_t<windows::process_t> process;
    windows::windows_process_t* p = nullptr;
    i386::i386_memory_interface_t* memory_interfaces[2] = {};
};

world_t& the_world()
{
    static world_t world;
    return world;
}

} // namespace

// The machine is made once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    the_world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    world_t& world = the_world();
    std::ofstream(world.folder / "FUZZ.EXE", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                     std::streamsize(size));
    const std::set<uint32_t> modules = world.module_handles();
    const free_space_t space = world.free_space();
    try {
        world.p->pe_load("FUZZ.EXE", 0);
        // Undone by hand: the modules the load registered go again.
        for (uint32_t handle : world.module_handles())
            if (!modules.count(handle))
                world.p->modules.erase(handle);
    } catch (const zul::string_exception_t&) {
    }
    if (world.module_handles() != modules || world.free_space() != space)
        __builtin_trap();
    return 0;
}
