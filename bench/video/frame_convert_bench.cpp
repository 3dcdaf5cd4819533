/*
 * Times the conversion of an 8-bit palettised frame into 32-bit output pixels, over two frame
 * sizes, seven modes and aspect stretching on or off. The output choice fixes the size and the
 * converter, which then runs repeatedly on the same frame, destination and scratch buffers.
 */
#include "video/frame_convert.h"
#include "video/video_frame.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// An 8-bit frame with diagonal stripes, so the EPX rules take both branches.
struct bench_frame_t {
    // Storage has 16 spare columns and rows, so a row's pitch is w + 16, not w.
    bench_frame_t(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t{w + 16} * (h + 16)), palette(512)
    {
        // Stripes give 0 to 2 and the 40 × 30 checkerboard adds 0 or 8. At x = 50, y = 10 that is
        // 2 + 8 = 10.
        for (uint32_t y = 0; y < h + 16; ++y)
            for (uint32_t x = 0; x < w + 16; ++x)
                pixels[size_t{y} * (w + 16) + x] = static_cast<uint8_t>((x + y) / 7 % 3 + (x / 40 + y / 30) % 2 * 8);
        // Each colour's dimmed version sits exactly 256 entries above it.
        for (uint32_t i = 0; i < 256; ++i) {
            palette[i] = i * 0x010203u;
            palette[256 + i] = video_frame_t::dimmed(palette[i]);
        }
    }
    uint32_t width, height;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;
};

void convert_frame(benchmark::State& state)
{
    const uint32_t width = static_cast<uint32_t>(state.range(0)), height = static_cast<uint32_t>(state.range(1));
    const uint32_t mode = static_cast<uint32_t>(state.range(2));
    const bool stretch = state.range(3) != 0;
    const bench_frame_t frame(width, height);
    const output_choice_t choice = choose_output(mode, stretch, 8, width, height);
    std::vector<uint32_t> destination(size_t{choice.width} * (choice.height + 1));
    // Looked up with the mode and stretch from the choice, not the requested ones, so that the
    // converter matches the destination's size.
    const frame_converter_t converter = find_frame_converter(choice.mode, choice.stretch, 8);
    scale_buffers_t buffers;
    // The view only points into the frame, which must outlive it.
    const frame_pixels_t view{frame.pixels.data(), width, height, width + 16, frame.palette.data()};
    for (auto _ : state) {
        converter(view, destination.data(), choice.width, buffers);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    // Output pixels per second; 60 frames of 2560 × 1920 (EPX 4× of 640 × 480)
    // need 295 Mpx/s.
    state.SetItemsProcessed(state.iterations() * int64_t{choice.width} * choice.height);
}

void frame_sizes(benchmark::internal::Benchmark* b)
{
    // The names follow the order in which convert_frame reads its ranges; the loops below register
    // 2 × 7 × 2 = 28 runs.
    b->ArgNames({"w", "h", "mode", "aspect"});
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{320, 200}})
        for (int mode = 0; mode <= 6; ++mode)
            for (int aspect = 0; aspect <= 1; ++aspect)
                b->Args({w, h, mode, aspect});
}

BENCHMARK(convert_frame)->Apply(frame_sizes);

} // namespace
