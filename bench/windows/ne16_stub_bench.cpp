// A 16-bit row through its stub in a started program: HANDLOOP.EXE calls
// GLOBALHANDLE 100,000 times (the far call, the stub's hook, the dispatcher,
// the call16 thunk and the RETF) and exits; the run is timed, the start is
// not.

#include "tests/windows/ne_kit/assembled.h"
#include "tests/windows/ne_kit/program_fixture.h"

#include "programs/handle_loop.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int64_t calls = 100000;

class bench_program_t : public windows_test::ne_program_fixture_t {
public:
    void TestBody() override {}
    using ne_program_fixture_t::launch;
    using ne_program_fixture_t::put;
    using ne_program_fixture_t::SetUp;
    system_t& running() { return *machine; }
};

void global_handle16_stub(benchmark::State& state)
{
    ne_kit::module_t program;
    program.name = "HANDLOOP";
    program.segments = {ne_kit::assembled(programs::handle_loop), ne_kit::data(std::vector<uint8_t>(0x10, 0), 0x100)};
    program.data_segment = 2;
    program.stack_size = 0x1000;
    program.cs_ip = 0x00010000;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<bench_program_t>();
        fixture->SetUp();
        fixture->put("HANDLOOP.EXE", program);
        fixture->launch("HANDLOOP.EXE");
        state.ResumeTiming();
        // The exit of the only game ends the run.
        fixture->running().run();
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(global_handle16_stub)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
