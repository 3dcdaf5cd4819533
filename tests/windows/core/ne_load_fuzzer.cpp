// Loads the input as C:\FUZZ.EXE into a hand-built 16-bit process, with the
// emulated 16-bit modules and the kit's DLL beside it. The loader's
// documented errors are fine, but a failed load must leave the process as
// it was: the same modules, free address space, LDT and instance map. A
// success is undone the same way. Any other exception, a crash or a changed
// process is a fault.

#include "tests/windows/core/loader_fuzz_world.h"
#include "tests/windows/core/loader_support.h"
#include "tests/windows/ne_kit/samples.h"

#include "lib/exception.h"
#include "windows/core/ldt.h"

#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace {

struct state_t {
    std::set<uint32_t> modules;
    std::vector<std::pair<uint32_t, uint32_t>> free_space;
    std::vector<uint8_t> descriptors;
    std::map<uint16_t, uint32_t> instances;
    bool operator==(const state_t&) const = default;
};

// A 16-bit process on the paged CPU with a zeroed descriptor block and the
// emulated 16-bit modules, KITDLL.DLL beside C:\FUZZ.EXE.
struct world_t : windows_test::loader_fuzz_world_t {
    world_t() : loader_fuzz_world_t("velmox-ne-fuzz")
    {
        const std::vector<uint8_t> dll = ne_kit::kit_dll().build();
        std::ofstream(folder / "KITDLL.DLL", std::ios::binary)
            .write(reinterpret_cast<const char*>(dll.data()), std::streamsize(dll.size()));
        windows::windows_t& w = *machine->windows;
        auto emulated = std::make_unique<windows::windows_process_t>(w, *paged_cpu, true);
        auto object = std::make_unique<windows::process_t>(*w.handle_table, w.take_process_id(), 0, w.running_process,
                                                           std::move(emulated));
        windows::process_t* made = object.get();
        process = windows::live_handle_t<windows::process_t>(w.handle_table->allocate(std::move(object)), made);
        w.processes.push_back(process);
        p = process->process.get();
        p->descriptor_tables = descriptor_block.data();
        p->current_directory = "C:\\";
        p->create_api_stubs();
    }

    state_t state() const
    {
        state_t now;
        for (const auto& [handle, module] : p->modules)
            now.modules.insert(handle);
        now.free_space = windows_test::joined_free_space(p->va);
        now.descriptors.assign(descriptor_block.begin(), descriptor_block.begin() + windows::ldt_t::cursor_offset);
        now.instances = p->instance_map16;
        return now;
    }
};

world_t& the_world()
{
    static world_t world;
    return world;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    the_world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    world_t& world = the_world();
    world.write_input(data, size);
    const state_t before = world.state();
    try {
        world.p->ne_load("FUZZ.EXE", 0);
        // Undone by hand: the modules the load registered go again, with
        // their selectors and instances.
        for (uint32_t handle : world.state().modules) {
            if (before.modules.count(handle))
                continue;
            const windows::guest_block_t& image = world.p->modules.at(handle)->image;
            windows::ldt_t(world.p->descriptor_tables)
                .release_range(image.guest_address, image.guest_address + image.capacity);
            world.p->instance_map16.erase(uint16_t(handle >> 12));
            world.p->modules.erase(handle);
        }
    } catch (const zul::string_exception_t&) {
    }
    if (!(world.state() == before))
        __builtin_trap();
    return 0;
}
