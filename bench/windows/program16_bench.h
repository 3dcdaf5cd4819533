#pragma once

// Timing a kit-made 16-bit program's run from its start to its exit, the
// machine's set-up and the start not timed.

#include "tests/windows/ne_kit/program_fixture.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace windows_bench {

class program16_run_t : public windows_test::ne_program_fixture_t {
public:
    void TestBody() override {}
    using ne_program_fixture_t::launch;
    using ne_program_fixture_t::put;
    using ne_program_fixture_t::SetUp;
    system_t& running() { return *machine; }
};

// Each iteration starts the program as C:\GAME\<name>.EXE on a fresh
// machine and runs it to its exit; `items` per run.
inline void time_program16(benchmark::State& state, const ne_kit::module_t& program, int64_t items)
{
    const std::string file = program.name + ".EXE";
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<program16_run_t>();
        fixture->SetUp();
        fixture->put(file.c_str(), program);
        fixture->launch(file.c_str());
        state.ResumeTiming();
        // The exit of the only game ends the run.
        fixture->running().run();
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

} // namespace windows_bench
