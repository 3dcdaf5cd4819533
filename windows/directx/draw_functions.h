/*
 * Turns a triangle or line, given as pointers to vertex floats, into shaded pixels on a worker's
 * target. The draw templates choose the key and pass it to the rasterize templates, which ask the
 * triangle scan or line walk for the covered pixels and hand them one by one to pipeline_t::shade.
 * In between, vertex attributes and colours become start values with increments. The key must be
 * final before the pipeline_t is constructed, because its constants are derived from the key.
 */
#pragma once

// The draw functions of the rasteriser registry: draw_triangle<T, KEY> and
// draw_line<T, KEY>, T the target's pixel (unsigned short for RGB565,
// unsigned int for 32 bits). KEY 0 draws by the worker's current key,
// decoded once per primitive; any other KEY is that key fixed at compile
// time, which must and does draw the same pixels, since both run one body.
//
// Rows, spans and pixels come from raster_scan.h, which the specialised
// frames share, so both kinds cover the same pixels.

#include "windows/directx/dd_surface.h"
#include "windows/directx/pixel_pipeline.h"
#include "windows/directx/raster_scan.h"
#include "windows/directx/renderer_thread.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace windows::win3d {

// Without a z buffer nothing reads or writes depths, whatever the key says.
constexpr uint64_t without_depth(uint64_t key) { return key & ~(key_bit::zwrite | uint64_t(7) << 12); }

// The index counts 4-byte words, not bytes. The copy takes the bits as they are, since a colour
// word sits among the floats and must not be converted.
inline uint32_t vertex_word(const float* vertex, uint32_t index)
{
    uint32_t word;
    std::memcpy(&word, vertex + index, 4);
    return word;
}

// Spreads a colour word into float lanes b, g, r, a: 0x80FF4020 gives 32, 64, 255, 128. This is
// the lane order of split_color, so flat and Gouraud colours reach shade alike.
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
    // Bits 32 to 43 of the key hold the vertex format, which tells where the colour word lies.
    const vertex_layout_t layout(uint32_t(key >> 32) & 0xFFF);
    // Whole words are compared, so vertices that differ only in alpha keep the triangle Gouraud.
    if ((key & key_bit::gouraud) && layout.has_diffuse) {
        const uint32_t word = vertex_word(v0, layout.color_word);
        if (vertex_word(v1, layout.color_word) == word && vertex_word(v2, layout.color_word) == word)
            key &= ~key_bit::gouraud;
    }
    if ((key & key_bit::fog) && layout.has_rhw) {
        const auto smaller = [](float a, float b) { return a < b ? a : b; };
        // The smallest rhw gives the largest w, that of the farthest vertex. With rhw 0.5, 0.25
        // and 0.2 it is 5, so a fog start of 10 lies behind the whole triangle. An rhw of 0 as the
        // smallest gives infinity and keeps the fog.
        const float w = 1.0f / smaller(smaller(v1[3], v0[3]), v2[3]);
        float fog_start;
        std::memcpy(&fog_start, &state.render_state[rs_fogtablestart], 4);
        if (fog_start > w)
            key &= ~key_bit::fog;
    }
    return key;
}

