/*
 * Times PNG encoding and decoding of one synthetic frame through a temporary file. Both benchmarks
 * use the same path and remove the file when done with it, so they rely on running one after the
 * other.
 */
#include "lib/png_bitmap.h"
#include "lib/png_streamer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A 640 × 480 screenshot-like frame: flat areas with some detail.
zul::argb_bitmap_t screenshot()
{
    zul::argb_bitmap_t image(640, 480);
    // Column and row blocks reach at most 15, so red and green peak at 0xF0 and never carry into
    // the next channel. At x = 80, y = 60 the pixel is 0xFF20200C.
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            image.row(y)[x] = 0xFF000000 | ((x / 40) * 0x10 << 16) | ((y / 30) * 0x10 << 8) | ((x ^ y) & 0x0F);
    return image;
}

std::filesystem::path bench_path()
{
    return std::filesystem::temp_directory_path() / "velmox-png-bench.png";
}

} // namespace

// Writing a 640 × 480 screenshot: row conversion, deflate and the file.
static void png_write_640x480(benchmark::State& state)
{
    zul::argb_bitmap_t image = screenshot();
    auto path = bench_path();
    for (auto _ : state)
        zul::png_streamer_t png(path.c_str(), image);
    std::filesystem::remove(path);
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}
BENCHMARK(png_write_640x480)->Unit(benchmark::kMillisecond);

// Decoding the same file, as the UI does for its artwork.
static void png_read_640x480(benchmark::State& state)
{
    auto path = bench_path();
    { zul::png_streamer_t png(path.c_str(), screenshot()); }
    // The inner scope above has already destroyed the streamer, so its work on the file is over
    // before reading starts.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    // The bytes are in memory by now, so the timing covers decoding without file access.
    for (auto _ : state) {
        zul::png_bitmap_t image(zul::safe_buffer_t(file.data(), file.size()));
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}
BENCHMARK(png_read_640x480)->Unit(benchmark::kMillisecond);
