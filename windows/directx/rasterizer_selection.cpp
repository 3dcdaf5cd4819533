// Rasteriser selection on a worker: the key of the current state for a
// primitive kind, and the draw function the registry holds for it.

#include "windows/directx/dd_surface.h"
#include "windows/directx/raster_key.h"
#include "windows/directx/rasterizer_registry.h"
#include "windows/directx/renderer.h"

namespace windows::win3d {

namespace {

// A key without a function of its own takes the map's generic one, under
// its own key from then on, and is recorded with its kind for the report.
template <typename F>
F find_rasterizer(d3_renderer_thread_t& worker, std::map<uint64_t, F>& map, uint32_t kind, uint32_t target_bits)
{
    const auto found = map.find(worker.key);
    if (found != map.end())
        return found->second;
    const F generic = map.at(0);
    map.emplace(worker.key, generic);
    worker.missing[worker.key] = kind + (target_bits == 32 ? 3 : 0);
    return generic;
}

} // namespace

void d3_renderer_thread_t::select_rasterizer(uint32_t kind)
{
    const uint32_t bits = target ? target->bits_per_pixel() : 0;
    key = rasterizer_key(state, renderer->version, kind, bits, zbuffer);
    const rasterizer_set_t& stand_in = renderer->rasterizers;
    auto& lines = bits == 16 ? registry.line_map16 : registry.line_map32;
    auto& triangles = bits == 16 ? registry.triangle_map16 : registry.triangle_map32;
    switch (kind) {
    case kind_line:
        line_key = key;
        line_fn = stand_in.line ? stand_in.line : find_rasterizer(*this, lines, kind, bits);
        break;
    case kind_triangle:
        triangle_key = key;
        triangle_fn = stand_in.triangle ? stand_in.triangle : find_rasterizer(*this, triangles, kind, bits);
        break;
    default:
        point_key = key;
        point_fn = stand_in.point ? stand_in.point : find_rasterizer(*this, triangles, kind, bits);
        break;
    }
}

} // namespace windows::win3d
