// The specialised 16-bit rasterisers against the generic functions on the
// 640×480 large mix, through the whole renderer with 1 and 4 workers: the
// bilinear, dithered member with LESSEQUAL and depth write (1C4005530E7h),
// the same with SRCALPHA / INVSRCALPHA blending (1C4655430E7h), and the
// flat fill member (1C400077000h) on one worker. A run whose states do not
// select the intended key is reported as an error.

#include "bench/windows/directx/raster_scene.h"

#include <benchmark/benchmark.h>

namespace {

using namespace windows::win3d;

// Colour and alpha modulated, alpha test NOTEQUAL, dither.
void bilinear_states(d3_renderer_t& r)
{
    r.set_render_state(rs_ditherenable, 1);
    r.set_render_state(rs_alphatestenable, 1);
    r.set_render_state(rs_alphafunc, 6);
    r.set_stage_state(0, tss_alphaop, 4);
    r.set_stage_state(0, tss_alphaarg1, 2);
    r.set_stage_state(0, tss_alphaarg2, 1);
}

// The same with alpha test GREATER and SRCALPHA / INVSRCALPHA blending.
void blended_states(d3_renderer_t& r)
{
    bilinear_states(r);
    r.set_render_state(rs_alphafunc, 5);
    r.set_render_state(rs_alphablendenable, 1);
    r.set_render_state(rs_srcblend, 5);
    r.set_render_state(rs_destblend, 6);
}

// One colour per triangle: no Gouraud colour, texture, tests or dither.
void fill_states(d3_renderer_t& r)
{
    r.set_render_state(rs_shademode, 1);
    r.set_render_state(rs_zenable, 0);
    r.set_render_state(rs_zwriteenable, 0);
    r.set_texture(0, windows::live_handle_t<windows::dd_surface_t>());
}

void mix(benchmark::State& state, uint64_t key, void (*states)(d3_renderer_t&), bool generic)
{
    windows_bench::measure_mix(state, 16, key, states, generic);
}

void bilinear_member(benchmark::State& state) { mix(state, 0x1C4005530E7, bilinear_states, false); }
void bilinear_generic(benchmark::State& state) { mix(state, 0x1C4005530E7, bilinear_states, true); }
void blended_member(benchmark::State& state) { mix(state, 0x1C4655430E7, blended_states, false); }
void blended_generic(benchmark::State& state) { mix(state, 0x1C4655430E7, blended_states, true); }
void fill_member(benchmark::State& state) { mix(state, 0x1C400077000, fill_states, false); }
void fill_generic(benchmark::State& state) { mix(state, 0x1C400077000, fill_states, true); }

BENCHMARK(bilinear_member)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bilinear_generic)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(blended_member)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(blended_generic)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fill_member)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fill_generic)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
