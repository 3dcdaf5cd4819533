#pragma once

// What the triangle and line frames read of a key and a vertex alike.

#include "windows/directx/draw_functions.h"
#include "windows/directx/raster/raster_stages.h"
#include "windows/directx/raster/write_pixel32.h"
#include "windows/directx/render_state.h"

#include <cstring>

namespace windows::win3d::raster {

template <uint64_t KEY>
inline constexpr bool uses_depth = fields<KEY>.zwrite || (fields<KEY>.zfunc >= 1 && fields<KEY>.zfunc <= 6);

template <uint64_t KEY>
inline constexpr bool interpolates_color =
    fields<KEY>.gouraud && vertex_layout_t(fields<KEY>.vertex_format).has_diffuse;

// A vertex's colour word; a format without diffuse has opaque white.
template <uint64_t KEY>
uint32_t color_word(const float* vertex)
{
    constexpr vertex_layout_t layout(fields<KEY>.vertex_format);
    return layout.has_diffuse ? vertex_word(vertex, layout.color_word) : 0xFFFFFFFFu;
}

// A render state that holds a float.
inline float state_float(const d3_render_state_t& state, uint32_t index)
{
    float value;
    std::memcpy(&value, &state.render_state[index], 4);
    return value;
}

inline __m128i color_word_lanes(uint32_t word)
{
    return _mm_setr_epi32(int32_t(word & 0xFF), int32_t((word >> 8) & 0xFF), int32_t((word >> 16) & 0xFF),
                          int32_t(word >> 24));
}

} // namespace windows::win3d::raster
