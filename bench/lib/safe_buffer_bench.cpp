/*
 * Compares two ways of reading 32-bit values from a 1 MiB buffer: by explicit offset, in either
 * byte order, and through the buffer's own position. Each pass makes 262,144 reads and sums them
 * so that they cannot be optimised away.
 */
#include "lib/safe_buffer.h"

#include <benchmark/benchmark.h>

#include <vector>

// Bounds-tested 32-bit reads over a 1 MiB image, as the image and
// executable parsers do them.
static void safe_buffer_get_u32(benchmark::State& state)
{
    std::vector<uint8_t> bytes(1 << 20, 0x5A);
    zul::safe_buffer_t buffer(bytes.data(), bytes.size());
    // Argument 0 leaves big-endian reading off and 1 turns it on.
    buffer.set_big_endian(state.range(0) != 0);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint64_t offset = 0; offset + 4 <= bytes.size(); offset += 4)
            sum += buffer.get<uint32_t>(offset);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(safe_buffer_get_u32)->Arg(0)->Arg(1);

static void safe_buffer_read_u32(benchmark::State& state)
{
    std::vector<uint8_t> bytes(1 << 20, 0x5A);
    zul::safe_buffer_t buffer(bytes.data(), bytes.size());
    for (auto _ : state) {
        // Reads advance the position, so each pass must rewind or it would start at the end.
        buffer.set_position(0);
        uint32_t sum = 0;
        for (size_t i = 0; i < bytes.size() / 4; ++i)
            sum += buffer.read<uint32_t>();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(safe_buffer_read_u32);
