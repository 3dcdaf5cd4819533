#include "lib/crc32.h"

#include <benchmark/benchmark.h>

#include <vector>

// Throughput of the byte-at-a-time table CRC over a 2 MiB game-file prefix.
static void crc32_2mib(benchmark::State& state)
{
    std::vector<uint8_t> data(2 * 1024 * 1024, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(zul::crc32(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(crc32_2mib);
