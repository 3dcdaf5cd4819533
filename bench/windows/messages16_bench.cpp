// The 16-bit message paths in a started program, its start not timed:
// SENDLOOP.EXE sends WM_MOUSEMOVE to its own returning 16-bit procedure
// 100,000 times (SENDMESSAGE), and POSTLOOP.EXE posts it and takes it back
// through GETMESSAGE and DISPATCHMESSAGE 100,000 times.

#include "bench/windows/program16_bench.h"
#include "tests/windows/ne_kit/assembled.h"

#include "programs/post_loop.h"
#include "programs/send_loop.h"

#include <span>

namespace {

constexpr int64_t rounds = 100000;

void message_loop16(benchmark::State& state, std::span<const uint8_t> code)
{
    ne_kit::module_t program;
    program.name = "LOOP16";
    program.segments = {ne_kit::assembled(code), ne_kit::data(std::vector<uint8_t>(0x100, 0), 0x100)};
    program.data_segment = 2;
    program.stack_size = 0x2000;
    program.heap_size = 0x200;
    program.cs_ip = 0x00010000;
    windows_bench::time_program16(state, program, rounds);
}
BENCHMARK_CAPTURE(message_loop16, send_mouse_move, std::span<const uint8_t>(programs::send_loop))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(message_loop16, post_get_dispatch, std::span<const uint8_t>(programs::post_loop))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
