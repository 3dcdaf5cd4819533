// Guest instructions per second of the flat 32-bit register loop as a Win32
// console program (programs/register_loop32.c) launched by the machine on a
// free-running Windows environment (process start, slices, timers and exit
// included), beside the CPU core alone on the same image's bytes in a flat
// space of its own, which it runs without the machine for a little less
// than the program's length. The two figures should agree; both are rates
// of wall-clock time.

#include "tests/cpu/test_machine.h"
#include "tests/machine/machine_fixture.h"

#include "lib/safe_buffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using i386::i386_t;

constexpr const char* program_name = "loop32.exe";
// Fewer than the program's 1024 x 65536 x 5.
constexpr uint32_t core_instructions = 200'000'000;
constexpr uint32_t core_run = 1'000'000;

std::string program_path() { return std::string(VELMOX_PE_FIXTURES) + "/" + program_name; }

class bench_win32_t : public machine_test::machine_fixture_t {
public:
    bench_win32_t() { drives.mount("D:", VELMOX_PE_FIXTURES, "", 0, false); }
    // The machine lets go of the drives before their folders go.
    ~bench_win32_t() override { machine.reset(); }
    void TestBody() override {}

    // A Windows machine that runs as fast as the host can.
    void start_free_running()
    {
        config.mips = 1000;
        start(osenv_t::win32);
    }

    // Runs the program to its exit; the instructions it took.
    uint64_t launch()
    {
        const uint64_t before = machine->cpu->instruction_count;
        machine->execute((std::string("D:\\") + program_name).c_str());
        return machine->cpu->instruction_count - before;
    }
    bool ended() const { return machine->state == 3; }
};

void through_the_machine(benchmark::State& state)
{
    uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<bench_win32_t>();
        fixture->start_free_running();
        state.ResumeTiming();
        instructions += fixture->launch();
        state.PauseTiming();
        if (!fixture->ended())
            state.SkipWithError("the program did not end");
        fixture.reset();
        state.ResumeTiming();
    }
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

class flat_space_t : public i386::i386_interface_t {
public:
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        return new i386::testing::committed_space_t(size);
    }
};

// The program's sections at its image base in a flat space, EIP on its
// entry and a stack below the image.
i386::testing::cpu_ptr_t load_image(flat_space_t& space)
{
    zul::safe_buffer_t image;
    image.load_file(program_path());
    const uint32_t header = image.get<uint32_t>(0x3C);
    const uint32_t sections = image.get<uint16_t>(header + 6);
    const uint32_t optional = header + 24;
    const uint32_t table = optional + image.get<uint16_t>(header + 20);
    const uint32_t entry = image.get<uint32_t>(optional + 16);
    const uint32_t base = image.get<uint32_t>(optional + 28);
    i386::testing::cpu_ptr_t cpu(i386_t::create(&space, 16u << 20, true));
    for (uint32_t s = 0; s < sections; ++s) {
        const uint32_t at = table + 40 * s;
        const zul::safe_buffer_t bytes =
            image.subset(image.get<uint32_t>(at + 20), image.get<uint32_t>(at + 16));
        std::copy_n(bytes.data(), bytes.size(), cpu->guest_space() + base + image.get<uint32_t>(at + 12));
    }
    cpu->eip = base + entry;
    cpu->regs[i386::ESP] = base - 0x1000;
    cpu->select_handler_table();
    return cpu;
}

void core_alone(benchmark::State& state)
{
    flat_space_t space;
    uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cpu = load_image(space);
        const uint64_t before = cpu->instruction_count;
        state.ResumeTiming();
        for (uint32_t done = 0; done < core_instructions; done += core_run)
            cpu->execute_inner<4>(core_run);
        instructions += cpu->instruction_count - before;
    }
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

BENCHMARK(through_the_machine)->Name("through_the_machine/win32_register_loop")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(core_alone)->Name("core_alone/win32_register_loop")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
