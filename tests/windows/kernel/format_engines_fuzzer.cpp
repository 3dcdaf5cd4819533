// Runs the printf engine's three instances and sscanf on a guest format and
// slots from the input, on CPUs with holes and read-only pages next to the
// data. A format the engines refuse ends the run (the fatal error's
// exception), a bad pointer raises the guest's #PF; anything else, a crash
// or a sanitizer report is a fault.

#include "tests/cpu/flat_fixture.h"
#include "tests/machine/machine_fixture.h"

#include "cpu/exception.h"
#include "cpu/i386.h"
#include "lib/exception.h"
#include "board/system.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The CPUs live in memory the leak checker does not scan; their memory
// interfaces are kept reachable here.
i386::i386_memory_interface_t* memory_interfaces[3];

// The machine fixture's win32 machine, with a flat and a paged process of
// its environment.
struct world_t : machine_test::machine_fixture_t {
    world_t()
    {
        make(osenv_t::win32);
        if (!i386::testing::map_pages_with_holes(*flat.cpu))
            std::abort();
        flat_process = std::make_unique<windows::windows_process_t>(*machine->windows, *flat.cpu, false);
        paged_cpu.reset(i386::i386_t::create(&paged_host, 0x100000, false));
        paged_process = std::make_unique<windows::windows_process_t>(*machine->windows, *paged_cpu, true);
        descriptor_tables.assign(0x10900, 0);
        paged_process->descriptor_tables = descriptor_tables.data();
        memory_interfaces[0] = machine->cpu->mem_iface;
        memory_interfaces[1] = flat.cpu->mem_iface;
        memory_interfaces[2] = paged_cpu->mem_iface;
    }
    ~world_t() override
    {
        flat_process.reset();
        paged_process.reset();
        machine.reset();
    }
    void TestBody() override {}
    using machine_fixture_t::host;

    i386::testing::flat_cpu_t flat;
    i386::testing::test_machine_t paged_host;
    i386::testing::cpu_ptr_t paged_cpu;
    std::unique_ptr<windows::windows_process_t> flat_process;
    std::unique_ptr<windows::windows_process_t> paged_process;
    std::vector<uint8_t> descriptor_tables;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static world_t world;
    if (size < 2)
        return 0;
    const uint8_t engine = data[0] % 4;
    windows::windows_process_t& p = engine == 2 ? *world.paged_process : *world.flat_process;
    i386::i386_t& cpu = *p.cpu;
    // The format from 10000h, the slots (and descriptors) from 11000h; both
    // may run on into the read-only page and the hole on the flat CPU.
    const size_t format_size = std::min<size_t>(data[1] * 16, size - 2);
    const std::vector<uint8_t> zeros(0x2000, 0);
    cpu.memory_write_block(0x10000, zeros.data(), 0x2000, false);
    cpu.memory_write_block(0x10000, data + 2, uint32_t(std::min<size_t>(format_size, 0x1000)), false);
    const size_t slots_size = std::min<size_t>(size - 2 - format_size, 0x1000);
    cpu.memory_write_block(0x11000, data + 2 + format_size, uint32_t(slots_size), false);
    if (engine == 2)
        std::memcpy(world.descriptor_tables.data() + 0x40 + 0x1000, data + 2 + format_size, std::min<size_t>(slots_size, 0x800));
    cpu.regs[i386::ESP] = 0x11000 - 12;
    try {
        switch (engine) {
        case 0: p.printf_core<false, 32>(0, 0x10000, 0x11000); break;
        case 1: p.printf_core<true, 32>(0, 0x10000, 0x11000); break;
        case 2: p.printf_core<false, 16>(0, 0x10000, 0x11000); break;
        default: p.sscanf(0x10800, 0x10000); break;
        }
    } catch (const zul::string_exception_t&) {
    } catch (const i386::i386_exception_t&) {
    }
    cpu.pending_vector = 0;
    world.host.reports.clear();
    world.host.fatal.clear();
    return 0;
}
