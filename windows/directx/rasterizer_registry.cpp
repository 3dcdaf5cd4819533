/*
 * Fills the four maps on construction: the generic functions go in under key 0, because selection
 * falls back on `map.at(0)`, which throws when that entry is absent, then the specialised
 * instances register themselves.
 */
#include "windows/directx/rasterizer_registry.h"

#include "windows/directx/draw_functions.h"
#include "windows/directx/raster/raster16_instances.h"
#include "windows/directx/raster/raster32_instances.h"

namespace windows::win3d {

rasterizer_registry_t::rasterizer_registry_t()
{
    line_map16.insert_or_assign(0, &draw_line<unsigned short, 0>);
    triangle_map16.insert_or_assign(0, &draw_triangle<unsigned short, 0>);
    line_map32.insert_or_assign(0, &draw_line<unsigned int, 0>);
    triangle_map32.insert_or_assign(0, &draw_triangle<unsigned int, 0>);
    // The specialised instances.
    raster16::register_instances(*this);
    raster32::register_instances(*this);
}

} // namespace windows::win3d
