#pragma once

// The coverage shared by the generic rasteriser and the specialised frames:
// one copy of the triangle scan conversion, the line walk and the plane
// set-up, so that every frame lights exactly the generic's pixels with the
// generic's float operations in the generic's order.
//
// Every row and column is limited to the worker's `clip_rect` in float
// before it becomes an integer, so vertices of any value, NaN and infinity
// included, write nothing outside it; a worker writes only its own rows.

#include "windows/directx/dd_surface.h"
#include "windows/directx/renderer_thread.h"

#include <cmath>
#include <cstdint>
#include <immintrin.h>
#include <utility>

namespace windows::win3d {

// Where a worker draws: its rows of the target and z buffer inside `clip`.
struct raster_target_t {
    uint8_t* pixels = nullptr;
    int64_t pitch = 0;
    uint8_t* depth = nullptr;
    int64_t depth_pitch = 0;
    clip_rect_t clip;
    uint32_t index = 0;
    uint32_t count = 1;

    static raster_target_t of(const d3_renderer_thread_t& worker);
    // The first row at or after `row` that the worker owns.
    int64_t first_owned(int64_t row) const
    {
        return row + int64_t((uint64_t(index) + count - uint64_t(row) % count) % count);
    }
    bool owns(int64_t row) const { return uint32_t(row) % count == index; }
    template <typename T>
    T* row(int64_t y) const
    {
        return reinterpret_cast<T*>(pixels + pitch * y);
    }
    uint16_t* depth_row(int64_t y) const
    {
        return depth ? reinterpret_cast<uint16_t*>(depth + depth_pitch * y) : nullptr;
    }
};

inline raster_target_t raster_target_t::of(const d3_renderer_thread_t& worker)
{
    raster_target_t where;
    if (worker.target) {
        where.pixels = worker.target->pixels.host;
        where.pitch = worker.target->desc.lPitch;
        where.clip = worker.clip_rect;
    }
    if (worker.zbuffer) {
        where.depth = worker.zbuffer->pixels.host;
        where.depth_pitch = worker.zbuffer->desc.lPitch;
    }
    where.index = worker.index;
    where.count = worker.count;
    return where;
}

struct triangle_span_t {
    int64_t y, x0, x1;
    float fy, fx0;

    // A plane's value at the span's first pixel, in the one order of
    // operations every rasteriser must use to agree to the bit.
    __m128 plane_at(__m128 at_origin, __m128 step_x, __m128 step_y) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(fx0), step_x), at_origin),
                          _mm_mul_ps(_mm_set1_ps(fy), step_y));
    }
};

// A triangle's rows, decided before any span is drawn so that a caller can
// skip its per-primitive set-up when the triangle is culled or no row of the
// worker's is left.
class triangle_scan_t {
public:
    const float area2;

    triangle_scan_t(const raster_target_t& where, uint32_t cull, const float* v0, const float* v1, const float* v2)
        : area2(((v1[0] * v2[1] - v1[1] * v2[0]) + (v2[0] * v0[1] - v2[1] * v0[0])) +
                (v0[0] * v1[1] - v0[1] * v1[0])),
          where_(where)
    {
        if (cull == 3 ? area2 < 0.0f : cull != 1 && area2 > 0.0f)
            return;
        top_ = v0;
        middle_ = v1;
        if (top_[1] > middle_[1])
            std::swap(top_, middle_);
        bottom_ = v2;
        if (middle_[1] > v2[1]) {
            bottom_ = middle_;
            if (top_[1] > v2[1]) {
                middle_ = top_;
                top_ = v2;
            } else {
                middle_ = v2;
            }
        }
        const float y_start = std::ceil(top_[1] + (top_[1] != middle_[1] ? 0.001f : 0.0f));
        const float y_end = std::ceil(bottom_[1]);
        const float row_lo = std::fmax(y_start, float(where.clip.y0)), row_hi = std::fmin(y_end, float(where.clip.y1));
        if (!(y_start < y_end) || !(row_lo < row_hi))
            return;
        first_ = where.first_owned(int64_t(row_lo));
        limit_ = int64_t(row_hi);
    }

    // False when culled or when none of the worker's rows is left.
    bool any_row() const { return first_ < limit_; }

