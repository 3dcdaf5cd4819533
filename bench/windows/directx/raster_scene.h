#pragma once

// The rasteriser benchmarks' scene: a 640×480 mix of textured, bilinear,
// perspective, Gouraud-shaded triangles, depth-tested with LESSEQUAL and
// written, drawn through the whole renderer by a chosen number of workers.
// The large mix has triangles of about 1,000 pixels at depth complexity 2;
// the small mix triangles of at most 16 pixels. A caller may change the
// states the scene draws with, and reduce the workers to the generic
// functions.

#include "tests/windows/directx/raster_fixture.h"

#include "windows/directx/raster_key.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <thread>

namespace windows_bench {

using windows::live_handle_t;
using windows_test::d3_renderer_t;
using windows_test::tl_vertex_t;
using namespace windows::win3d;

class raster_scene_t : public windows_test::raster_fixture_t {
public:
    raster_scene_t(int32_t workers, uint32_t bits)
    {
        SetUp();
        target = make_surface(640, 480, bits);
        depth = make_surface(640, 480, 16);
        target->zbuffer = depth;
        std::mt19937 random(3);
        texture = make_texture(256, 256, [&](uint32_t, uint32_t) { return uint32_t(random()) | 0xFF000000; });
        make_renderer(target, workers);
        renderer().rasterizers = {};
        renderer().publish_batch = d3_renderer_t::default_publish_batch;
    }
    void TestBody() override {}
    void idle()
    {
        renderer().publish_behind();
        while (!renderer().all_idle())
            std::this_thread::yield();
    }
    // Right triangles with legs of `leg` pixels, in pairs covering the
    // screen `layers` times, at random depths and texture positions.
    void make_mix(float leg, uint32_t layers)
    {
        std::mt19937 random(11);
        const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
        for (uint32_t layer = 0; layer < layers; ++layer)
            for (float y = 0; y + leg <= 480; y += leg)
                for (float x = 0; x + leg <= 640; x += leg) {
                    const float corners[4][2] = {{x, y}, {x + leg, y}, {x + leg, y + leg}, {x, y + leg}};
                    tl_vertex_t v[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
                    for (int k = 0; k < 4; ++k) {
                        const float rhw = uniform(0.2f, 1.0f);
                        v[k] = tl_vertex_t(corners[k][0] + 0.3f, corners[k][1] + 0.2f, uniform(0, 1), rhw,
                                           uint32_t(random()) | 0xFF000000, uniform(0, 2), uniform(0, 2));
                    }
                    for (const int k : {0, 1, 2, 0, 2, 3})
                        vertices.push_back(v[k]);
                    pixels += leg * leg;
                }
    }
    // A scene opens with the state; when the queue fills up, the batch is
    // drawn and the scene opened again.
    void open_scene()
    {
        d3_renderer_t& r = renderer();
        set_viewport(0, 0, 640, 480);
        r.begin_scene(target, 1);
        r.set_vertex_format(0x1C4);
        r.set_render_state(rs_shademode, 2);
        r.set_render_state(rs_zenable, 1);
        r.set_render_state(rs_zfunc, 4);
        r.set_render_state(rs_zwriteenable, 1);
        r.set_render_state(rs_cullmode, 1);
        r.set_render_state(rs_ditherenable, 0);
        r.set_texture(0, texture);
        r.set_stage_state(0, tss_magfilter, 2);
        if (states)
            states(r);
    }
    void draw_scene()
    {
        d3_renderer_t& r = renderer();
        open_scene();
        r.clear_zbuffer(0x3F800000);
        // Batches of 1,365 triangles, the most the 4,096 vertex slots hold.
        for (size_t first = 0; first < vertices.size(); first += 4095) {
            if (r.write_pos > d3_renderer_t::queue_size / 2) {
                r.flush();
                idle();
                open_scene();
            }
            const size_t count = std::min<size_t>(4095, vertices.size() - first);
            for (size_t k = 0; k < count; ++k)
                r.add_vertex(uint32_t(k), vertices[first + k].words, 255);
            r.draw_triangles(int32_t(count / 3), nullptr);
        }
        r.flush();
        idle();
    }
    // The share of the target the last scene wrote.
    double covered() const
    {
        uint64_t written = 0;
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x)
                written += reinterpret_cast<const uint16_t*>(depth->pixels.host + depth->desc.lPitch * y)[x] != 0xFFFF;
        return double(written) / (640.0 * 480.0);
    }

    // Leaves every worker's maps with their generic functions alone.
    void generic_only()
    {
        for (const auto& worker : renderer().workers)
            for (auto* map : {&worker->registry.triangle_map16, &worker->registry.triangle_map32})
                std::erase_if(*map, [](const auto& entry) { return entry.first != 0; });
    }

    const d3_renderer_thread_t& first_worker() { return *renderer().workers[0]; }

    // Render states set after the mix's own at every opening of the scene.
    std::function<void(d3_renderer_t&)> states;
    live_handle_t<windows::dd_surface_t> target, depth, texture;
    std::vector<tl_vertex_t> vertices;
    double pixels = 0;
};

// The large mix drawn into a target of `bits` per pixel under `states` by
// the member of `key`, or by the generic functions alone; a run whose
// states do not select the key is reported as an error.
inline void measure_mix(benchmark::State& state, uint32_t bits, uint64_t key,
                        std::function<void(d3_renderer_t&)> states, bool generic)
{
    raster_scene_t bench(int32_t(state.range(0)), bits);
    bench.states = std::move(states);
    if (generic)
        bench.generic_only();
    bench.make_mix(45, 2);
    bench.draw_scene();
    const d3_renderer_thread_t& worker = bench.first_worker();
    if (worker.triangle_key != key || generic != worker.missing.contains(key)) {
        state.SkipWithError("the states do not select the intended rasteriser");
        return;
    }
    for (auto _ : state)
        bench.draw_scene();
    // The share of the z buffer written, where the key writes one.
    if (key & key_bit::zwrite)
        state.counters["covered"] = bench.covered();
    state.counters["Mpixel/s"] =
        benchmark::Counter(bench.pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

} // namespace windows_bench
