// The machine's per-slice and per-hook overheads, outside the CPU.

#include "tests/machine/machine_fixture.h"

#include <benchmark/benchmark.h>

namespace {

class bench_machine_t : public machine_test::machine_fixture_t {
public:
    void TestBody() override {}
    using machine_fixture_t::host;
    using machine_fixture_t::start;
};

// What every pass of the run loop pays when no timer is due.
void timers_fire_nothing_due(benchmark::State& state)
{
    bench_machine_t fixture;
    system_t& machine = fixture.start();
    machine.timers.set_timer(0, timers_t::never, 0);
    const auto far = machine.timers.add_timer("far", [](timers_t::id_t, uint64_t) {});
    machine.timers.set_timer(far, 1ull << 60, 0);
    uint64_t now = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(machine.timers.fire(++now));
}
BENCHMARK(timers_fire_nothing_due);

// A hook without a service: the timers and the slice end are what is left.
void hook_round_trip(benchmark::State& state)
{
    bench_machine_t fixture;
    system_t& machine = fixture.start();
    for (auto _ : state) {
        machine.cpu->eip = 0x104;
        machine.custom_op(0x0123);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(hook_round_trip);

} // namespace
