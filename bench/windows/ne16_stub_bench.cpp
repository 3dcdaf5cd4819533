// A 16-bit row through its stub in a started program: HANDLOOP.EXE calls
// GLOBALHANDLE 100,000 times (the far call, the stub's hook, the dispatcher,
// the call16 thunk and the RETF) and exits; the run is timed, the start is
// not.

#include "bench/windows/program16_bench.h"
#include "tests/windows/ne_kit/assembled.h"

#include "programs/handle_loop.h"

namespace {

constexpr int64_t calls = 100000;

void global_handle16_stub(benchmark::State& state)
{
    ne_kit::module_t program;
    program.name = "HANDLOOP";
    program.segments = {ne_kit::assembled(programs::handle_loop), ne_kit::data(std::vector<uint8_t>(0x10, 0), 0x100)};
    program.data_segment = 2;
    program.stack_size = 0x1000;
    program.cs_ip = 0x00010000;
    windows_bench::time_program16(state, program, calls);
}
BENCHMARK(global_handle16_stub)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