// Describes each attribute as a plane over the screen, with a start value and a step per column
// and per row, then walks the spans adding the column step. A target without pixels or a triangle
// that covers no row draws nothing.
template <typename T>
void rasterize_triangle(const raster_target_t& where, uint64_t key, const d3_render_state_t& state, const float* v0,
                        const float* v1, const float* v2)
{
    if (!where.pixels)
        return;
    // Without a depth buffer the depth bits must go before the key is decoded, since shade indexes
    // the depth row whenever they ask for a test or a write.
    key = triangle_draw_key(where.depth ? key : without_depth(key), state, v0, v1, v2);
    const triangle_scan_t scan(where, state.render_state[rs_cullmode], v0, v1, v2);
    if (!scan.any_row())
        return;
    const float area2 = scan.area2;

    const pipeline_t pipe(key, state);
    __m128 a00, ddx, ddy, c00 = _mm_setzero_ps(), cdx = _mm_setzero_ps(), cdy = _mm_setzero_ps();
    __m128 lower = pipe.lower, upper = pipe.upper;
    const lanes_t flat = split_color(pipe.diffuse(v0));
    // With almost no area, dividing by area2 would blow the steps up. All pixels then take the
    // first vertex's attributes and colour, with steps of zero.
    if (std::fabs(area2) < 0.00001f) {
        __m128 a = pipe.attributes(v0);
        if (pipe.perspective)
            a = _mm_mul_ps(a, _mm_setr_ps(1.0f, 1.0f, v0[3], v0[3]));
        a00 = _mm_mul_ps(a, pipe.scale);
        ddx = ddy = _mm_setzero_ps();
        c00 = color_lanes(pipe.diffuse(v0));
    } else {
        __m128 a[3] = {pipe.attributes(v0), pipe.attributes(v1), pipe.attributes(v2)};
        // The bounds are taken before u and v are multiplied by rhw, because shade clamps after
        // its perspective division. They keep interpolated values from leaving the range of the
        // three vertices.
        const __m128 lowest = _mm_mul_ps(_mm_min_ps(_mm_min_ps(a[0], a[1]), a[2]), pipe.scale);
        const __m128 highest = _mm_mul_ps(_mm_max_ps(_mm_max_ps(a[0], a[1]), a[2]), pipe.scale);
        lower = _mm_max_ps(lowest, pipe.lower);
        upper = _mm_min_ps(highest, pipe.upper);
        // Shade clamps the fog lane after adding the negative fog start, so the vertices' rhw
        // values are no bounds for it. This lane keeps the pipeline's own limits, 0 to the fog
        // range.
        if (pipe.key.fog) {
            const __m128 fog_lane = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
            lower = _mm_or_ps(_mm_andnot_ps(fog_lane, lower), _mm_and_ps(fog_lane, pipe.lower));
            upper = _mm_or_ps(_mm_andnot_ps(fog_lane, upper), _mm_and_ps(fog_lane, pipe.upper));
        }
        const float* const v[3] = {v0, v1, v2};
        // u × rhw and v × rhw change linearly across the screen while u and v do not; shade
        // divides by the interpolated rhw to get them back.
        if (pipe.perspective)
            for (int k = 0; k < 3; ++k)
                a[k] = _mm_mul_ps(a[k], _mm_setr_ps(1.0f, 1.0f, v[k][3], v[k][3]));
        const float r = 1.0f / area2;
        const __m128 s = _mm_mul_ps(pipe.scale, _mm_set1_ps(r));
        const triangle_planes_t planes(v0, v1, v2);
        planes(a, s, a00, ddx, ddy);
        if (pipe.gouraud) {
            const __m128 c[3] = {color_lanes(pipe.diffuse(v0)), color_lanes(pipe.diffuse(v1)),
                                 color_lanes(pipe.diffuse(v2))};
            // Colours are already in 0 to 255, so they take the area factor without pipe.scale.
            planes(c, _mm_set1_ps(r), c00, cdx, cdy);
        }
    }
    pipeline_t bounded = pipe;
    bounded.lower = lower;
    bounded.upper = upper;

    const __m128 half = _mm_set1_ps(0.5f);
    scan.for_each_span([&](const triangle_span_t& span) {
        __m128 attribute = span.plane_at(a00, ddx, ddy);
        // The half makes the later truncation round to nearest: 127.6 becomes 128.1 and is stored
        // as 128. Added to the start, it carries along the whole span.
        __m128 color = _mm_add_ps(span.plane_at(c00, cdx, cdy), half);
        T* const row = where.row<T>(span.y);
        uint16_t* const depth_row = where.depth_row(span.y);
        // x1 is excluded. Each span starts afresh from the plane, so rounding from the repeated
        // additions does not build up from row to row.
        for (int64_t x = span.x0; x < span.x1; ++x) {
            bounded.shade(row, depth_row, x, uint32_t(span.y), attribute, color, flat);
            attribute = _mm_add_ps(attribute, ddx);
            color = _mm_add_ps(color, cdx);
        }
    });
}

// Computes each pixel from its own t instead of adding steps. The key does not pass through
// triangle_draw_key, and the clamp limits are the pipeline's own, not narrowed to the end points.
template <typename T>
void rasterize_line(const raster_target_t& where, uint64_t key, const d3_render_state_t& state, const float* a,
                    const float* b)
{
    if (!where.pixels)
        return;
    if (!where.depth)
        key = without_depth(key);
    const line_walk_t walk(where, a, b);
    if (!walk.any_pixel())
        return;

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
    // Without Gouraud shading the whole line has the colour of its first vertex.
    const lanes_t flat = split_color(pipe.diffuse(a));
    const __m128 half = _mm_set1_ps(0.5f);
    walk.for_each_pixel([&](int64_t x, int64_t y, float t) {
        const __m128 vt = _mm_set1_ps(t);
        const __m128 attribute = _mm_add_ps(_mm_mul_ps(vt, increment), start);
        const __m128 color = _mm_add_ps(_mm_add_ps(_mm_mul_ps(color_increment, vt), color_start), half);
        pipe.shade(where.row<T>(y), where.depth_row(y), x, uint32_t(y), attribute, color, flat);
    });
}

// A fixed KEY replaces only worker.key: the texture, fog values and cull mode still come from
// worker.state, so KEY has to suit that state.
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
