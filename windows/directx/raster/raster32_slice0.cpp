// Slice 0 of the 32-bit triangle members.

#include "windows/directx/raster/raster32_slices.h"

namespace windows::win3d::raster {

template void raster32::triangle_slices::enter<0>(std::map<uint64_t, triangle_fn_t>&);

} // namespace windows::win3d::raster
