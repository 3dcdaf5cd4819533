#pragma once

// The body of every triangle member but the fill: the coordinate vector
// {z, q, u, v} and, with Gouraud colour, the colour vector set up once per
// call as planes with their lane bounds, then per pixel the perspective
// division, offsets, bounds and truncation of the coordinates and the
// stages the key names. An untextured key without fog uses the z lane
// alone, and its other lanes cost nothing beside it. Class D forces the
// vertex alphas to 255 before the planes, so the texel's alpha comes
// through the combine unchanged.

#include "windows/directx/raster/frame_fields.h"
#include "windows/directx/raster/raster_stages.h"
#include "windows/directx/raster_scan.h"
#include "windows/directx/render_state.h"

#include <cmath>

namespace windows::win3d::raster {

// {z, q, u, v} / {1, q, q, q} with 1 in place of q's numerator, so that the
// q lane becomes w, the distance that fog reads.
inline __m128 perspective_divide(__m128 coordinates)
{
    const __m128 one = _mm_set_ss(1.0f);
    const __m128 q = _mm_shuffle_ps(coordinates, coordinates, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 numerator =
        _mm_shuffle_ps(_mm_unpacklo_ps(coordinates, one), coordinates, _MM_SHUFFLE(3, 2, 1, 0));
    return _mm_div_ps(numerator, _mm_move_ss(q, one));
}

template <typename T, uint64_t KEY>
void interpolated_triangle(const d3_renderer_thread_t& worker, const raster_target_t& where, const float* v0,
                           const float* v1, const float* v2)
{
    constexpr raster_key_t key = fields<KEY>;
    constexpr vertex_layout_t layout(key.vertex_format);
    constexpr bool depth = uses_depth<KEY>, gouraud = interpolates_color<KEY>;
    constexpr uint32_t shift = key.bilinear ? 6 : 0;
    constexpr float texel_offset = key.bilinear ? -31.5f : 0.5f, limit = 2147483648.0f;
    const d3_render_state_t& state = worker.state;
    const uint32_t alpha_ref = state.render_state[rs_alpharef] & 0xFF;
    const auto word = [](const float* vertex) { return color_word<KEY>(vertex) | color_force<KEY>(); };
    // One colour for every pixel: its alpha passes for all or none of them.
    constexpr bool alpha_per_pixel = gouraud || key.textured;
    if constexpr (!alpha_per_pixel)
        if (!alpha_test<KEY>(color_word_lanes(word(v0)), alpha_ref))
            return;
    const triangle_scan_t scan(where, state.render_state[rs_cullmode], v0, v1, v2);
    if (!scan.any_row())
        return;

    // Per-call constants: the texture's scale, masks and bounds, the fog
    // distance's offset, range and weight scale.
    const texture_view_t texture = make_texture_view(key.textured ? state.texture : nullptr);
    const uint32_t width = key.textured ? texture.width : 0, height = key.textured ? texture.height : 0;
    const float fog_start = key.fog ? state_float(state, rs_fogtablestart) : 0.0f;
    const float fog_range = key.fog ? state_float(state, rs_fogtableend) - fog_start : 0.0f;
    const float fog_scale = 256.0f / fog_range;
    const __m128i fog_color = fog_lanes(state.render_state[rs_fogcolor]);
    const uint32_t mask_u = (width << shift) - 1, mask_v = (height << shift) - 1;
    const __m128 scale =
        _mm_setr_ps(65535.0f, layout.has_rhw ? 1.0f : 0.0f, float(width << shift), float(height << shift));
    const __m128 offset = _mm_setr_ps(0.5f, -fog_start, texel_offset, texel_offset);
    const __m128 static_lower = _mm_setr_ps(0.0f, 0.0f, key.clamp_u ? 0.0f : -limit, key.clamp_v ? 0.0f : -limit);
    const __m128 static_upper =
        _mm_setr_ps(65535.0f, fog_range, key.clamp_u ? float((width - 1) << shift) : limit,
                    key.clamp_v ? float((height - 1) << shift) : limit);

    const auto coordinates = [](const float* vertex) {
        const float rhw = layout.has_rhw ? vertex[3] : 0.0f;
        const float u = key.textured ? vertex[layout.texture_word] : 0.0f;
        const float v = key.textured ? vertex[layout.texture_word + 1] : 0.0f;
        return _mm_setr_ps(vertex[2], rhw, u, v);
    };
    const auto perspective = [](__m128 a, const float* vertex) {
        return key.perspective ? _mm_mul_ps(a, _mm_setr_ps(1.0f, 1.0f, vertex[3], vertex[3])) : a;
    };
    __m128 a00, adx = _mm_setzero_ps(), ady = _mm_setzero_ps();
    __m128 c00 = _mm_setzero_ps(), cdx = _mm_setzero_ps(), cdy = _mm_setzero_ps();
    __m128 lower = static_lower, upper = static_upper;
    if (std::fabs(scan.area2) < 0.00001f) {
        a00 = _mm_mul_ps(perspective(coordinates(v0), v0), scale);
        c00 = color_lanes(word(v0));
    } else {
        // The bounds narrow to the plain vertex values, but fog's q lane
        // keeps 0..range.
        __m128 a[3] = {coordinates(v0), coordinates(v1), coordinates(v2)};
        lower = _mm_max_ps(_mm_mul_ps(_mm_min_ps(_mm_min_ps(a[0], a[1]), a[2]), scale), static_lower);
        upper = _mm_min_ps(_mm_mul_ps(_mm_max_ps(_mm_max_ps(a[0], a[1]), a[2]), scale), static_upper);
        if constexpr (key.fog) {
            const __m128 q_lane = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
            lower = _mm_or_ps(_mm_andnot_ps(q_lane, lower), _mm_and_ps(q_lane, static_lower));
            upper = _mm_or_ps(_mm_andnot_ps(q_lane, upper), _mm_and_ps(q_lane, static_upper));
        }
        a[0] = perspective(a[0], v0);
        a[1] = perspective(a[1], v1);
        a[2] = perspective(a[2], v2);
        const float r = 1.0f / scan.area2;
        const triangle_planes_t planes(v0, v1, v2);
        planes(a, _mm_mul_ps(scale, _mm_set1_ps(r)), a00, adx, ady);
        if constexpr (gouraud) {
            const __m128 c[3] = {color_lanes(word(v0)), color_lanes(word(v1)), color_lanes(word(v2))};
            planes(c, _mm_set1_ps(r), c00, cdx, cdy);
        }
    }
    const __m128i flat = color_word_lanes(word(v0));
    const __m128 half = _mm_set1_ps(0.5f), top = _mm_set1_ps(255.0f);

    scan.for_each_span([&](const triangle_span_t& span) {
        __m128 attribute = span.plane_at(a00, adx, ady);
        __m128 color = _mm_add_ps(span.plane_at(c00, cdx, cdy), half);
        T* const row = where.row<T>(span.y);
        uint16_t* const depth_row = where.depth_row(span.y);
        __m128i dither = dither_entry(span.x0, uint32_t(span.y));
        for (int64_t x = span.x0; x < span.x1; ++x) {
            __m128 at = key.perspective ? perspective_divide(attribute) : attribute;
            at = clamp_lanes(_mm_add_ps(at, offset), lower, upper);
            const __m128i integers = truncate_lanes(at);
            const uint16_t z16 = uint16_t(_mm_cvtsi128_si32(integers));
            if (!depth || depth_test<KEY>(z16, depth_row + x)) {
                __m128i pixel = flat;
                if constexpr (gouraud)
                    pixel = truncate_lanes(clamp_lanes(color, _mm_setzero_ps(), top));
                if constexpr (key.textured) {
                    const uint32_t u = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(integers, 8)));
                    const uint32_t v = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(integers, 12)));
                    pixel = texture_blend<KEY>(texel_fetch<KEY>(texture, mask_u, mask_v, u, v), pixel);
                }
                if (!alpha_per_pixel || alpha_test<KEY>(pixel, alpha_ref)) {
                    if constexpr (depth)
                        depth_write<KEY>(z16, depth_row + x);
                    if constexpr (key.fog) {
                        const float w = _mm_cvtss_f32(_mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 1, 1, 1)));
                        pixel = fog<KEY>(pixel, fog_color, w, fog_scale);
                    }
                    write_pixel<T, KEY>(row + x, pixel, dither);
                }
            }
            attribute = _mm_add_ps(attribute, adx);
            color = _mm_add_ps(color, cdx);
            dither = next_dither(dither);
        }
    });
}

} // namespace windows::win3d::raster
