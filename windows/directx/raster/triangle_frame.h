#pragma once

// The triangle frame of every 16-bit member: the partner switch, then the
// body its key needs, the span fill for a single packed colour or the
// interpolating body for every other key. A member's flat-colour partner is the same
// frame on its key without Gouraud colour; its fog-free target the frame
// on its key without fog.

#include "windows/directx/raster/hand_off.h"
#include "windows/directx/raster/interpolated_triangle.h"
#include "windows/directx/raster/triangle_fill.h"

namespace windows::win3d::raster {

template <typename T, uint64_t KEY>
void draw_triangle(d3_renderer_thread_t& worker, const float* v0, const float* v1, const float* v2);

template <typename T, uint64_t KEY>
void draw_triangle_flat(d3_renderer_thread_t& worker, const float* v0, const float* v1, const float* v2)
{
    ++worker.flat_hand_offs;
    raster::draw_triangle<T, KEY & ~key_bit::gouraud>(worker, v0, v1, v2);
}

template <typename T, uint64_t KEY>
void draw_triangle(d3_renderer_thread_t& worker, const float* v0, const float* v1, const float* v2)
{
    // Keys that differ only in what their path cannot use share one body.
    if constexpr (effective_key(KEY) != KEY) {
        return raster::draw_triangle<T, effective_key(KEY)>(worker, v0, v1, v2);
    } else {
        const raster_target_t where = raster_target_t::of(worker);
        if (!where.pixels)
            return;
        switch (hand_off<KEY>(where, worker.state, {v0, v1, v2})) {
        case hand_off_t::without_depth: return raster::draw_triangle<T, without_depth(KEY)>(worker, v0, v1, v2);
        case hand_off_t::flat: return raster::draw_triangle_flat<T, KEY>(worker, v0, v1, v2);
        case hand_off_t::fog_free: return raster::draw_triangle<T, KEY & ~key_bit::fog>(worker, v0, v1, v2);
        case hand_off_t::none: break;
        }
        if constexpr (fills<KEY>)
            fill_triangle<T, KEY>(worker, where, v0, v1, v2);
        else
            interpolated_triangle<T, KEY>(worker, where, v0, v1, v2);
    }
}

} // namespace windows::win3d::raster
