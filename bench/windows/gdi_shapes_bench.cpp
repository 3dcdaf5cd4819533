// The GDI's rectangle, ellipse, pie, chord, polygon and line through a DC's
// operation row at 32 bpp (and the rectangle at 8), with the clip region one
// band or sixteen: a piece scans only its own rows of a shape, so sixteen
// bands should cost little more than one.

#include "windows/core/handle_table.h"
#include "windows/gdi/dc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using windows::bitmap_t;
using windows::brush_t;
using windows::dc_t;
using windows::live_handle_t;
using windows::pen_t;

struct surface_t {
    surface_t(uint32_t width, uint32_t height, uint32_t bits, int bands)
    {
        screen = table.create<dc_t>(0u, false);
        dc = dc_t::dc_t_memory(*screen.object());
        bitmap = bitmap_t::create(table, width, height, bits, windows::guest_block_t(), false);
        dc->select_bitmap(bitmap);
        pen = table.create<pen_t>(0u, 1, 0xFF123456u);
        brush = table.create<brush_t>(0u, 0xFF654321u, 0u);
        if (bands > 1) {
            // Strips one row apart, so that they stay bands of their own.
            windows::rgn_t& clip = *dc->clip.object();
            clip.clear();
            for (int band = 0; band < bands; ++band)
                clip.union_rect({0, int32_t(band * height / bands), int32_t(width),
                                 int32_t((band + 1) * height / bands - 1)});
        }
    }
    ~surface_t()
    {
        dc = {};
        screen = {};
        bitmap = {};
        pen = {};
        brush = {};
        table.clear();
    }

    windows::handle_table_t table;
    live_handle_t<dc_t> screen;
    live_handle_t<dc_t> dc;
    live_handle_t<bitmap_t> bitmap;
    live_handle_t<pen_t> pen;
    live_handle_t<brush_t> brush;
};

void rectangle_640x480(benchmark::State& state)
{
    surface_t surface(640, 480, uint32_t(state.range(0)), 1);
    for (auto _ : state)
        surface.dc->rectangle({0, 0, 640, 480}, surface.pen, surface.brush);
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * state.range(0) / 8);
}
BENCHMARK(rectangle_640x480)->Arg(32)->Arg(8)->Unit(benchmark::kMicrosecond);

enum shape_t { ellipse, pie, chord, polygon };

// A 400 x 400 shape on a 400 x 400 surface; the second argument is the
// number of clip bands.
void shape_400(benchmark::State& state)
{
    surface_t surface(400, 400, 32, int(state.range(1)));
    std::vector<int32_t> points;
    for (int i = 0; i < 16; ++i)
        points.insert(points.end(), {int32_t(std::lround(200 + 199.5 * std::cos(i * M_PI / 8))),
                                     int32_t(std::lround(200 + 199.5 * std::sin(i * M_PI / 8)))});
    dc_t& dc = *surface.dc.object();
    for (auto _ : state) {
        switch (shape_t(state.range(0))) {
        case ellipse: dc.round_rect({0, 0, 400, 400}, 400, 400, surface.pen, surface.brush); break;
        case pie: dc.pie({0, 0, 400, 400}, 400, 100, 100, 400, surface.pen, surface.brush); break;
        case chord: dc.chord({0, 0, 400, 400}, 400, 100, 100, 400, surface.pen, surface.brush); break;
        case polygon: dc.polygon(points.data(), 16, surface.pen, surface.brush); break;
        }
    }
}
BENCHMARK(shape_400)
    ->ArgNames({"shape", "bands"})
    ->ArgsProduct({{ellipse, pie, chord, polygon}, {1, 16}})
    ->Unit(benchmark::kMicrosecond);

void line_1000(benchmark::State& state)
{
    surface_t surface(1024, 768, 32, 1);
    for (auto _ : state)
        surface.dc->draw_line(10, 700, 1010, 300, surface.pen);
}
BENCHMARK(line_1000)->Unit(benchmark::kMicrosecond);

} // namespace
