// The specialised 32-bit rasterisers against the generic functions on the
// 640×480 large mix, through the whole renderer with 1 and 4 workers: the
// bilinear member with LESSEQUAL and depth write and no blend
// (1C400573067h), the same with alpha test GREATER and SRCALPHA /
// INVSRCALPHA blending (1C465543067h), and that member with fog
// (1C465543167h), its triangles wholly in front of the fog start, which
// hands them to the fog-free member, or straddling it. A run whose states
// do not select the intended key is reported as an error.

#include "bench/windows/directx/raster_scene.h"

#include <cstring>

namespace {

using namespace windows::win3d;

// Colour and alpha modulated.
void bilinear_states(d3_renderer_t& r)
{
    r.set_stage_state(0, tss_alphaop, 4);
    r.set_stage_state(0, tss_alphaarg1, 2);
    r.set_stage_state(0, tss_alphaarg2, 1);
}

// The same with alpha test GREATER and SRCALPHA / INVSRCALPHA blending.
void blended_states(d3_renderer_t& r)
{
    bilinear_states(r);
    r.set_render_state(rs_alphatestenable, 1);
    r.set_render_state(rs_alphafunc, 5);
    r.set_render_state(rs_alphablendenable, 1);
    r.set_render_state(rs_srcblend, 5);
    r.set_render_state(rs_destblend, 6);
}

// Blended with fog from `start` over a range of 4; the mix's w lie in 1..5.
template <int START>
void fog_states(d3_renderer_t& r)
{
    blended_states(r);
    r.set_render_state(rs_fogenable, 1);
    const float start = float(START), end = start + 4.0f;
    uint32_t word;
    std::memcpy(&word, &start, 4);
    r.set_render_state(rs_fogtablestart, word);
    std::memcpy(&word, &end, 4);
    r.set_render_state(rs_fogtableend, word);
}

void mix(benchmark::State& state, uint64_t key, void (*states)(d3_renderer_t&), bool generic)
{
    windows_bench::measure_mix(state, 32, key, states, generic);
}

constexpr uint64_t bilinear = 0x1C400573067, blended = 0x1C465543067, fogged = 0x1C465543167;

void raster32_bilinear_member(benchmark::State& state) { mix(state, bilinear, bilinear_states, false); }
void raster32_bilinear_generic(benchmark::State& state) { mix(state, bilinear, bilinear_states, true); }
void raster32_blended_member(benchmark::State& state) { mix(state, blended, blended_states, false); }
void raster32_blended_generic(benchmark::State& state) { mix(state, blended, blended_states, true); }
void raster32_fog_in_front_member(benchmark::State& state) { mix(state, fogged, fog_states<6>, false); }
void raster32_fog_in_front_generic(benchmark::State& state) { mix(state, fogged, fog_states<6>, true); }
void raster32_fog_straddling_member(benchmark::State& state) { mix(state, fogged, fog_states<2>, false); }
void raster32_fog_straddling_generic(benchmark::State& state) { mix(state, fogged, fog_states<2>, true); }

BENCHMARK(raster32_bilinear_member)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster32_bilinear_generic)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster32_blended_member)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster32_blended_generic)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster32_fog_in_front_member)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster32_fog_in_front_generic)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster32_fog_straddling_member)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster32_fog_straddling_generic)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
