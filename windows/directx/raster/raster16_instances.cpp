// The table of 16-bit instances: every listed key is instantiated from the
// key lists and entered in its map, the triangles slice by slice.

#include "windows/directx/raster/raster16_instances.h"

#include "windows/directx/raster/line_frame.h"
#include "windows/directx/raster/raster16_slices.h"

namespace windows::win3d::raster16 {

namespace {

static_assert(slice_count * slice_size >= triangle_keys.size());

template <size_t... I>
void enter_lines(rasterizer_registry_t& registry, std::index_sequence<I...>)
{
    (registry.line_map16.insert_or_assign(line_keys[I], &raster::draw_line<unsigned short, line_keys[I]>), ...);
}

} // namespace

void register_instances(rasterizer_registry_t& registry)
{
    enter_triangle_slice<0>(registry);
    enter_triangle_slice<1>(registry);
    enter_triangle_slice<2>(registry);
    enter_lines(registry, std::make_index_sequence<line_keys.size()>());
}

} // namespace windows::win3d::raster16
