#pragma once

// The triangle members of the 32-bit key table in three slices.

#include "windows/directx/raster/member_slices.h"
#include "windows/directx/raster/raster32_keys.h"

namespace windows::win3d::raster32 {

using triangle_slices = raster::triangle_slices_t<unsigned int, triangle_keys, same_code, 3>;

} // namespace windows::win3d::raster32

namespace windows::win3d::raster {

extern template void raster32::triangle_slices::enter<0>(std::map<uint64_t, triangle_fn_t>&);
extern template void raster32::triangle_slices::enter<1>(std::map<uint64_t, triangle_fn_t>&);
extern template void raster32::triangle_slices::enter<2>(std::map<uint64_t, triangle_fn_t>&);

} // namespace windows::win3d::raster
