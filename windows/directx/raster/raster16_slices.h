#pragma once

// The triangle members of the 16-bit key table in slices, each slice
// instantiated in a file of its own so that the members build in parallel.

#include "windows/directx/raster/raster16_keys.h"
#include "windows/directx/raster/triangle_frame.h"
#include "windows/directx/rasterizer_registry.h"

#include <algorithm>
#include <utility>

namespace windows::win3d::raster16 {

inline constexpr size_t slice_count = 3;
inline constexpr size_t slice_size = (triangle_keys.size() + slice_count - 1) / slice_count;

// Enters the members of triangle keys SLICE × slice_size onwards.
template <size_t SLICE>
void enter_triangle_slice(rasterizer_registry_t& registry);

template <size_t FIRST, size_t... I>
void enter_triangles(rasterizer_registry_t& registry, std::index_sequence<I...>)
{
    (registry.triangle_map16.insert_or_assign(triangle_keys[FIRST + I],
                                              &raster::draw_triangle<unsigned short, triangle_keys[FIRST + I]>),
     ...);
}

template <size_t SLICE>
void enter_triangle_slice(rasterizer_registry_t& registry)
{
    constexpr size_t first = SLICE * slice_size;
    constexpr size_t end = std::min(first + slice_size, triangle_keys.size());
    enter_triangles<first>(registry, std::make_index_sequence<end - first>());
}

extern template void enter_triangle_slice<0>(rasterizer_registry_t&);
extern template void enter_triangle_slice<1>(rasterizer_registry_t&);
extern template void enter_triangle_slice<2>(rasterizer_registry_t&);

} // namespace windows::win3d::raster16
