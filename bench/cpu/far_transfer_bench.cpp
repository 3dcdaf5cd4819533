// Out-of-line protected-mode routines: a 16-bit far CALL and RETF pair
// between two code segments, and an OUT that passes the permission check to
// a record that does nothing.

#include <benchmark/benchmark.h>

#include "tests/cpu/protected_mode.h"

namespace {

using namespace i386;
using namespace i386::testing;

void far_call_retf_o16(benchmark::State& state)
{
    protected_mode_t p;
    p.set(0x58, segment_descriptor(0x30000, 0xFFFF, type_code, 0, false));
    p.enter(p.code16, p.data16, 0x8000);
    for (auto _ : state) {
        p.cpu.op_call_far_o16a16(0x58, 0x0100);
        p.cpu.op_retf_o16a16(0);
    }
    benchmark::DoNotOptimize(p.cpu.eip);
}
BENCHMARK(far_call_retf_o16);

void out_to_noop_record(benchmark::State& state)
{
    protected_mode_t p;
    p.enter(p.code3, p.data3, 0x8000);
    p.write16(p.tss_a + 102, 0x68);
    p.set(p.tss_a_sel, segment_descriptor(p.tss_a, 0x68 + 0x2000, type_tss32_busy, 0, false));
    p.cpu.seg[TR] = p.record(p.tss_a_sel);
    i386_handler_t* record = p.cpu.alloc_handler();
    record->owner = &p;
    p.cpu.map_io(0x388, 2, record);
    uint32_t failures = 0;
    for (auto _ : state)
        failures += p.cpu.op_out8(0x388, 0x20);
    benchmark::DoNotOptimize(failures);
}
BENCHMARK(out_to_noop_record);

} // namespace
