// The out-of-line x87 kernels per call, one disassembled line, and what
// switching the visited-code trace on costs in resident memory.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <random>
#include <vector>

#include "cpu/disassembler.h"
#include "cpu/x87_kernels.h"
#include "tests/cpu/test_machine.h"

namespace {

using namespace i386;

std::vector<double> inputs(double lo, double hi)
{
    // The fixed seed gives the same values on every run, so timings compare on equal input.
    std::mt19937_64 rng(1);
    std::vector<double> values(1024);
    for (double& v : values)
        v = std::uniform_real_distribution<double>(lo, hi)(rng);
    return values;
}

// The kernel is a template argument, so the call target is known at compile time and the loop
// needs no stored function pointer.
template <uint16_t (*kernel)(const double*, double*)>
void unary_kernel(benchmark::State& state, double lo, double hi)
{
    const std::vector<double> xs = inputs(lo, hi);
    size_t i = 0;
    double result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kernel(&xs[i++ & 1023], &result));
        benchmark::DoNotOptimize(result);
    }
}

template <uint16_t (*kernel)(const double*, const double*, double*)>
void binary_kernel(benchmark::State& state, double lo, double hi)
{
    const std::vector<double> xs = inputs(lo, hi), ys = inputs(-10, 10);
    size_t i = 0;
    double result;
    for (auto _ : state) {
        // The mask wraps the index over the 1024 values that inputs() makes, so pass 1024 uses k =
        // 0 again. It works only for a power of two, and the two sizes must change together.
        const size_t k = i++ & 1023;
        benchmark::DoNotOptimize(kernel(&xs[k], &ys[k], &result));
        benchmark::DoNotOptimize(result);
    }
}

void fsin(benchmark::State& state) { unary_kernel<fpu_fsin>(state, -100, 100); }
void f2xm1(benchmark::State& state) { unary_kernel<fpu_f2xm1>(state, -1, 1); }
void fpatan(benchmark::State& state) { binary_kernel<fpu_fpatan>(state, -10, 10); }
void fyl2x(benchmark::State& state) { binary_kernel<fpu_fyl2x>(state, 0.001, 1000); }
BENCHMARK(fsin);
BENCHMARK(f2xm1);
BENCHMARK(fpatan);
BENCHMARK(fyl2x);

void disassemble_line(benchmark::State& state)
{
    // A mix of ModRM, SIB, prefix, x87 and two-byte forms.
    const uint8_t code[] = {0x8B, 0x44, 0xB3, 0xF0, 0x66, 0xC7, 0x05, 0x00, 0x10, 0x40, 0x00, 0x34, 0x12,
                            0xDD, 0x45, 0xF8, 0x0F, 0xB6, 0x06, 0xF3, 0xA5, 0x83, 0xC4, 0xF8, 0xE8, 0, 0, 0, 0};
    uint64_t position = 0;
    zul::string_t<char> text;
    for (auto _ : state) {
        zul::safe_buffer_t buffer(code + position, sizeof code - position);
        text.clear();
        i386_disasm_t::disassemble(text, buffer, 0x401000, 0x30);
        // The buffer starts at the current instruction, so its position after the call is that
        // instruction's length. The 29 bytes hold seven instructions of 4, 9, 3, 3, 2, 3 and 5
        // bytes; position runs 0, 4, 13, 16, 19, 21, 24 and goes back to 0 on reaching 29.
        position += buffer.position();
        if (position >= sizeof code)
            position = 0;
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(disassemble_line);

long resident_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size so far, in KiB on Linux. It does not fall when memory is
    // given back, so the difference of two readings shows growth past the earlier peak.
    return usage.ru_maxrss;
}

// Resident growth from switching the trace on and counting a megabyte of
// code addresses; the counters are backed only where code ran.
void visited_trace_memory(benchmark::State& state)
{
    i386::testing::test_machine_t machine;
    auto cpu = i386::testing::make_paged_cpu(machine);
    for (auto _ : state) {
        const long before = resident_kib();
        cpu->set_visited_mode(true);
        for (uint32_t eip = 0x400000; eip < 0x500000; eip += 4)
            cpu->visited[eip] += 3;
        state.counters["resident_kib"] = double(resident_kib() - before);
        cpu->set_visited_mode(false);
    }
}
// A second pass would start from the peak the first had already raised and report little growth,
// hence the single iteration.
BENCHMARK(visited_trace_memory)->Iterations(1);

} // namespace
