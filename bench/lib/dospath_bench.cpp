#include "lib/dospath.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A directory listing's worth of 8.3 names.
std::vector<dospath_t> listing()
{
    std::vector<dospath_t> names;
    for (int i = 0; i < 1000; ++i)
        names.emplace_back(("C:\\GAME\\SAVE" + std::to_string(i) + (i % 3 ? ".SAV" : ".DAT")).c_str());
    return names;
}

} // namespace

// Whole-path comparison as the DOS kernel and the listings sort with it.
static void dospath_strnicmp(benchmark::State& state)
{
    std::vector<dospath_t> names = listing();
    for (auto _ : state)
        for (size_t i = 1; i < names.size(); ++i)
            benchmark::DoNotOptimize(dospath_t::strnicmp(names[i - 1].c_str(), names[i].c_str(), 10000));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size() - 1));
}
BENCHMARK(dospath_strnicmp);

// A FindFirstFile-style scan of one directory against a pattern.
static void dospath_matches_wildcard(benchmark::State& state)
{
    std::vector<dospath_t> names = listing();
    dospath_t pattern("C:\\GAME\\SAVE*1?.S*V");
    for (auto _ : state)
        for (const dospath_t& name : names)
            benchmark::DoNotOptimize(name.matches_wildcard(pattern));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(dospath_matches_wildcard);

// The same scan with DOS file-control-block rules.
static void dospath_matches_fcb(benchmark::State& state)
{
    std::vector<dospath_t> names = listing();
    dospath_t pattern("C:\\GAME\\SAVE??.*");
    for (auto _ : state)
        for (const dospath_t& name : names)
            benchmark::DoNotOptimize(name.matches_fcb(pattern));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(dospath_matches_fcb);
