// Guest instructions per second of whole DOS programs (programs/*.asm) run
// by the machine's run loop on a free-running machine (launch, slices,
// timers and exit included), beside the CPU core alone on the same
// program's bytes, which it runs without the machine for a little less than
// the program's length. The two figures of a program should agree; both
// are rates of wall-clock time, as a user sees them.

#include "tests/dos/dos_fixture.h"

#include "programs/call_return.h"
#include "programs/register_loop.h"
#include "programs/string_copy.h"

#include <benchmark/benchmark.h>

#include <span>

namespace {

using i386::i386_t;

// Guest instructions the core alone runs of each program: fewer than any
// of them takes to its exit.
constexpr uint32_t core_instructions = 60'000'000;
constexpr uint32_t core_run = 1'000'000;

class bench_dos_t : public dos_test::dos_fixture_t {
public:
    void TestBody() override {}

    // A DOS machine that runs as fast as the host can.
    i386_t& boot_free_running()
    {
        config.mips = 1000;
        boot_dos();
        restore_interrupt_masks();
        return cpu();
    }

    // Runs `program` as LOOP.EXE to its exit; the instructions it took.
    uint64_t launch(std::span<const uint8_t> program)
    {
        fs_test::write_host_file(folder / "LOOP.EXE", std::string(program.begin(), program.end()));
        const uint64_t before = cpu().instruction_count;
        machine->execute("LOOP.EXE");
        return cpu().instruction_count - before;
    }
    bool ended() const { return machine->state == 3; }

    // Puts the program's load module at 2000:0000 as the loader would (it
    // has no relocations) and CS:IP and SS:SP on it, interrupts off.
    void place_module(std::span<const uint8_t> program)
    {
        auto word = [&](unsigned at) { return uint16_t(program[at] | program[at + 1] << 8); };
        constexpr uint16_t segment = 0x2000;
        const uint32_t header = 16u * word(0x08);
        std::copy(program.begin() + header, program.end(), cpu().ram + segment * 16u);
        i386_t& c = cpu();
        c.seg[i386::CS].load_real(uint16_t(segment + word(0x16)));
        c.seg[i386::SS].load_real(uint16_t(segment + word(0x0E)));
        c.regs[i386::ESP] = word(0x10);
        c.eip = word(0x14);
        c.flags_sys &= ~0x200u;
        c.select_handler_table();
    }
};

void through_the_machine(benchmark::State& state, std::span<const uint8_t> program)
{
    uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench_dos_t fixture;
        fixture.boot_free_running();
        state.ResumeTiming();
        instructions += fixture.launch(program);
        state.PauseTiming();
        if (!fixture.ended())
            state.SkipWithError("the program did not end");
        state.ResumeTiming();
    }
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

void core_alone(benchmark::State& state, std::span<const uint8_t> program)
{
    uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench_dos_t fixture;
        i386_t& cpu = fixture.boot_free_running();
        fixture.place_module(program);
        const uint64_t before = cpu.instruction_count;
        state.ResumeTiming();
        for (uint32_t done = 0; done < core_instructions; done += core_run)
            cpu.execute_inner<0>(core_run);
        instructions += cpu.instruction_count - before;
    }
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(through_the_machine, register_loop, programs::register_loop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(core_alone, register_loop, programs::register_loop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(through_the_machine, string_copy, programs::string_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(core_alone, string_copy, programs::string_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(through_the_machine, call_return, programs::call_return)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(core_alone, call_return, programs::call_return)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
