#pragma once

// Enters the specialised 32-bit rasterisers into a worker's registry.

namespace windows::win3d {
struct rasterizer_registry_t;
}

namespace windows::win3d::raster32 {

void register_instances(rasterizer_registry_t& registry);

} // namespace windows::win3d::raster32
