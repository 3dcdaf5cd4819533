// Loads the input as C:\FUZZ.EXE into a win32 process on a paged CPU, with
// the fixture DLLs beside it. The loader's documented errors are fine, but
// a failed load must leave the process as it was: the same modules and the
// same free address space. A success is undone the same way. Any other
// exception, a crash or a changed process is a fault.

#include "tests/windows/core/loader_fuzz_world.h"
#include "tests/windows/core/loader_support.h"

#include "lib/exception.h"

#include <filesystem>
#include <set>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

using free_space_t = std::vector<std::pair<uint32_t, uint32_t>>;

// A win32 process on the paged CPU, with the fixture DLLs beside C:\FUZZ.EXE.
struct world_t : windows_test::loader_fuzz_world_t {
    world_t() : loader_fuzz_world_t("velmox-pe-fuzz")
    {
        for (const char* dll : {"gamedll.dll", "fwd.dll", "ring_a.dll", "ring_b.dll"}) {
            std::error_code ignored;
            stdfs::copy_file(stdfs::path(VELMOX_PE_FIXTURES) / dll, folder / dll,
                             stdfs::copy_options::overwrite_existing, ignored);
        }
        process = windows_test::add_loader_process(*machine->windows, *paged_cpu, "C:\\");
        p = process->process.get();
    }

    free_space_t free_space() const { return windows_test::joined_free_space(p->va); }
    std::set<uint32_t> module_handles() const
    {
        std::set<uint32_t> handles;
        for (const auto& [handle, module] : p->modules)
            handles.insert(handle);
        return handles;
    }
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
    world.write_input(data, size);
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
