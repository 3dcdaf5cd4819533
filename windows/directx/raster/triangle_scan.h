#pragma once

// The scan conversion of the specialised triangle frames: culling by the
// doubled area, the rows a worker owns inside its clip rectangle and each
// row's span, in the generic rasteriser's order of operations, so that the
// frames cover exactly its pixels. Rows and spans are limited in float
// before they become integers, so no vertex value reaches outside the clip.

#include "windows/directx/draw_functions.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace windows::win3d::raster {

struct triangle_span_t {
    int64_t y, x0, x1;
    float fy, fx0;
};

// Calls `span(triangle_span_t)` for every non-empty span of the worker's
// rows; nothing when the triangle is culled under `cull` (CULLMODE).
template <typename SPAN>
void scan_triangle(const raster_target_t& where, uint32_t cull, const float* v0, const float* v1, const float* v2,
                   SPAN&& span)
{
    const float area2 = ((v1[0] * v2[1] - v1[1] * v2[0]) + (v2[0] * v0[1] - v2[1] * v0[0])) +
                        (v0[0] * v1[1] - v0[1] * v1[0]);
    if (cull == 3 ? area2 < 0.0f : cull != 1 && area2 > 0.0f)
        return;
    const float *top = v0, *middle = v1;
    if (top[1] > middle[1])
        std::swap(top, middle);
    const float* bottom = v2;
    if (middle[1] > v2[1]) {
        bottom = middle;
        if (top[1] > v2[1]) {
            middle = top;
            top = v2;
        } else {
            middle = v2;
        }
    }
    const float y_start = std::ceil(top[1] + (top[1] != middle[1] ? 0.001f : 0.0f));
    const float y_end = std::ceil(bottom[1]);
    const float row_lo = std::fmax(y_start, float(where.clip.y0)), row_hi = std::fmin(y_end, float(where.clip.y1));
    if (!(y_start < y_end) || !(row_lo < row_hi))
        return;
    const int64_t first = where.first_owned(int64_t(row_lo)), limit = int64_t(row_hi);
    const auto slope = [](const float* from, const float* to) {
        return to[1] == from[1] ? 0.0f : (to[0] - from[0]) / (to[1] - from[1]);
    };
    const float slope_tm = slope(top, middle), slope_tb = slope(top, bottom), slope_mb = slope(middle, bottom);
    const float clip_x0 = float(where.clip.x0), clip_x1 = float(where.clip.x1);
    for (int64_t y = first; y < limit; y += where.count) {
        const float fy = float(y);
        const float x_a = middle[1] > fy ? top[0] + (fy - top[1]) * slope_tm : middle[0] + (fy - middle[1]) * slope_mb;
        const float x_b = top[0] + (fy - top[1]) * slope_tb;
        const float left = std::ceil(x_a < x_b ? x_a : x_b), right = std::ceil(x_a < x_b ? x_b : x_a);
        if (!(left < right))
            continue;
        const float span_lo = std::fmax(left, clip_x0), span_hi = std::fmin(right, clip_x1);
        if (!(span_lo < span_hi))
            continue;
        span(triangle_span_t{y, int64_t(span_lo), int64_t(span_hi), fy, span_lo});
    }
}

} // namespace windows::win3d::raster
