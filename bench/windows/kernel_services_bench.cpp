// QueryPerformanceCounter and MultiByteToWideChar of a 260-byte path
// through their stubs: the call path plus the body's guest reads and
// writes.

#include "tests/windows/kernel/kernel_fixture.h"

#include <benchmark/benchmark.h>

namespace {

class bench_kernel_t : public windows_test::kernel_fixture_t {
public:
    void TestBody() override {}
    using kernel_fixture_t::at;
    using kernel_fixture_t::cpu;
    using kernel_fixture_t::host;
    using kernel_fixture_t::SetUp;
    using kernel_fixture_t::stack;
    using kernel_fixture_t::stub;

    // The frame stays: a stub leaves ESP as it found it.
    uint32_t frame(std::initializer_list<uint32_t> arguments)
    {
        // The arguments are copied in by hand from ESP + 4 upwards. The ESP set here is the one
        // all later rounds start from, so a benchmark calls this once, before run_row.
        const uint32_t esp = place_frame(0x401005, {});
        uint32_t offset = 4;
        for (uint32_t argument : arguments) {
            std::memcpy(stack.host + (esp + offset - stack.address), &argument, 4);
            offset += 4;
        }
        return esp;
    }
};

// Times the stub at the given address against a frame already on the stack. Only EIP is set back
// each round, so unlike a call that builds its frame every time, the figure has no argument
// copying in it.
void run_row(benchmark::State& state, bench_kernel_t& fixture, uint32_t at)
{
    i386::i386_t& cpu = fixture.cpu();
    for (auto _ : state) {
        cpu.eip = at;
        cpu.run(16);
        benchmark::DoNotOptimize(cpu.regs[i386::EAX]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void query_performance_counter(benchmark::State& state)
{
    bench_kernel_t fixture;
    fixture.SetUp();
    // The one argument is the address the counter is written to, so each round overwrites the same
    // place.
    fixture.frame({fixture.at(0)});
    run_row(state, fixture, fixture.stub("QueryPerformanceCounter"));
}
BENCHMARK(query_performance_counter);

void multibyte_to_wide_char_path(benchmark::State& state)
{
    bench_kernel_t fixture;
    fixture.SetUp();
    std::memset(fixture.host(fixture.at(0)), 'a', 259);
    fixture.host(fixture.at(0))[259] = 0;
    // A length of -1 means up to and including the terminator: 259 letters and the zero make 260
    // units, which just fill the 260-unit output. That output starts at 0x400, well past the
    // source's end at 0x104, so the two do not overlap and the source stays the same for every
    // round.
    fixture.frame({1252, 0, fixture.at(0), uint32_t(-1), fixture.at(0x400), 260});
    run_row(state, fixture, fixture.stub("MultiByteToWideChar"));
    // Counts source bytes with the terminator, not the 520 bytes written.
    state.SetBytesProcessed(int64_t(state.iterations()) * 260);
}
BENCHMARK(multibyte_to_wide_char_path);

} // namespace
