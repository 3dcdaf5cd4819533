// The Win32 heap under a game's allocation pattern: blocks of mixed sizes
// made and freed in random order, one block grown step by step, and half a
// million one-byte blocks made and freed.

#include "windows/core/handle_table.h"
#include "windows/core/heap.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

// A heap over 16 MiB of host memory, large enough never to grow.
struct bench_heap_t {
    bench_heap_t()
    {
        windows::guest_block_t memory;
        memory.resize(16 << 20, true);
        heap = std::make_unique<windows::heap_t>(table, nullptr, false, std::move(memory));
    }
    windows::handle_table_t table;
    std::unique_ptr<windows::heap_t> heap;
};

// 256 live blocks of 8 bytes to 2 KiB; each step frees one at random and
// makes another in its place (fixed seed, so every run sees the same mix).
void heap_churn(benchmark::State& state)
{
    bench_heap_t bench;
    std::mt19937 random(1234);
    std::uniform_int_distribution<uint32_t> size(8, 2048);
    std::array<uint32_t, 256> live{};
    for (uint32_t& block : live)
        block = bench.heap->alloc(size(random));
    for (auto _ : state) {
        uint32_t& block = live[random() & 255];
        bench.heap->free(block);
        block = bench.heap->alloc(size(random));
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(heap_churn);

// A block grown from 16 bytes to 64 KiB in 64-byte steps, as a growing
// buffer is, with other blocks made in between so that it sometimes moves.
void realloc_growth(benchmark::State& state)
{
    bench_heap_t bench;
    for (auto _ : state) {
        uint32_t block = bench.heap->alloc(16);
        uint32_t others[16];
        int count = 0;
        for (uint32_t size = 80; size <= 65536; size += 64) {
            block = bench.heap->realloc(block, size, true);
            if ((size & 4095) == 16 && count < 16)
                others[count++] = bench.heap->alloc(32);
        }
        bench.heap->free(block);
        for (int k = 0; k < count; ++k)
            bench.heap->free(others[k]);
    }
}
BENCHMARK(realloc_growth);

// 512 Ki one-byte blocks (12 MiB of the heap) made, then freed in the
// order they were made, as a program fills its heap with small objects
// and lets them all go: the time of one block's make and free.
void fill_and_free(benchmark::State& state)
{
    std::vector<uint32_t> blocks(512 << 10);
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<bench_heap_t>();
        state.ResumeTiming();
        for (uint32_t& block : blocks)
            block = bench->heap->alloc(1);
        for (uint32_t block : blocks)
            bench->heap->free(block);
        benchmark::DoNotOptimize(blocks.back());
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * blocks.size());
}
BENCHMARK(fill_and_free)->Unit(benchmark::kMillisecond);

} // namespace
