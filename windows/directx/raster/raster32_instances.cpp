// The table of 32-bit instances: every listed key is instantiated from the
// key lists and entered in its map with the body its key shares with the
// keys that differ in nothing it uses, the triangles slice by slice.

#include "windows/directx/raster/raster32_instances.h"

#include "windows/directx/raster/line_frame.h"
#include "windows/directx/raster/raster32_slices.h"

namespace windows::win3d::raster32 {

namespace {

static_assert(triangle_slices::count * triangle_slices::size >= triangle_keys.size());

template <size_t... I>
void enter_lines(rasterizer_registry_t& registry, std::index_sequence<I...>)
{
    (registry.line_map32.insert_or_assign(line_keys[I], &raster::draw_line<unsigned int, same_code(line_keys[I])>),
     ...);
}

} // namespace

void register_instances(rasterizer_registry_t& registry)
{
    triangle_slices::enter<0>(registry.triangle_map32);
    triangle_slices::enter<1>(registry.triangle_map32);
    triangle_slices::enter<2>(registry.triangle_map32);
    enter_lines(registry, std::make_index_sequence<line_keys.size()>());
}

} // namespace windows::win3d::raster32
