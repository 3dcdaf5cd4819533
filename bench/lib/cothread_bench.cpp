// A round trip between the root and a cothread: the cost every API call
// pays twice.

#include "lib/cothread.h"

#include <benchmark/benchmark.h>

namespace {

void bounce(void* argument)
{
    auto& cothreads = *static_cast<zul::cothread_manager_t*>(argument);
    for (;;)
        cothreads.switch_to(cothreads.root.get());
}

void switch_round_trip(benchmark::State& state)
{
    zul::cothread_manager_t cothreads;
    zul::cothread_manager_t::cothread_t* other = cothreads.create(65536, &bounce, &cothreads);
    for (auto _ : state)
        cothreads.switch_to(other);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(switch_round_trip);

} // namespace
