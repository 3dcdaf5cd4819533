// Costs of the flat configuration's fault handling: runs under a recovery
// point, a guest page fault taken through the host's signal, and guarded
// copies against plain ones.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "cpu/guarded_access.h"
#include "cpu/host_fault.h"
#include "cpu/host_memory.h"
#include "cpu/i386.h"

namespace {

using i386::i386_t;

class host_machine_t : public i386::i386_interface_t {
public:
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        return i386::create_host_memory_interface(size);
    }
};

struct cpu_deleter_t {
    void operator()(i386_t* cpu) const { i386_t::destroy(cpu); }
};
using cpu_ptr_t = std::unique_ptr<i386_t, cpu_deleter_t>;

// A flat CPU on the host reservation with 64 KiB of code and stack at
// 10000h; `code` at 10100h.
cpu_ptr_t make_flat_cpu(std::initializer_list<uint8_t> code)
{
    static host_machine_t machine;
    cpu_ptr_t cpu(i386_t::create(&machine, 0, true));
    cpu->allocate_linear_memory(0x10000, 0x20000);
    std::copy(code.begin(), code.end(), cpu->guest_space() + 0x10100);
    cpu->eip = 0x10100;
    cpu->regs[i386::ESP] = 0x28000;
    cpu->regs[i386::ESI] = 0x7FFFFFFF;
    cpu->regs[i386::EBX] = 3;
    cpu->in_execute = true;
    return cpu;
}

// ADD EAX, EBX; PUSH EAX; POP EDX; DEC ESI; JNZ back; JMP back: block E
// with the resume point stored at every instruction.
void register_memory_loop(benchmark::State& state)
{
    auto cpu = make_flat_cpu({0x01, 0xD8, 0x50, 0x5A, 0x4E, 0x75, 0xF9, 0xEB, 0xF7});
    const uint64_t before = cpu->instruction_count;
    for (auto _ : state)
        cpu->execute_inner<4>(1'000'000);
    state.counters["instructions/s"] =
        benchmark::Counter(double(cpu->instruction_count - before), benchmark::Counter::kIsRate);
}
BENCHMARK(register_memory_loop);

// One run of the core from entry to exit, which arms the recovery point.
void run_entry_exit(benchmark::State& state)
{
    auto cpu = make_flat_cpu({0x01, 0xD8, 0x4E, 0x75, 0xFB, 0xEB, 0xF9});
    const uint32_t budget = uint32_t(state.range(0));
    for (auto _ : state) {
        cpu->eip = 0x10100;
        benchmark::DoNotOptimize(cpu->run(budget));
    }
}
BENCHMARK(run_entry_exit)->Arg(1)->Arg(100);

// The recovery point alone, without and with the saved signal mask (the
// second costs a system call).
template <int save_mask>
void recovery_point(benchmark::State& state)
{
    for (auto _ : state) {
        sigjmp_buf env;
        benchmark::DoNotOptimize(sigsetjmp(env, save_mask));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(recovery_point<0>);
BENCHMARK(recovery_point<1>);

// A PUSH onto an uncommitted stack page: the signal, the handler's search
// and the jump back to the fault exit.
void guest_page_fault_round_trip(benchmark::State& state)
{
    i386::install_host_fault_handler();
    auto cpu = make_flat_cpu({0x50});
    cpu->regs[i386::ESP] = 0x900000;
    // The handler's line for every fault goes nowhere.
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    for (auto _ : state) {
        cpu->eip = 0x10100;
        if (cpu->run(10) != 1)
            state.SkipWithError("no fault");
        cpu->pending_vector = 0;
    }
    dup2(saved, STDERR_FILENO);
    close(null);
    close(saved);
}
BENCHMARK(guest_page_fault_round_trip);

void guarded_copy(benchmark::State& state)
{
    auto cpu = make_flat_cpu({});
    const uint32_t size = uint32_t(state.range(0));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(i386::try_read(*cpu, 0x10000, buffer.get(), size));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(guarded_copy)->Arg(64)->Arg(4096);

void plain_copy(benchmark::State& state)
{
    auto cpu = make_flat_cpu({});
    const uint32_t size = uint32_t(state.range(0));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    uint8_t* const destination = buffer.get();
    benchmark::DoNotOptimize(destination);
    for (auto _ : state) {
        std::memcpy(destination, cpu->guest_space() + 0x10000, size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(plain_copy)->Arg(64)->Arg(4096);

} // namespace
