// The table of 32-bit instances: every listed key whose frame is built is
// instantiated here from the key lists and entered in its map, each with
// the body its key shares with the keys that differ in nothing it uses;
// the others stay with the generic function until their frames exist.

#include "windows/directx/raster/raster32_instances.h"

#include "windows/directx/raster/line_frame.h"
#include "windows/directx/raster/raster32_keys.h"
#include "windows/directx/raster/triangle_frame.h"
#include "windows/directx/rasterizer_registry.h"

#include <utility>

namespace windows::win3d::raster32 {

namespace {

template <uint64_t KEY>
void enter_triangle(rasterizer_registry_t& registry)
{
    if constexpr (raster::untextured_frame<same_code(KEY)>)
        registry.triangle_map32.insert_or_assign(KEY, &raster::draw_triangle<unsigned int, same_code(KEY)>);
}

template <size_t... I>
void enter_triangles(rasterizer_registry_t& registry, std::index_sequence<I...>)
{
    (enter_triangle<triangle_keys[I]>(registry), ...);
}

template <size_t... I>
void enter_lines(rasterizer_registry_t& registry, std::index_sequence<I...>)
{
    (registry.line_map32.insert_or_assign(line_keys[I], &raster::draw_line<unsigned int, same_code(line_keys[I])>),
     ...);
}

} // namespace

void register_instances(rasterizer_registry_t& registry)
{
    enter_triangles(registry, std::make_index_sequence<triangle_keys.size()>());
    enter_lines(registry, std::make_index_sequence<line_keys.size()>());
}

} // namespace windows::win3d::raster32
