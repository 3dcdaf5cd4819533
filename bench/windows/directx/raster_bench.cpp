// The generic rasterisers through the whole renderer: a 640×480 scene of
// textured, bilinear, perspective, Gouraud-shaded, depth-tested triangles
// (LESSEQUAL with write), for RGB565 and 32-bit targets and 1 to 7
// workers. The large mix has triangles of about 1,000 pixels at depth
// complexity 2; the small mix triangles of at most 16 pixels, where every
// worker repeating every set-up bounds the scaling.

#include "bench/windows/directx/raster_scene.h"

#include <benchmark/benchmark.h>

namespace {

using windows_bench::raster_scene_t;

void scene(benchmark::State& state, uint32_t bits, float leg, uint32_t layers)
{
    raster_scene_t bench(int32_t(state.range(0)), bits);
    bench.make_mix(leg, layers);
    for (auto _ : state)
        bench.draw_scene();
    state.counters["covered"] = bench.covered();
    const double triangles = double(bench.vertices.size() / 3) * double(state.iterations());
    state.counters["triangles/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsRate);
    state.counters["Mpixel/s"] = benchmark::Counter(bench.pixels * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

// Legs of 45 pixels: triangles of about 1,000 pixels; 5 pixels: 12.5.
void large_mix_32(benchmark::State& state) { scene(state, 32, 45, 2); }
void large_mix_16(benchmark::State& state) { scene(state, 16, 45, 2); }
void small_mix_32(benchmark::State& state) { scene(state, 32, 5, 1); }
void small_mix_16(benchmark::State& state) { scene(state, 16, 5, 1); }

BENCHMARK(large_mix_32)->DenseRange(1, 7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(large_mix_16)->DenseRange(1, 7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(small_mix_32)->DenseRange(1, 7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(small_mix_16)->DenseRange(1, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
