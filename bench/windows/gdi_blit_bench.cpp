// The bitmap blit through a DC's operation row onto 640 x 480: SRCCOPY from
// 8, 16 and 32 bits into 32, a 2x stretch, SRCINVERT, an 8-bit copy between
// equal tables and a 32-bit gradient matched into 8 bits. Each reports
// `vs_memcpy`: its time over that of memcpy of the destination's bytes in
// the same run. Then the cost of one small BitBlt drawn inline against one
// a host worker draws while the caller waits, in microseconds a call.

#include "windows/core/handle_table.h"
#include "windows/core/host_worker_pool.h"
#include "windows/gdi/blit_engine.h"
#include "windows/gdi/dc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

namespace {

using windows::bitmap_t;
using windows::dc_t;
using windows::live_handle_t;
using wintypes::rect_t;

struct blit_scene_t {
    // A destination DC of 640 x 480 at `into` bits and a source bitmap of
    // the size at `from` bits, both of noise (the source a gradient with
    // `gradient`); indexed tables are the same colours.
    blit_scene_t(uint32_t into, uint32_t from, int32_t width, int32_t height, bool gradient = false)
    {
        screen = table.create<dc_t>(0u, false);
        dc = dc_t::dc_t_memory(*screen.object());
        target = make(640, 480, into);
        source = make(width, height, from);
        dc->select_bitmap(target);
        if (gradient)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    windows::depth_t<32>::store(source->bits.host + source->row_offset(uint32_t(y)), uint32_t(x),
                                                uint32_t(x * 255 / width) << 16 | uint32_t(y * 255 / height) << 8);
    }
    ~blit_scene_t()
    {
        dc = {};
        screen = {};
        target = {};
        source = {};
        table.clear();
    }
    live_handle_t<bitmap_t> make(int32_t width, int32_t height, uint32_t bits)
    {
        live_handle_t<bitmap_t> made =
            bitmap_t::create(table, uint32_t(width), uint32_t(height), bits, windows::guest_block_t(), false);
        uint32_t seed = 12345;
        for (uint32_t k = 0; k < made->bits.size; ++k)
            made->bits.host[k] = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
        for (uint32_t k = 0; k < made->colors.size(); ++k)
            made->colors[k] = k * 0x010101;
        return made;
    }

    windows::handle_table_t table;
    live_handle_t<dc_t> screen;
    live_handle_t<dc_t> dc;
    live_handle_t<bitmap_t> target;
    live_handle_t<bitmap_t> source;
};

// Seconds per memcpy of the destination's bytes.
double memcpy_seconds(const bitmap_t& target)
{
    std::vector<uint8_t> from(target.bits.size, 0x5A);
    const int rounds = 64;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) {
        std::memcpy(target.bits.host, from.data(), from.size());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void blit(benchmark::State& state, blit_scene_t& scene, const rect_t& src, uint32_t rop)
{
    const double baseline = memcpy_seconds(*scene.target.object());
    const rect_t whole{0, 0, 640, 480};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.dc->draw_bitmap(whole, scene.source, &src, rop);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["vs_memcpy"] = seconds / double(state.iterations()) / baseline;
    state.SetBytesProcessed(int64_t(state.iterations() * scene.target->bits.size));
}

// Argument: the source's bits per pixel.
void srccopy_into_32(benchmark::State& state)
{
    blit_scene_t scene(32, uint32_t(state.range(0)), 640, 480);
    blit(state, scene, {0, 0, 640, 480}, windows::srccopy);
}
BENCHMARK(srccopy_into_32)->Arg(8)->Arg(16)->Arg(32);

void stretch_320x240_to_640x480(benchmark::State& state)
{
    blit_scene_t scene(32, 32, 320, 240);
    blit(state, scene, {0, 0, 320, 240}, windows::srccopy);
}
BENCHMARK(stretch_320x240_to_640x480);

void srcinvert_32(benchmark::State& state)
{
    blit_scene_t scene(32, 32, 640, 480);
    blit(state, scene, {0, 0, 640, 480}, 0x00660046);
}
BENCHMARK(srcinvert_32);

void srccopy_8_matched(benchmark::State& state)
{
    blit_scene_t scene(8, 8, 640, 480);
    blit(state, scene, {0, 0, 640, 480}, windows::srccopy);
}
BENCHMARK(srccopy_8_matched);

void gradient_32_into_8(benchmark::State& state)
{
    blit_scene_t scene(8, 32, 640, 480, true);
    blit(state, scene, {0, 0, 640, 480}, windows::srccopy);
}
BENCHMARK(gradient_32_into_8);

// One 32 x 32 blit drawn by the caller, against one of 33 x 33 that a
// worker draws while the caller waits: the price of the hand-off.
void small_blit(benchmark::State& state)
{
    blit_scene_t scene(32, 32, 64, 64);
    const bool job = state.range(0) != 0;
    const int32_t size = job ? 33 : 32;
    const rect_t dst{0, 0, size, size}, src{0, 0, size, size};
    windows::host_worker_pool_t workers;
    const windows::blit_entry_t entry = windows::blit_entries[6][6];
    bitmap_t& target = *scene.target.object();
    bitmap_t& source = *scene.source.object();
    const int32_t* bands = scene.dc->clip_bands();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (job) {
            std::promise<void> done;
            workers.run([&] {
                entry(target, source, bands, dst, src, windows::srccopy);
                done.set_value();
            });
            done.get_future().wait();
        } else {
            scene.dc->draw_bitmap(dst, scene.source, &src, windows::srccopy);
        }
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["us_per_call"] = seconds / double(state.iterations()) * 1e6;
}
BENCHMARK(small_blit)->Arg(0)->Arg(1);

} // namespace
