/*
 * Draws one triangle whose colour comes from its vertices alone. The scan supplies the spans to
 * draw, and planes fitted to the three vertices give each span its starting depth and colour,
 * which constant steps then carry along the row. A pixel passes through depth test, alpha test,
 * depth write and colour write in that order, and stages its key does not use drop out at compile
 * time.
 */
#pragma once

// The body of the untextured members without fog: the depth plane and,
// with Gouraud colour, the colour planes set up once per call, then per
// pixel the stages the key names.

#include "windows/directx/raster/frame_fields.h"
#include "windows/directx/raster/raster_stages.h"
#include "windows/directx/raster_scan.h"
#include "windows/directx/render_state.h"

#include <cmath>

namespace windows::win3d::raster {

template <uint64_t KEY>
inline constexpr bool untextured_frame = !fields<KEY>.textured && !fields<KEY>.fog;

template <typename T, uint64_t KEY>
void untextured_triangle(const d3_renderer_thread_t& worker, const raster_target_t& where, const float* v0,
                         const float* v1, const float* v2)
{
    static_assert(untextured_frame<KEY>);
    constexpr bool depth = uses_depth<KEY>, gouraud = interpolates_color<KEY>;
    const auto word = color_word<KEY>;
    const triangle_scan_t scan(where, worker.state.render_state[rs_cullmode], v0, v1, v2);
    if (!scan.any_row())
        return;

    // The planes: depth in lane 0 scaled to 0..65535, colours in lanes b, g, r, a.
    const float area2 = scan.area2;
    const __m128 z_scale = _mm_set_ss(65535.0f);
    __m128 z00 = _mm_setzero_ps(), zdx = _mm_setzero_ps(), zdy = _mm_setzero_ps();
    __m128 c00 = _mm_setzero_ps(), cdx = _mm_setzero_ps(), cdy = _mm_setzero_ps();
    __m128 z_lower = _mm_setzero_ps(), z_upper = z_scale;
    // The gradients divide by the doubled area, so a near-degenerate triangle would give huge or
    // infinite steps. It keeps zero steps instead and takes depth and colour from the first vertex
    // throughout.
    if (std::fabs(area2) < 0.00001f) {
        z00 = _mm_mul_ps(_mm_set_ss(v0[2]), z_scale);
        c00 = color_lanes(word(v0));
    } else {
        const __m128 z[3] = {_mm_set_ss(v0[2]), _mm_set_ss(v1[2]), _mm_set_ss(v2[2])};
        // Limits depth to the range of the triangle's own vertices, within 0..65535, because
        // stepping accumulates rounding error. Depths 0.2, 0.5 and 0.4 give limits of 13107 and
        // 32767.5; without an upper limit, a value reaching 65536 would wrap to 0 in 16 bits.
        z_lower = _mm_max_ps(_mm_mul_ps(_mm_min_ps(_mm_min_ps(z[0], z[1]), z[2]), z_scale), z_lower);
        z_upper = _mm_min_ps(_mm_mul_ps(_mm_max_ps(_mm_max_ps(z[0], z[1]), z[2]), z_scale), z_upper);
        const float r = 1.0f / area2;
        const triangle_planes_t planes(v0, v1, v2);
        if constexpr (depth) {
            planes(z, _mm_mul_ps(z_scale, _mm_set1_ps(r)), z00, zdx, zdy);
        }
        if constexpr (gouraud) {
            const __m128 c[3] = {color_lanes(word(v0)), color_lanes(word(v1)), color_lanes(word(v2))};
            planes(c, _mm_set1_ps(r), c00, cdx, cdy);
        }
    }
    const __m128i flat = color_word_lanes(word(v0));
    const uint32_t alpha_ref = worker.state.render_state[rs_alpharef] & 0xFF;
    const __m128 half = _mm_set1_ps(0.5f), z_offset = _mm_set_ss(0.5f), top = _mm_set1_ps(255.0f);

    scan.for_each_span([&](const triangle_span_t& span) {
        __m128 z = span.plane_at(z00, zdx, zdy);
        // Colour gets its rounding half once per span, since the steps preserve it; depth gets its
        // half at each pixel instead.
        __m128 color = _mm_add_ps(span.plane_at(c00, cdx, cdy), half);
        T* const row = where.row<T>(span.y);
        uint16_t* const depth_row = where.depth_row(span.y);
        __m128i dither = dither_entry(span.x0, uint32_t(span.y));
        for (int64_t x = span.x0; x < span.x1; ++x) {
            // Must also run for a pixel that fails the depth test, or depth, colour and dither
            // would fall out of step with x.
            const auto next = [&] {
                z = _mm_add_ps(z, zdx);
                color = _mm_add_ps(color, cdx);
                dither = next_dither(dither);
            };
            uint16_t z16 = 0;
            if constexpr (depth) {
                z16 = uint16_t(_mm_cvtsi128_si32(truncate_lanes(clamp_lanes(_mm_add_ps(z, z_offset), z_lower, z_upper))));
                if (!depth_test<KEY>(z16, depth_row + x)) {
                    next();
                    continue;
                }
            }
            __m128i pixel = flat;
            if constexpr (gouraud)
                pixel = truncate_lanes(clamp_lanes(color, _mm_setzero_ps(), top));
            // Depth is written only after the alpha test, so a rejected pixel leaves the stored
            // depth untouched.
            if (alpha_test<KEY>(pixel, alpha_ref)) {
                if constexpr (depth)
                    depth_write<KEY>(z16, depth_row + x);
                write_pixel<T, KEY>(row + x, pixel, dither);
            }
            next();
        }
    });
}

} // namespace windows::win3d::raster
