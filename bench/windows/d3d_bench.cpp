// The Direct3D drawing calls on the emulation thread, each called through
// its stub as a guest calls it in an open scene: DrawPrimitive of 300 TL
// vertices, DrawIndexedPrimitive of 300 lit vertices that are transformed,
// and Execute of the same 100 triangles. The queue is rewound after each
// call and never published, so the workers take no part; the
// "allocations" counter gives the host allocations per call, which a
// steady call does not make.

#include "tests/windows/directx/d3d_fixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>

// The counters of the program's counting operator new (com_bench.cpp
// includes tests/windows/dispatch/counting_new.h).
namespace counting_new {
inline bool counting = false;
inline size_t allocations = 0;
} // namespace counting_new

namespace {

using namespace windows_test;

constexpr uint32_t triangles = 100, vertices = 3 * triangles;

class bench_d3d_t : public d3d_fixture_t {
public:
    void TestBody() override {}
    using d3d_fixture_t::SetUp;
    using d3d_fixture_t::TearDown;
    using d3d_fixture_t::at;
    using d3d_fixture_t::call_method;
    using d3d_fixture_t::device_iface;
    using d3d_fixture_t::draw;
    using d3d_fixture_t::get32;
    using d3d_fixture_t::host;
    using d3d_fixture_t::make_viewport;
    using d3d_fixture_t::object_of;
    using d3d_fixture_t::put_array;

    explicit bench_d3d_t(uint32_t version, const char* device_interface)
    {
        SetUp();
        make_device(version, device_interface, version);
        renderer().rasterizers = {};
        renderer().publish_batch = UINT32_MAX;
        begin();
    }
    ~bench_d3d_t() override { TearDown(); }

    // `count` vertices of eight words spread over the target, from `offset`.
    uint32_t put_vertices(uint32_t offset, bool transformed)
    {
        std::vector<float> words;
        for (uint32_t i = 0; i < vertices; ++i) {
            const float x = float(i % 60), y = float(i % 30);
            const float screen[8] = {x, y, 0.5f, 1, 0, 0, 0, 0};
            const float lit[8] = {x / 32 - 1, 1 - y / 16, 0.5f, 0, 0, 0, 0, 0};
            words.insert(words.end(), transformed ? screen : lit, (transformed ? screen : lit) + 8);
        }
        return put_array(offset, words);
    }
    // Calls slot `slot` of the interface per iteration from one frame on
    // the stack, as a guest would, and rewinds the queue after it.
    void run(benchmark::State& state, const char* interface_name, uint32_t slot,
             std::initializer_list<uint32_t> arguments)
    {
        i386::i386_t& processor = cpu();
        const uint32_t stub = method(interface_name, slot);
        const uint32_t esp = place_frame(return_address(), arguments);
        const uint32_t start = renderer().write_pos;
        const auto call = [&] {
            processor.regs[i386::ESP] = esp;
            processor.eip = stub;
            processor.run(16);
            renderer().write_pos = start;
            return processor.regs[i386::EAX];
        };
        if (call() != 0)
            state.SkipWithError("the call failed");
        counting_new::allocations = 0;
        counting_new::counting = true;
        for (auto _ : state)
            benchmark::DoNotOptimize(call());
        counting_new::counting = false;
        state.counters["allocations"] = double(counting_new::allocations) / double(state.iterations());
        state.SetItemsProcessed(state.iterations() * vertices);
    }
};

void draw_primitive_300_tl(benchmark::State& state)
{
    bench_d3d_t bench(7, "IDirect3DDevice7");
    const uint32_t array = bench.put_vertices(0, true);
    bench.run(state, "IDirect3DDevice7", draw_slot::draw_primitive7,
              {bench.device_iface, pt_triangles, 0x1C4, array, vertices, 0});
}
BENCHMARK(draw_primitive_300_tl);

void draw_indexed_primitive_300_lit(benchmark::State& state)
{
    bench_d3d_t bench(7, "IDirect3DDevice7");
    const uint32_t array = bench.put_vertices(0, false);
    std::vector<uint16_t> list(vertices);
    std::iota(list.begin(), list.end(), uint16_t(0));
    const uint32_t indices = bench.put_array(0x2800, list);
    bench.run(state, "IDirect3DDevice7", draw_slot::draw_indexed7,
              {bench.device_iface, pt_triangles, 0x1E2, array, vertices, indices, vertices, 0});
}
BENCHMARK(draw_indexed_primitive_300_lit);

void execute_100_triangles(benchmark::State& state)
{
    bench_d3d_t bench(1, "IDirect3DDevice");
    const uint32_t viewport = bench.make_viewport();
    const uint32_t desc[5] = {20, 0, 0, 32 * vertices + 4 + 8 * triangles + 4, 0};
    bench.put_array(0x500, std::vector<uint32_t>(desc, desc + 5));
    bench.draw(draw_slot::create_execute_buffer, {bench.at(0x500), bench.at(0x520), 0});
    const uint32_t buffer = bench.get32(bench.at(0x520));
    windows::d3_execbuffer_t& object = *bench.object_of<windows::d3_execbuffer_t>(buffer);
    // The vertices, then one TRIANGLE instruction of every triangle and EXIT.
    uint8_t* const bytes = object.memory.host;
    std::memcpy(bytes, bench.host(bench.put_vertices(0, true)), 32 * vertices);
    std::vector<uint32_t> stream = {3u | triangles << 16};
    for (uint32_t t = 0; t < triangles; ++t) {
        stream.push_back(3 * t | (3 * t + 1) << 16);
        stream.push_back(3 * t + 2);
    }
    stream.push_back(11);
    std::memcpy(bytes + 32 * vertices, stream.data(), 4 * stream.size());
    bench.put_array(0x540, std::vector<uint32_t>{28, 0, vertices, 32 * vertices, uint32_t(4 * stream.size()), 0, 0});
    bench.call_method(buffer, draw_slot::eb_set_execute_data, {bench.at(0x540)});
    bench.run(state, "IDirect3DDevice", draw_slot::execute, {bench.device_iface, buffer, viewport, 1});
}
BENCHMARK(execute_100_triangles);

} // namespace
