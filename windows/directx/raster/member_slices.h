#pragma once

// The triangle members of a key list in slices, each slice instantiated in
// a file of its own so that the members build in parallel. A member is
// entered under its key with the body of BODY(key), the key whose code it
// shares.

#include "windows/directx/raster/triangle_frame.h"
#include "windows/directx/rasterizer_registry.h"

#include <algorithm>
#include <map>
#include <utility>

namespace windows::win3d::raster {

template <typename T, const auto& KEYS, uint64_t (*BODY)(uint64_t), size_t SLICES>
struct triangle_slices_t {
    static constexpr size_t count = SLICES;
    static constexpr size_t size = (KEYS.size() + SLICES - 1) / SLICES;

    // Enters the members of keys SLICE × size onwards.
    template <size_t SLICE>
    static void enter(std::map<uint64_t, triangle_fn_t>& map)
    {
        constexpr size_t first = SLICE * size, end = std::min(first + size, KEYS.size());
        [&]<size_t... I>(std::index_sequence<I...>) {
            (map.insert_or_assign(KEYS[first + I], &draw_triangle<T, BODY(KEYS[first + I])>), ...);
        }(std::make_index_sequence<end - first>());
    }
};

} // namespace windows::win3d::raster
