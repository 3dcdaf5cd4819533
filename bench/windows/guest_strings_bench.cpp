// Reading a guest path, as every file API does.

#include "tests/windows/core/process_fixture.h"

#include <benchmark/benchmark.h>

namespace {

class bench_process_t : public windows_test::process_fixture_t {
public:
    void TestBody() override {}
    using process_fixture_t::add_process;
};

// A 260-character ANSI path (MAX_PATH), read up to its terminator across a
// page boundary.
void get_ustring_path(benchmark::State& state)
{
    bench_process_t fixture;
    windows::live_handle_t<windows::process_t> process = fixture.add_process();
    windows::windows_process_t& p = *process->process;
    const windows::windows_process_t::reservation_t memory = p.reserve_virtual(0x2000, 0);
    const uint32_t path = memory.address + 0x1000 - 100;
    std::memset(memory.host + 0x1000 - 100, 'A', 259);
    memory.host[0x1000 - 100 + 259] = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.get_ustring<false>(path, -1));
}
BENCHMARK(get_ustring_path);

} // namespace
