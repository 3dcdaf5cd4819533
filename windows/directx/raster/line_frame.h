/*
 * Draws one line for a worker, with the pixel stages fixed at compile time by the key. A line that
 * a simpler key can draw re-enters the same frame under that key; otherwise the walk supplies
 * pixels and a position t, from which depth and colour are computed afresh. Depth and alpha tests
 * both come before any write to the target.
 */
#pragma once

// The line frame of the untextured members without fog: the partner
// switch, then depth and colour interpolated along the major axis and per
// pixel the stages the key names, with the dither entry of the pixel's own
// column. A line's flat-colour partner is the same frame on its key without
// Gouraud colour.

#include "windows/directx/raster/hand_off.h"
#include "windows/directx/raster/raster_stages.h"

namespace windows::win3d::raster {

// Declared ahead because the flat partner calls it by qualified name, which is looked up where
// that template is defined.
template <typename T, uint64_t KEY>
void draw_line(d3_renderer_thread_t& worker, const float* a, const float* b);

// Counts the hand-off on the worker, then enters a key that no longer interpolates colour, so it
// cannot be handed to the flat partner again.
template <typename T, uint64_t KEY>
void draw_line_flat(d3_renderer_thread_t& worker, const float* a, const float* b)
{
    ++worker.flat_hand_offs;
    raster::draw_line<T, KEY & ~key_bit::gouraud>(worker, a, b);
}

template <typename T, uint64_t KEY>
void draw_line(d3_renderer_thread_t& worker, const float* a, const float* b)
{
    static_assert(!fields<KEY>.textured && !fields<KEY>.fog, "the line members are untextured and without fog");
    constexpr bool depth = uses_depth<KEY>, gouraud = interpolates_color<KEY>;
    const raster_target_t where = raster_target_t::of(worker);
    if (!where.pixels)
        return;
    // The depth check comes first, so an equal-coloured line on a target without a z buffer can
    // pass through two partners, losing its depth fields and then Gouraud colour.
    switch (hand_off<KEY>(where, worker.state, {a, b})) {
    case hand_off_t::without_depth: return raster::draw_line<T, without_depth(KEY)>(worker, a, b);
    case hand_off_t::flat: return raster::draw_line_flat<T, KEY>(worker, a, b);
    // Not returned for a line, since the fog check needs three vertices.
    case hand_off_t::fog_free:
    case hand_off_t::none: break;
    }
    const line_walk_t walk(where, a, b);
    if (!walk.any_pixel())
        return;
    const auto word = color_word<KEY>;
    const __m128 z_scale = _mm_set_ss(65535.0f);
    const __m128 z_start = _mm_mul_ps(z_scale, _mm_set_ss(a[2]));
    // Full change from a to b, scaled by t: depths 0.25 and 0.75 at t = 0.5 give 32767.5, and the
    // half added below makes it 32768.
    const __m128 z_increment = _mm_mul_ps(z_scale, _mm_sub_ps(_mm_set_ss(b[2]), _mm_set_ss(a[2])));
    const __m128 color_start = color_lanes(word(a));
    const __m128 color_increment = _mm_sub_ps(color_lanes(word(b)), color_start);
    const __m128i flat = color_word_lanes(word(a));
    const uint32_t alpha_ref = worker.state.render_state[rs_alpharef] & 0xFF;
    const __m128 half = _mm_set1_ps(0.5f), z_offset = _mm_set_ss(0.5f), top = _mm_set1_ps(255.0f);
    walk.for_each_pixel([&](int64_t x, int64_t y, float t) {
        const __m128 vt = _mm_set1_ps(t);
        uint16_t* const stored = depth ? where.depth_row(y) + x : nullptr;
        uint16_t z16 = 0;
        if constexpr (depth) {
            const __m128 z = _mm_add_ps(_mm_mul_ps(vt, z_increment), z_start);
            z16 = uint16_t(_mm_cvtsi128_si32(
                truncate_lanes(clamp_lanes(_mm_add_ps(z, z_offset), _mm_setzero_ps(), z_scale))));
            if (!depth_test<KEY>(z16, stored))
                return;
        }
        __m128i pixel = flat;
        if constexpr (gouraud)
            pixel = truncate_lanes(clamp_lanes(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(color_increment, vt), color_start), half), _mm_setzero_ps(), top));
        // Tested before the depth write, so a pixel rejected by alpha leaves the stored depth
        // unchanged.
        if (!alpha_test<KEY>(pixel, alpha_ref))
            return;
        if constexpr (depth)
            depth_write<KEY>(z16, stored);
        write_pixel<T, KEY>(where.row<T>(y) + x, pixel, dither_entry(x, uint32_t(y)));
    });
}

} // namespace windows::win3d::raster
