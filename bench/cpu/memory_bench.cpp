// Guest memory access paths of the paged configuration: the inline TLB
// hit, the page-crossing record, and the block routines.

#include <benchmark/benchmark.h>

#include <memory>

#include "cpu/i386.h"

namespace {

struct cpu_deleter_t {
    void operator()(i386::i386_t* cpu) const { i386::i386_t::destroy(cpu); }
};

std::unique_ptr<i386::i386_t, cpu_deleter_t> make_cpu()
{
    static i386::i386_interface_t machine;
    return std::unique_ptr<i386::i386_t, cpu_deleter_t>(i386::i386_t::create(&machine, 16u << 20, false));
}

// Reads of 32 bits spread over 64 pages whose TLB entries are filled.
void tlb_hit_read32(benchmark::State& state)
{
    auto cpu = make_cpu();
    for (uint32_t page = 0; page < 64; page++)
        cpu->page_walk(page << 12);
    uint32_t address = 0, sum = 0;
    for (auto _ : state) {
        sum += cpu->memory_read<0, 32>(address);
        address = (address + 0x1004) & 0x3FFFC;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(tlb_hit_read32);

void tlb_hit_write16(benchmark::State& state)
{
    auto cpu = make_cpu();
    for (uint32_t page = 0; page < 64; page++)
        cpu->page_walk(page << 12);
    uint32_t address = 0;
    for (auto _ : state) {
        cpu->memory_write<0, 16>(address, address);
        address = (address + 0x1002) & 0x3FFFE;
    }
    benchmark::ClobberMemory();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(tlb_hit_write16);

// 32-bit reads at page offset FFEh: two 16-bit parts through record 0.
void page_crossing_read32(benchmark::State& state)
{
    auto cpu = make_cpu();
    for (uint32_t page = 0; page < 65; page++)
        cpu->page_walk(page << 12);
    uint32_t page = 0, sum = 0;
    for (auto _ : state) {
        sum += cpu->memory_read<0, 32>((page << 12) | 0xFFE);
        page = (page + 1) & 63;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(page_crossing_read32);

// An overlapping move of 64 KiB, one byte upwards (backward copy).
void overlapping_move(benchmark::State& state)
{
    auto cpu = make_cpu();
    for (auto _ : state)
        cpu->memory_move(0x10001, 0x10000, 0x10000, false);
    state.SetBytesProcessed(state.iterations() * 0x10000);
}
BENCHMARK(overlapping_move);

} // namespace
