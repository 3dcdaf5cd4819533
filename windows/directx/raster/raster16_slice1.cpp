// Slice 1 of the 16-bit triangle members.

#include "windows/directx/raster/raster16_slices.h"

namespace windows::win3d::raster16 {

template void enter_triangle_slice<1>(rasterizer_registry_t&);

} // namespace windows::win3d::raster16
