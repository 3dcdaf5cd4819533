#pragma once

// The draw functions of the rasteriser registry: draw_triangle<T, KEY> and
// draw_line<T, KEY>, T the target's pixel (unsigned short for RGB565,
// unsigned int for 32 bits). KEY 0 draws by the worker's current key,
// decoded once per primitive; any other KEY is that key fixed at compile
// time, which must and does draw the same pixels, since both run one body.
//
// Every row and column is limited to the worker's `clip_rect` in float
// before it becomes an integer, so vertices of any value, NaN and infinity
// included, write nothing outside it; a worker writes only its own rows.

#include "windows/directx/dd_surface.h"
#include "windows/directx/pixel_pipeline.h"
#include "windows/directx/renderer_thread.h"

#include <cmath>
#include <cstdint>
#include <cstring>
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

// Without a z buffer nothing reads or writes depths, whatever the key says.
constexpr uint64_t without_depth(uint64_t key) { return key & ~(key_bit::zwrite | uint64_t(7) << 12); }

inline uint32_t vertex_word(const float* vertex, uint32_t index)
{
    uint32_t word;
    std::memcpy(&word, vertex + index, 4);
    return word;
}

inline __m128 color_lanes(uint32_t word)
{
    return _mm_cvtepi32_ps(_mm_setr_epi32(int32_t(word & 0xFF), int32_t((word >> 8) & 0xFF),
                                          int32_t((word >> 16) & 0xFF), int32_t(word >> 24)));
}

// The key a triangle draws with: a Gouraud triangle of three equal diffuse
// words is drawn flat, and a fogged one wholly in front of the fog start
// without fog, as the specialised instances hand them on.
inline uint64_t triangle_draw_key(uint64_t key, const d3_render_state_t& state, const float* v0, const float* v1,
                                  const float* v2)
{
    const vertex_layout_t layout(uint32_t(key >> 32) & 0xFFF);
    if ((key & key_bit::gouraud) && layout.has_diffuse) {
        const uint32_t word = vertex_word(v0, layout.color_word);
        if (vertex_word(v1, layout.color_word) == word && vertex_word(v2, layout.color_word) == word)
            key &= ~key_bit::gouraud;
    }
    if ((key & key_bit::fog) && layout.has_rhw) {
        const auto smaller = [](float a, float b) { return a < b ? a : b; };
        const float w = 1.0f / smaller(smaller(v1[3], v0[3]), v2[3]);
        float fog_start;
        std::memcpy(&fog_start, &state.render_state[rs_fogtablestart], 4);
        if (fog_start > w)
            key &= ~key_bit::fog;
    }
    return key;
}

