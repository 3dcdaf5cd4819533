// GetTickCount through its stub: the hook, the dispatcher, a pooled call
// record's two switches, the thunk and the trace, at the default trace level
// and at level 2 with no sink.

#include "tests/windows/dispatch/dispatch_fixture.h"

#include <benchmark/benchmark.h>

namespace {

class bench_dispatch_t : public windows_test::dispatch_fixture_t {
public:
    void TestBody() override {}
    using dispatch_fixture_t::SetUp;
    using dispatch_fixture_t::cpu;
    using dispatch_fixture_t::place_frame;
    using dispatch_fixture_t::process;
    using dispatch_fixture_t::stub;
};

void get_tick_count_dispatch(benchmark::State& state)
{
    bench_dispatch_t fixture;
    fixture.SetUp();
    fixture.process().log_api->level = int8_t(state.range(0));
    i386::i386_t& cpu = fixture.cpu();
    const uint32_t at = fixture.stub("GetTickCount");
    fixture.place_frame(0x401005, {});
    for (auto _ : state) {
        cpu.eip = at;
        cpu.run(16);
        benchmark::DoNotOptimize(cpu.regs[i386::EAX]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(get_tick_count_dispatch)->Arg(1)->Arg(2);

} // namespace
