// The GDI's solid fill through a DC's operation row on a 640 x 480 surface
// at each depth, clipped to one piece or to sixteen; the gradient of a
// caption bar; and a 16 x 16 fill for the cost of a call. Each reports
// `vs_memset`: its time over that of memset on the same bytes, one memset
// per run of bytes the operation writes (a row of a clip piece, or the
// whole surface where rows lie end to end).

#include "windows/core/handle_table.h"
#include "windows/gdi/dc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using windows::bitmap_t;
using windows::dc_t;
using windows::live_handle_t;
using wintypes::rect_t;

struct surface_t {
    surface_t(uint32_t width, uint32_t height, uint32_t bits, int pieces)
    {
        screen = table.create<dc_t>(0u, false);
        dc = dc_t::dc_t_memory(*screen.object());
        bitmap = bitmap_t::create(table, width, height, bits, windows::guest_block_t(), false);
        dc->select_bitmap(bitmap);
        if (pieces > 1) {
            // A 4 x 4 grid of pieces, one pixel apart.
            windows::rgn_t& clip = *dc->clip.object();
            clip.clear();
            for (uint32_t row = 0; row < 4; ++row)
                for (uint32_t column = 0; column < 4; ++column)
                    clip.union_rect({int32_t(column * width / 4), int32_t(row * height / 4),
                                     int32_t((column + 1) * width / 4 - 1), int32_t((row + 1) * height / 4)});
        }
    }
    ~surface_t()
    {
        dc = {};
        screen = {};
        bitmap = {};
        table.clear();
    }

    windows::handle_table_t table;
    live_handle_t<dc_t> screen;
    live_handle_t<dc_t> dc;
    live_handle_t<bitmap_t> bitmap;
};

// The byte runs a fill of the rectangle writes: one per row of each clip
// piece, or one for all the rows of a piece as wide as a padless surface.
std::vector<std::pair<uint8_t*, size_t>> runs_of(const surface_t& surface, const rect_t& rect)
{
    std::vector<std::pair<uint8_t*, size_t>> runs;
    const bitmap_t& bitmap = *surface.bitmap.object();
    const uint32_t bits = windows::round_bpp(bitmap.header.biBitCount);
    const std::vector<int32_t>& bands = surface.dc->clip.object()->bands;
    for (const int32_t* band = bands.data(); band[0] != windows::rgn_t::band_end; band += 3 + 2 * band[2]) {
        const int32_t top = std::max(band[0], rect.top), bottom = std::min(band[1], rect.bottom);
        for (int32_t k = 0; k < band[2] && top < bottom; ++k) {
            const int32_t left = std::max(band[3 + 2 * k], rect.left), right = std::min(band[4 + 2 * k], rect.right);
            if (left >= right)
                continue;
            const size_t offset = size_t(left) * bits / 8, length = (size_t(right) * bits + 7) / 8 - offset;
            if (length == bitmap.stride) {
                const uint32_t first = std::min(bitmap.row_offset(uint32_t(top)), bitmap.row_offset(uint32_t(bottom - 1)));
                runs.push_back({bitmap.bits.host + first, length * size_t(bottom - top)});
                continue;
            }
            for (int32_t y = top; y < bottom; ++y)
                runs.push_back({bitmap.bits.host + bitmap.row_offset(uint32_t(y)) + offset, length});
        }
    }
    return runs;
}

// Seconds per memset of the runs, over enough rounds to be steady.
double memset_seconds(const std::vector<std::pair<uint8_t*, size_t>>& runs)
{
    size_t size = 0;
    for (const auto& run : runs)
        size += run.second;
    const int rounds = int(std::max<size_t>(16, (64u << 20) / std::max<size_t>(size, 1)));
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) {
        for (const auto& [at, length] : runs)
            std::memset(at, k & 0xFF, length);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

template <class Draw>
void run(benchmark::State& state, surface_t& surface, const rect_t& rect, Draw draw)
{
    const std::vector<std::pair<uint8_t*, size_t>> runs = runs_of(surface, rect);
    const double baseline = memset_seconds(runs);
    size_t bytes = 0;
    for (const auto& run : runs)
        bytes += run.second;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["vs_memset"] = seconds / double(state.iterations()) / baseline;
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

// Arguments: bits per pixel, clip pieces.
void fill_rect_640x480(benchmark::State& state)
{
    surface_t surface(640, 480, uint32_t(state.range(0)), int(state.range(1)));
    dc_t& dc = *surface.dc.object();
    const rect_t whole{0, 0, 640, 480};
    run(state, surface, whole, [&] { (dc.*dc.ops->fill_rect)(whole, 0xFF3366CC); });
}
BENCHMARK(fill_rect_640x480)->ArgsProduct({{1, 8, 16, 24, 32}, {1, 16}});

// The active caption's shading on a 32-bpp screen.
void gradient_640x20(benchmark::State& state)
{
    surface_t surface(640, 20, 32, 1);
    dc_t& dc = *surface.dc.object();
    const rect_t bar{0, 0, 640, 20};
    run(state, surface, bar, [&] { (dc.*dc.ops->fill_rect_gradient)(bar, 0x0A246A, 0xA6CAF0); });
}
BENCHMARK(gradient_640x20);

// A small fill, where the frame and the call dominate.
void fill_rect_16x16(benchmark::State& state)
{
    surface_t surface(640, 480, 32, 1);
    dc_t& dc = *surface.dc.object();
    const rect_t small{100, 100, 116, 116};
    run(state, surface, small, [&] { (dc.*dc.ops->fill_rect)(small, 0xFF3366CC); });
}
BENCHMARK(fill_rect_16x16);

} // namespace