template <typename T>
void rasterize_triangle(const raster_target_t& where, uint64_t key, const d3_render_state_t& state, const float* v0,
                        const float* v1, const float* v2)
{
    if (!where.pixels)
        return;
    key = triangle_draw_key(where.depth ? key : without_depth(key), state, v0, v1, v2);
    const float area2 = ((v1[0] * v2[1] - v1[1] * v2[0]) + (v2[0] * v0[1] - v2[1] * v0[0])) +
                        (v0[0] * v1[1] - v0[1] * v1[0]);
    const uint32_t cull = state.render_state[rs_cullmode];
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
    if (first >= limit)
        return;

    const pipeline_t pipe(key, state);
    __m128 a00, ddx, ddy, c00 = _mm_setzero_ps(), cdx = _mm_setzero_ps(), cdy = _mm_setzero_ps();
    __m128 lower = pipe.lower, upper = pipe.upper;
    const lanes_t flat = split_color(pipe.diffuse(v0));
    if (std::fabs(area2) < 0.00001f) {
        __m128 a = pipe.attributes(v0);
        if (pipe.perspective)
            a = _mm_mul_ps(a, _mm_setr_ps(1.0f, 1.0f, v0[3], v0[3]));
        a00 = _mm_mul_ps(a, pipe.scale);
        ddx = ddy = _mm_setzero_ps();
        c00 = color_lanes(pipe.diffuse(v0));
    } else {
        __m128 a[3] = {pipe.attributes(v0), pipe.attributes(v1), pipe.attributes(v2)};
        const __m128 lowest = _mm_mul_ps(_mm_min_ps(_mm_min_ps(a[0], a[1]), a[2]), pipe.scale);
        const __m128 highest = _mm_mul_ps(_mm_max_ps(_mm_max_ps(a[0], a[1]), a[2]), pipe.scale);
        lower = _mm_max_ps(lowest, pipe.lower);
        upper = _mm_min_ps(highest, pipe.upper);
        if (pipe.key.fog) {
            const __m128 fog_lane = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
            lower = _mm_or_ps(_mm_andnot_ps(fog_lane, lower), _mm_and_ps(fog_lane, pipe.lower));
            upper = _mm_or_ps(_mm_andnot_ps(fog_lane, upper), _mm_and_ps(fog_lane, pipe.upper));
        }
        const float* const v[3] = {v0, v1, v2};
        if (pipe.perspective)
            for (int k = 0; k < 3; ++k)
                a[k] = _mm_mul_ps(a[k], _mm_setr_ps(1.0f, 1.0f, v[k][3], v[k][3]));
        const float r = 1.0f / area2;
        const __m128 s = _mm_mul_ps(pipe.scale, _mm_set1_ps(r));
        const float gx[3] = {v1[1] - v2[1], v2[1] - v0[1], v0[1] - v1[1]};
        const float gy[3] = {v2[0] - v1[0], v0[0] - v2[0], v1[0] - v0[0]};
        const float g0[3] = {v1[0] * v2[1] - v1[1] * v2[0], v2[0] * v0[1] - v2[1] * v0[0],
                             v0[0] * v1[1] - v0[1] * v1[0]};
        const auto plane = [](const float g[3], const __m128 value[3], __m128 factor) {
            const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(g[0]), value[0]),
                                                     _mm_mul_ps(_mm_set1_ps(g[1]), value[1])),
                                          _mm_mul_ps(_mm_set1_ps(g[2]), value[2]));
            return _mm_mul_ps(sum, factor);
        };
        ddx = plane(gx, a, s);
        ddy = plane(gy, a, s);
        a00 = plane(g0, a, s);
        if (pipe.gouraud) {
            const __m128 c[3] = {color_lanes(pipe.diffuse(v0)), color_lanes(pipe.diffuse(v1)),
                                 color_lanes(pipe.diffuse(v2))};
            const __m128 rr = _mm_set1_ps(r);
            cdx = plane(gx, c, rr);
            cdy = plane(gy, c, rr);
            c00 = plane(g0, c, rr);
        }
    }
    pipeline_t bounded = pipe;
    bounded.lower = lower;
    bounded.upper = upper;

    const auto slope = [](const float* from, const float* to) {
        return to[1] == from[1] ? 0.0f : (to[0] - from[0]) / (to[1] - from[1]);
    };
    const float slope_tm = slope(top, middle), slope_tb = slope(top, bottom), slope_mb = slope(middle, bottom);
    const float clip_x0 = float(where.clip.x0), clip_x1 = float(where.clip.x1);
    const __m128 half = _mm_set1_ps(0.5f);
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
        const __m128 fx = _mm_set1_ps(span_lo), vy = _mm_set1_ps(fy);
        __m128 attribute = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, ddx), a00), _mm_mul_ps(vy, ddy));
        __m128 color = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, cdx), c00), _mm_mul_ps(vy, cdy)), half);
        T* const row = where.row<T>(y);
        uint16_t* const depth_row = where.depth_row(y);
        for (int64_t x = int64_t(span_lo), end = int64_t(span_hi); x < end; ++x) {
            bounded.shade(row, depth_row, x, uint32_t(y), attribute, color, flat);
            attribute = _mm_add_ps(attribute, ddx);
            color = _mm_add_ps(color, cdx);
        }
    }
}

template <typename T>
void rasterize_line(const raster_target_t& where, uint64_t key, const d3_render_state_t& state, const float* a,
                    const float* b)
{
    if (!where.pixels)
        return;
    if (!where.depth)
        key = without_depth(key);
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
    // Only the clip rectangle's span along the major axis is walked.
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

    const pipeline_t pipe(key, state);
    __m128 va = pipe.attributes(a), vb = pipe.attributes(b);
    if (pipe.perspective) {
        va = _mm_mul_ps(va, _mm_setr_ps(1.0f, 1.0f, a[3], a[3]));
        vb = _mm_mul_ps(vb, _mm_setr_ps(1.0f, 1.0f, b[3], b[3]));
    }
    const __m128 start = _mm_mul_ps(pipe.scale, va);
    const __m128 increment = _mm_mul_ps(pipe.scale, _mm_sub_ps(vb, va));
    const __m128 color_start = color_lanes(pipe.diffuse(a));
    const __m128 color_increment = _mm_sub_ps(color_lanes(pipe.diffuse(b)), color_start);
    const lanes_t flat = split_color(pipe.diffuse(a));
    const __m128 half = _mm_set1_ps(0.5f);
    const float r = 1.0f / (b[major] - a[major]);
    for (int64_t i = from;; i += direction) {
        const float t = (float(i) - a[major]) * r;
        const float m = std::floor((t * d_minor + a[minor]) + 0.5f);
        if (m >= minor_lo && m < minor_hi) {
            const int64_t x = major ? int64_t(m) : i, y = major ? i : int64_t(m);
            if (where.owns(y)) {
                const __m128 vt = _mm_set1_ps(t);
                const __m128 attribute = _mm_add_ps(_mm_mul_ps(vt, increment), start);
                const __m128 color = _mm_add_ps(_mm_add_ps(_mm_mul_ps(color_increment, vt), color_start), half);
                pipe.shade(where.row<T>(y), where.depth_row(y), x, uint32_t(y), attribute, color, flat);
            }
        }
        if (i == to)
            break;
    }
}

template <typename T, uint64_t KEY>
void draw_triangle(d3_renderer_thread_t& worker, const float* a, const float* b, const float* c)
{
    rasterize_triangle<T>(raster_target_t::of(worker), KEY ? KEY : worker.key, worker.state, a, b, c);
}

template <typename T, uint64_t KEY>
void draw_line(d3_renderer_thread_t& worker, const float* a, const float* b)
{
    rasterize_line<T>(raster_target_t::of(worker), KEY ? KEY : worker.key, worker.state, a, b);
}

} // namespace windows::win3d