    // Calls `span(triangle_span_t)` for every non-empty span of the worker's rows.
    template <typename SPAN>
    void for_each_span(SPAN&& span) const
    {
        if (!any_row())
            return;
        const float *top = top_, *middle = middle_, *bottom = bottom_;
        const auto slope = [](const float* from, const float* to) {
            return to[1] == from[1] ? 0.0f : (to[0] - from[0]) / (to[1] - from[1]);
        };
        const float slope_tm = slope(top, middle), slope_tb = slope(top, bottom), slope_mb = slope(middle, bottom);
        const float clip_x0 = float(where_.clip.x0), clip_x1 = float(where_.clip.x1);
        for (int64_t y = first_; y < limit_; y += where_.count) {
            const float fy = float(y);
            const float x_a =
                middle[1] > fy ? top[0] + (fy - top[1]) * slope_tm : middle[0] + (fy - middle[1]) * slope_mb;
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

private:
    const raster_target_t& where_;
    const float *top_ = nullptr, *middle_ = nullptr, *bottom_ = nullptr;
    int64_t first_ = 0, limit_ = 0;
};

// The pixels of a segment under the diamond rule, limited to the clip
// rectangle along the major axis before the walk so that a caller can skip
// its set-up when nothing is left.
class line_walk_t {
public:
    line_walk_t(const raster_target_t& where, const float* a, const float* b) : where_(where), a_(a)
    {
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const bool y_major = std::fabs(dx) < std::fabs(dy);
        major_ = y_major ? 1 : 0;
        const int major = major_;
        const float d_major = y_major ? dy : dx;
        d_minor_ = y_major ? dx : dy;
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
        // Only the clip rectangle's span along the major axis is walked.
        const float clip_lo = float(major ? where.clip.y0 : where.clip.x0);
        const float clip_hi = float(major ? where.clip.y1 : where.clip.x1) - 1.0f;
        minor_lo_ = float(major ? where.clip.x0 : where.clip.y0);
        minor_hi_ = float(major ? where.clip.x1 : where.clip.y1);
        const float walk_lo = std::fmax(step > 0.0f ? first : last, clip_lo);
        const float walk_hi = std::fmin(step > 0.0f ? last : first, clip_hi);
        if (!(walk_lo <= walk_hi))
            return;
        from_ = int64_t(step > 0.0f ? walk_lo : walk_hi);
        to_ = int64_t(step > 0.0f ? walk_hi : walk_lo);
        direction_ = step > 0.0f ? 1 : -1;
        r_ = 1.0f / (b[major] - a[major]);
        any_ = true;
    }

    // False when the segment lights no pixel inside the clip's major span.
    bool any_pixel() const { return any_; }

    // Calls `pixel(x, y, t)` for every pixel the worker draws, t the
    // position along the major axis from a.
    template <typename PIXEL>
    void for_each_pixel(PIXEL&& pixel) const
    {
        if (!any_)
            return;
        const int major = major_, minor = 1 - major;
        const float* const a = a_;
        for (int64_t i = from_;; i += direction_) {
            const float t = (float(i) - a[major]) * r_;
            const float m = std::floor((t * d_minor_ + a[minor]) + 0.5f);
            if (m >= minor_lo_ && m < minor_hi_) {
                const int64_t x = major ? int64_t(m) : i, y = major ? i : int64_t(m);
                if (where_.owns(y))
                    pixel(x, y, t);
            }
            if (i == to_)
                break;
        }
    }

private:
    const raster_target_t& where_;
    const float* a_;
    int major_ = 0;
    float d_minor_ = 0.0f, minor_lo_ = 0.0f, minor_hi_ = 0.0f, r_ = 0.0f;
    int64_t from_ = 0, to_ = 0, direction_ = 1;
    bool any_ = false;
};

// The edge factors of a triangle's planes: a value given at the three
// vertices becomes its start at the origin and its steps along x and y.
struct triangle_planes_t {
    float gx[3], gy[3], g0[3];

    triangle_planes_t(const float* v0, const float* v1, const float* v2)
        : gx{v1[1] - v2[1], v2[1] - v0[1], v0[1] - v1[1]}, gy{v2[0] - v1[0], v0[0] - v2[0], v1[0] - v0[0]},
          g0{v1[0] * v2[1] - v1[1] * v2[0], v2[0] * v0[1] - v2[1] * v0[0], v0[0] * v1[1] - v0[1] * v1[0]}
    {
    }

    static __m128 plane(const float g[3], const __m128 value[3], __m128 factor)
    {
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(g[0]), value[0]),
                                                 _mm_mul_ps(_mm_set1_ps(g[1]), value[1])),
                                      _mm_mul_ps(_mm_set1_ps(g[2]), value[2]));
        return _mm_mul_ps(sum, factor);
    }
    // Fills the start and steps of `value` scaled by `factor`.
    void operator()(const __m128 value[3], __m128 factor, __m128& at_origin, __m128& step_x, __m128& step_y) const
    {
        step_x = plane(gx, value, factor);
        step_y = plane(gy, value, factor);
        at_origin = plane(g0, value, factor);
    }
};

} // namespace windows::win3d
