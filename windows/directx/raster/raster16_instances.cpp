// The table of 16-bit instances: every listed key whose frame is built is
// instantiated here from the key lists and entered in its map; the others
// stay with the generic function until their frames exist.

#include "windows/directx/raster/raster16_instances.h"

#include "windows/directx/raster/line_frame.h"
#include "windows/directx/raster/raster16_keys.h"
#include "windows/directx/raster/triangle_fill.h"
#include "windows/directx/raster/triangle_frame.h"
#include "windows/directx/rasterizer_registry.h"

#include <utility>

namespace windows::win3d::raster16 {

namespace {

template <uint64_t KEY>
void enter_triangle(rasterizer_registry_t& registry)
{
    if constexpr (raster::fills<KEY>)
        registry.triangle_map16.insert_or_assign(KEY, &raster::draw_triangle_fill<unsigned short, KEY>);
    else if constexpr (raster::untextured_frame<KEY>)
        registry.triangle_map16.insert_or_assign(KEY, &raster::draw_triangle<unsigned short, KEY>);
}

template <size_t... I>
void enter_triangles(rasterizer_registry_t& registry, std::index_sequence<I...>)
{
    (enter_triangle<triangle_keys[I]>(registry), ...);
}

template <size_t... I>
void enter_lines(rasterizer_registry_t& registry, std::index_sequence<I...>)
{
    (registry.line_map16.insert_or_assign(line_keys[I], &raster::draw_line<unsigned short, line_keys[I]>), ...);
}

} // namespace

void register_instances(rasterizer_registry_t& registry)
{
    enter_triangles(registry, std::make_index_sequence<triangle_keys.size()>());
    enter_lines(registry, std::make_index_sequence<line_keys.size()>());
}

} // namespace windows::win3d::raster16
