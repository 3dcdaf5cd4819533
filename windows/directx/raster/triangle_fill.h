#pragma once

// The flat fill body: a triangle without colour interpolation, texture,
// tests, dither or blending fills its spans with the first vertex's colour,
// packed once per call.

#include "windows/directx/raster/frame_fields.h"
#include "windows/directx/raster/raster_stages.h"
#include "windows/directx/raster_scan.h"
#include "windows/directx/render_state.h"

#include <algorithm>

namespace windows::win3d::raster {

// A key the fill body draws exactly: nothing but the colour of the first
// vertex reaches its pixels.
template <uint64_t KEY>
inline constexpr bool fills = [] {
    constexpr raster_key_t key = fields<KEY>;
    return !key.gouraud && !key.textured && !key.zwrite && key.zfunc == 7 && key.alphafunc == 7 && !key.dither &&
           !key.fog && key.src_blend == 0;
}();

template <typename T, uint64_t KEY>
void fill_triangle(const d3_renderer_thread_t& worker, const raster_target_t& where, const float* a, const float* b,
                   const float* c)
{
    static_assert(fills<KEY>);
    T packed = 0;
    write_pixel<T, KEY>(&packed, color_word_lanes(color_word<KEY>(a)), _mm_setzero_si128());
    const triangle_scan_t scan(where, worker.state.render_state[rs_cullmode], a, b, c);
    scan.for_each_span([&](const triangle_span_t& span) {
        T* const row = where.row<T>(span.y);
        std::fill(row + span.x0, row + span.x1, packed);
    });
}

} // namespace windows::win3d::raster
