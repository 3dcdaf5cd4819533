// The 3D renderer's costs on the emulation thread and the round trip to its
// workers, for 1, 2, 4 and 7 workers: queuing one transformed vertex,
// binding one of two textures whose copies are up to date, a draw of two
// triangles while the workers are idle, an empty batch from flush until the
// last worker releases the waiting thread, and a 640×480 clear of a 32-bit
// target and its z buffer.

#include "tests/windows/directx/renderer_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using windows::live_handle_t;
using windows::thread_t;
using windows_test::d3_renderer_t;

// A test fixture used without a test runner: the constructor does the set-up a runner would do,
// and each benchmark builds its own instance, so no queue or worker state carries over from one
// run to the next.
class bench_renderer_t : public windows_test::renderer_fixture_t {
public:
    explicit bench_renderer_t(int32_t workers)
    {
        SetUp();
        target = make_surface(640, 480, 32);
        depth = make_surface(640, 480, 16);
        target->zbuffer = depth;
        make_renderer(target, workers);
        // Nothing is drawn: the workers' part is their interpreter alone.
        renderer().rasterizers = {};
        renderer().publish_batch = d3_renderer_t::default_publish_batch;
    }
    // The test base class declares this pure virtual, so an empty body is needed before the class
    // can be instantiated.
    void TestBody() override {}
    d3_renderer_t& r() { return renderer(); }
    // Publishes what is queued before waiting, then yields its time slice until every worker
    // reports idle. The benchmarks call it after a flush and before they open the next scene.
    void idle()
    {
        r().publish_behind();
        while (!r().all_idle())
            std::this_thread::yield();
    }
    live_handle_t<thread_t> thread() { return make_thread(); }
    live_handle_t<windows::dd_surface_t> texture() { return make_surface(256, 256, 32); }

    live_handle_t<windows::dd_surface_t> target;
    live_handle_t<windows::dd_surface_t> depth;
};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void add_vertex_xyz_diffuse_tex1(benchmark::State& state)
{
    bench_renderer_t bench(int32_t(state.range(0)));
    d3_renderer_t& r = bench.r();
    // 0x142 is position (0x002), diffuse colour (0x040) and one texture coordinate pair (0x100),
    // which makes the six words of `vertex`: x, y, z, colour, u, v.
    r.set_vertex_format(0x142);
    const float vertex[6] = {0.25f, -0.5f, 0.5f, 0, 0.5f, 0.75f};
    r.begin_scene(bench.target, 1);
    uint32_t index = 0;
    for (auto _ : state) {
        // Drains the queue while 64 units are still free, with the clock paused so that the
        // workers' catching up isn't charged to the vertices.
        if (r.write_pos > d3_renderer_t::queue_size - 64) {
            state.PauseTiming();
            r.flush();
            bench.idle();
            r.begin_scene(bench.target, 1);
            state.ResumeTiming();
        }
        // The mask keeps the slot within 0..4095: after 4095 the index wraps to 0.
        r.add_vertex(index++ & 4095, vertex, 255);
    }
    r.flush();
    bench.idle();
}
BENCHMARK(add_vertex_xyz_diffuse_tex1)->Arg(1)->Arg(2)->Arg(4)->Arg(7);

void set_texture_of_two(benchmark::State& state)
{
    bench_renderer_t bench(int32_t(state.range(0)));
    d3_renderer_t& r = bench.r();
    const live_handle_t<windows::dd_surface_t> textures[2] = {bench.texture(), bench.texture()};
    r.begin_scene(bench.target, 1);
    uint32_t next = 0;
    for (auto _ : state) {
        if (r.write_pos > d3_renderer_t::queue_size - 64) {
            state.PauseTiming();
            r.flush();
            bench.idle();
            r.begin_scene(bench.target, 1);
            state.ResumeTiming();
        }
        // The low bit of `next` alternates 0, 1, 0, 1, so no call binds the texture that the call
        // before it bound.
        r.set_texture(0, textures[next++ & 1]);
    }
    r.flush();
    bench.idle();
}
BENCHMARK(set_texture_of_two)->Arg(1)->Arg(4);

void two_triangles_with_idle_workers(benchmark::State& state)
{
    bench_renderer_t bench(int32_t(state.range(0)));
    d3_renderer_t& r = bench.r();
    // Four values are given per corner and the other four are zero. The indices split this 40 by
    // 40 pixel square along its diagonal.
    const float corners[4][8] = {{10, 10, 0.5f, 1}, {50, 10, 0.5f, 1}, {50, 50, 0.5f, 1}, {10, 50, 0.5f, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    r.begin_scene(bench.target, 1);
    for (auto _ : state) {
        // No pause is needed here, because only the time passed to SetIterationTime counts.
        if (r.write_pos > d3_renderer_t::queue_size - 256) {
            r.flush();
            bench.idle();
            r.begin_scene(bench.target, 1);
        }
        // Lets the workers finish the previous pass's draw before the clock starts.
        bench.idle();
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < 4; ++i)
            r.add_vertex(i, corners[i], 255);
        r.draw_triangles(2, indices);
        state.SetIterationTime(seconds_since(start));
    }
    r.flush();
    bench.idle();
}
BENCHMARK(two_triangles_with_idle_workers)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseManualTime();

void empty_batch_until_the_waiter_is_released(benchmark::State& state)
{
    bench_renderer_t bench(int32_t(state.range(0)));
    d3_renderer_t& r = bench.r();
    const live_handle_t<thread_t> waiter = bench.thread();
    std::atomic<thread_t*>& parked = r.process->render_waiter;
    for (auto _ : state) {
        r.begin_scene(bench.target, 1);
        // Must come before the flush: a nonzero word stored after the release would overwrite the
        // zero, and the loop below would never end.
        waiter->wait_word.store(0xFFFFFFFF);
        parked.store(waiter.object());
        const auto start = std::chrono::steady_clock::now();
        r.flush();
        // Spins without yielding, so that a rescheduling delay isn't added to the measured time.
        while (waiter->wait_word.load() != 0)
            ;
        state.SetIterationTime(seconds_since(start));
        bench.idle();
    }
}
BENCHMARK(empty_batch_until_the_waiter_is_released)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseManualTime();

void clear_640x480_target_and_depth(benchmark::State& state)
{
    bench_renderer_t bench(int32_t(state.range(0)));
    d3_renderer_t& r = bench.r();
    for (auto _ : state) {
        r.begin_scene(bench.target, 1);
        r.clear_target(0xFF204060);
        // 0x3F800000 is the bit pattern of 1.0f.
        r.clear_zbuffer(0x3F800000);
        r.flush();
        bench.idle();
    }
    // Six bytes a pixel: four of colour and two of the 16-bit depth, 1,843,200 bytes a pass.
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 6);
}
BENCHMARK(clear_640x480_target_and_depth)->Arg(1)->Arg(2)->Arg(4)->Arg(7);

} // namespace
