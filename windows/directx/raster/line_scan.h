#pragma once

// The walk of the specialised line frames: the pixels of a segment under
// the diamond rule, limited to the worker's clip rectangle along the major
// axis and to its own rows, in the generic rasteriser's order, so that the
// frames light exactly its pixels.

#include "windows/directx/draw_functions.h"

#include <cmath>
#include <cstdint>

namespace windows::win3d::raster {

// Calls `pixel(x, y, t)` for every pixel of the segment a–b the worker
// draws, t the position along the major axis from a.
template <typename PIXEL>
void scan_line(const raster_target_t& where, const float* a, const float* b, PIXEL&& pixel)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const bool y_major = std::fabs(dx) < std::fabs(dy);
    const int major = y_major ? 1 : 0, minor = 1 - major;
    const float d_major = y_major ? dy : dx, d_minor = y_major ? dx : dy;
    const float step = d_major >= 0.0f ? 1.0f : -1.0f;
    const float fa[2] = {a[0] - std::floor(a[0] + 0.5f), a[1] - std::floor(a[1] + 0.5f)};
    const float fb[2] = {b[0] - std::floor(b[0] + 0.5f), b[1] - std::floor(b[1] + 0.5f)};
    const bool a_inside = std::fabs(fa[0]) + std::fabs(fa[1]) <= 0.5f;
    const bool b_inside = std::fabs(fb[0]) + std::fabs(fb[1]) <= 0.5f;
    float first = std::floor(a[major] + 0.5f), last = std::floor(b[major] + 0.5f);
    if (first == last) {
        if (a_inside && b_inside)
            return;
        if (!a_inside && !b_inside && !(fa[0] * fb[0] < 0.0f || fa[1] * fb[1] < 0.0f))
            return;
    } else if (!a_inside && fa[major] * d_major >= 0.0f) {
        first += step;
    }
    if (b_inside || fb[major] * d_major < 0.0f)
        last -= step;
    if (!(d_major >= 0.0f ? last >= first : last <= first))
        return;
    const float clip_lo = float(major ? where.clip.y0 : where.clip.x0);
    const float clip_hi = float(major ? where.clip.y1 : where.clip.x1) - 1.0f;
    const float minor_lo = float(major ? where.clip.x0 : where.clip.y0);
    const float minor_hi = float(major ? where.clip.x1 : where.clip.y1);
    const float walk_lo = std::fmax(step > 0.0f ? first : last, clip_lo);
    const float walk_hi = std::fmin(step > 0.0f ? last : first, clip_hi);
    if (!(walk_lo <= walk_hi))
        return;
    const int64_t from = int64_t(step > 0.0f ? walk_lo : walk_hi), to = int64_t(step > 0.0f ? walk_hi : walk_lo);
    const int64_t direction = step > 0.0f ? 1 : -1;
    const float r = 1.0f / (b[major] - a[major]);
    for (int64_t i = from;; i += direction) {
        const float t = (float(i) - a[major]) * r;
        const float m = std::floor((t * d_minor + a[minor]) + 0.5f);
        if (m >= minor_lo && m < minor_hi) {
            const int64_t x = major ? int64_t(m) : i, y = major ? i : int64_t(m);
            if (where.owns(y))
                pixel(x, y, t);
        }
        if (i == to)
            break;
    }
}

} // namespace windows::win3d::raster
