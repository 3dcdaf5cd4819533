// The game manager's 60 Hz tick when nothing changed, and a rebuild of the
// game list over 200 installed copies.

#include <benchmark/benchmark.h>

#include "tests/frontend/manager/manager_environment.h"

namespace {

using namespace frontend_test;

// Two hundred tagged copies of the sample game in one group, and the
// floppy copy beside them.
void install_copies(environment_t& env, uint32_t count)
{
    for (uint32_t i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "floppy(%08x)", i);
        stdfs::create_directories(env.install_root() / "samplequest" / name);
    }
}

void idle_tick(benchmark::State& state)
{
    environment_t env;
    install_copies(env, 20);
    frontend_t& m = env.make_manager();
    m.activate();
    for (auto _ : state)
        m.tick();
}
BENCHMARK(idle_tick);

void refresh_game_list(benchmark::State& state)
{
    environment_t env;
    install_copies(env, 200);
    frontend_t& m = env.make_manager();
    for (auto _ : state)
        m.refresh_game_list(false);
    state.counters["copies"] = double(m.games.empty() ? 0 : m.games[0].entries.size());
}
BENCHMARK(refresh_game_list)->Unit(benchmark::kMillisecond);

} // namespace
