// The handle table on the paths nearly every API call takes: resolving a
// handle, and making and closing short-lived objects.

#include "windows/core/handle_table.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct plain_t : windows::handle_base_t {
    explicit plain_t(windows::handle_table_t& table) : handle_base_t(table, 60, 0) {}
};

// Lookups spread over a full table's worth of live handles.
void lookup(benchmark::State& state)
{
    windows::handle_table_t table;
    std::vector<uint32_t> handles;
    for (int k = 0; k < 1024; ++k)
        handles.push_back(table.allocate(std::make_unique<plain_t>(table)));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.lookup(handles[next]));
        next = (next + 1) & 1023;
    }
}
BENCHMARK(lookup);

// One object made and closed, as a temporary GDI object or event is.
void allocate_and_close(benchmark::State& state)
{
    windows::handle_table_t table;
    for (auto _ : state) {
        const uint32_t handle = table.allocate(std::make_unique<plain_t>(table));
        benchmark::DoNotOptimize(table.close(handle));
    }
}
BENCHMARK(allocate_and_close);

} // namespace
