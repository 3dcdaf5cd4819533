#pragma once

// The partner switch every frame makes before it draws: which function
// takes the primitive instead, decided once for triangles and lines alike.
// A target without a z buffer goes to the key without depth fields, equal
// colour words to the flat-colour partner, and a fogged triangle wholly in
// front of the fog start to the key without fog. The colour words are
// compared before any class substitution.

#include "windows/directx/raster/frame_fields.h"
#include "windows/directx/raster_scan.h"
#include "windows/directx/render_state.h"

#include <cstddef>

namespace windows::win3d::raster {

enum class hand_off_t { none, without_depth, flat, fog_free };

template <uint64_t KEY, size_t N>
hand_off_t hand_off(const raster_target_t& where, const d3_render_state_t& state, const float* const (&v)[N])
{
    if constexpr (uses_depth<KEY>)
        if (!where.depth)
            return hand_off_t::without_depth;
    if constexpr (interpolates_color<KEY>) {
        bool equal = true;
        for (size_t k = 1; k < N; ++k)
            equal = equal && color_word<KEY>(v[k]) == color_word<KEY>(v[0]);
        if (equal)
            return hand_off_t::flat;
    }
    if constexpr (N == 3 && fields<KEY>.fog && vertex_layout_t(fields<KEY>.vertex_format).has_rhw) {
        // 1/min(rhw) may be +inf (never handed off) or negative (handed off
        // whenever the start is not negative); a NaN never hands off.
        const auto smaller = [](float a, float b) { return a < b ? a : b; };
        const float farthest = 1.0f / smaller(smaller(v[1][3], v[0][3]), v[2][3]);
        if (state_float(state, rs_fogtablestart) > farthest)
            return hand_off_t::fog_free;
    }
    return hand_off_t::none;
}

} // namespace windows::win3d::raster
