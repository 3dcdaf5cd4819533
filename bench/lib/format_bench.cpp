#include "lib/string.h"

#include <benchmark/benchmark.h>

#include <string>

// A typical log or key text: one pass through the stack area.
static void format_short(benchmark::State& state)
{
    zul::string_t<char> text;
    for (auto _ : state) {
        text.format("config/%s/%08x:%d", "game-id", 0xCBF43926u, 42);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(format_short);

// Appending to a growing text, as message builders do.
static void append_format_short(benchmark::State& state)
{
    zul::string_t<char> text;
    for (auto _ : state) {
        text.clear();
        for (int i = 0; i < 16; ++i)
            text.append_format("%02X ", i);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(append_format_short);

// Above 254 characters the text is formatted a second time on the heap.
static void format_long(benchmark::State& state)
{
    std::string body(size_t(state.range(0)), 'x');
    zul::string_t<char> text;
    for (auto _ : state) {
        text.format("%s-%d", body.c_str(), 7);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(format_long)->Arg(250)->Arg(1000)->Arg(64 * 1024);
