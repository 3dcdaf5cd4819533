#pragma once

// The pixel pipeline of the rasterisers: per primitive, the constants its
// key and the worker's state give; per pixel, in this order, the perspective
// step, offset, clamp and truncation of the attributes, the depth test, the
// colour source, texture sampling and blend, the alpha test, the depth
// write, fog, alpha blending, dither and the store. The specialised
// rasterisers run the same functions with the key fixed, so that they draw
// the generic rasteriser's pixels exactly.
//
// Attribute vectors hold the lanes z, fog, u, v; colours the lanes b, g, r,
// a, the byte order of a D3DCOLOR in memory.

#include "windows/directx/raster_key.h"

#include <array>
#include <cstdint>
#include <emmintrin.h>

namespace windows {
class dd_surface_t;
}

namespace windows::win3d {

struct d3_render_state_t;

struct bilinear_weight_t {
    uint8_t w00, w10, w01, w11;
};

// Index fv × 64 + fu, the 6-bit fractions of the texture coordinates; the
// four weights sum to 64.
inline constexpr std::array<bilinear_weight_t, 4096> bilinear_weights = [] {
    std::array<bilinear_weight_t, 4096> table{};
    for (uint32_t fv = 0; fv < 64; ++fv)
        for (uint32_t fu = 0; fu < 64; ++fu) {
            const uint32_t w00 = ((64 - fu) * (64 - fv)) >> 6, w10 = (fu * (64 - fv)) >> 6,
                           w01 = ((64 - fu) * fv) >> 6;
            table[fv * 64 + fu] = {uint8_t(w00), uint8_t(w10), uint8_t(w01), uint8_t(64 - w00 - w10 - w01)};
        }
    return table;
}();

// The 4 × 4 ordered-dither matrix halved; channel c of pixel (x, y) adds
// [y & 3][(x + c) & 3].
inline constexpr uint8_t dither_matrix[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};

// What sampling reads of a texture. A texture without texels, or whose
// cache is shorter than its rows, reads one transparent-black texel.
struct texture_view_t {
    const uint32_t* texels;
    uint32_t shift;
    uint32_t width;
    uint32_t height;
};
texture_view_t make_texture_view(const dd_surface_t* texture);

// Float lanes to integers with the SSE conversion: toward zero, 80000000h
// for NaN and anything out of range.
inline __m128i truncate_lanes(__m128 lanes) { return _mm_cvttps_epi32(lanes); }
// max(lane, lo) and then min(·, hi) as SSE does them: a NaN lane gives lo,
// and lo > hi gives hi.
inline __m128 clamp_lanes(__m128 lanes, __m128 lo, __m128 hi) { return _mm_min_ps(_mm_max_ps(lanes, lo), hi); }

// Compare codes 1 to 6 (the D3DCMPFUNC value minus one).
constexpr bool compare_passes(uint32_t code, uint32_t value, uint32_t reference)
{
    switch (code) {
    case 1: return value < reference;
    case 2: return value == reference;
    case 3: return value <= reference;
    case 4: return value > reference;
    case 5: return value != reference;
    case 6: return value >= reference;
    default: return true;
    }
}

struct lanes_t {
    int32_t c[4];
};

constexpr lanes_t split_color(uint32_t word)
{
    return {{int32_t(word & 0xFF), int32_t((word >> 8) & 0xFF), int32_t((word >> 16) & 0xFF), int32_t(word >> 24)}};
}

// Texel × (colour + 1) >> 8 per lane: a colour of 255 keeps the texel, a
// texel of 255 the colour.
constexpr lanes_t modulate(const lanes_t& texel, const lanes_t& color)
{
    lanes_t out{};
    for (int i = 0; i < 4; ++i)
        out.c[i] = (texel.c[i] * (color.c[i] + 1)) >> 8;
    return out;
}

// The fog weight of a fog distance: 0 for an infinite or NaN product, else
// the truncated product within 0..256.
inline int32_t fog_weight(float distance, float scale)
{
    const float product = distance * scale;
    if (!(product > -2147483648.0f && product < 2147483648.0f))
        return 0;
    const int32_t weight = int32_t(product);
    return weight < 0 ? 0 : weight > 256 ? 256 : weight;
}

constexpr lanes_t apply_fog(const lanes_t& color, const lanes_t& fog_color, int32_t weight)
{
    lanes_t out = color;
    for (int i = 0; i < 3; ++i)
        out.c[i] = (color.c[i] * (256 - weight) + fog_color.c[i] * weight) >> 8;
    return out;
}

// One blend factor's lanes for source s and destination d.
constexpr lanes_t blend_factor(uint32_t code, const lanes_t& s, const lanes_t& d)
{
    lanes_t f{};
    for (int i = 0; i < 4; ++i) {
        switch (code) {
        case 2: f.c[i] = 256; break;
        case 3: f.c[i] = s.c[i]; break;
        case 4: f.c[i] = 256 - s.c[i]; break;
        case 5: f.c[i] = s.c[3]; break;
        case 6: f.c[i] = 256 - s.c[3]; break;
        case 7: f.c[i] = d.c[3]; break;
        case 8: f.c[i] = 256 - d.c[3]; break;
        case 9: f.c[i] = d.c[i]; break;
        case 10: f.c[i] = 256 - d.c[i]; break;
        default: f.c[i] = 0; break;
        }
    }
    return f;
}

constexpr lanes_t alpha_blend(uint32_t src_code, uint32_t dest_code, const lanes_t& s, const lanes_t& d)
{
    const lanes_t fs = blend_factor(src_code, s, d), fd = blend_factor(dest_code, s, d);
    lanes_t out{};
    for (int i = 0; i < 4; ++i)
        out.c[i] = (s.c[i] * fs.c[i] + d.c[i] * fd.c[i]) >> 8;
    return out;
}

// The destination as blending reads it: RGB565 widened without filling
// the low bits, alpha 0; 32-bit pixels byte by byte.
constexpr lanes_t read_destination(uint16_t pixel)
{
    return {{int32_t((pixel & 0x1F) << 3), int32_t(((pixel >> 5) & 0x3F) << 2), int32_t((pixel >> 11) << 3), 0}};
}
constexpr lanes_t read_destination(uint32_t pixel) { return split_color(pixel); }

constexpr int32_t saturate_byte(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

constexpr uint16_t pack_pixel(const lanes_t& color, uint16_t*)
{
    const uint32_t b = uint32_t(saturate_byte(color.c[0])) & 0xF8, g = uint32_t(saturate_byte(color.c[1])) & 0xFC,
                   r = uint32_t(saturate_byte(color.c[2])) & 0xF8;
    return uint16_t(r << 8 | g << 3 | b >> 3);
}
constexpr uint32_t pack_pixel(const lanes_t& color, uint32_t*)
{
    return uint32_t(saturate_byte(color.c[0])) | uint32_t(saturate_byte(color.c[1])) << 8 |
           uint32_t(saturate_byte(color.c[2])) << 16 | uint32_t(saturate_byte(color.c[3])) << 24;
}

// The per-primitive constants of the pipeline.
struct pipeline_t {
    // Decodes `key` against the worker's state; `textured` and the
    // colour-source choice count only where the vertex format allows.
    pipeline_t(uint64_t key, const d3_render_state_t& state);

    raster_key_t key;
    vertex_layout_t layout;
    bool gouraud, textured, perspective, bilinear;
    bool depth_read;
    uint32_t bilinear_shift;
    texture_view_t texture;
    __m128 scale, offset, lower, upper;
    uint32_t mask_u, mask_v;
    uint32_t diffuse_force, texel_force;
    bool replaces;
    lanes_t fog_color;
    float fog_scale;
    uint32_t alpha_ref;

    // The colour word of a vertex as the colour source reads it; a format
    // without diffuse has Direct3D's default, opaque white.
    uint32_t diffuse(const float* vertex) const;
    // The lanes {z, rhw, tu, tv} of a vertex before scaling.
    __m128 attributes(const float* vertex) const;

    lanes_t sample(__m128i coordinates) const;

    // Runs the stages for pixel x of a row; `color` is the Gouraud colour
    // (with its +0.5) or unused, `flat` the flat colour.
    template <typename T>
    void shade(T* row, uint16_t* depth_row, int64_t x, uint32_t y, __m128 attribute, __m128 color,
               const lanes_t& flat) const;
};

inline lanes_t pipeline_t::sample(__m128i coordinates) const
{
    alignas(16) int32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), coordinates);
    const uint32_t u = uint32_t(lane[2]), v = uint32_t(lane[3]);
    if (!bilinear)
        return split_color(texture.texels[((v & mask_v) << texture.shift) + (u & mask_u)] | texel_force);
    const uint32_t u0 = u & mask_u, u1 = (u + 63) & mask_u, v0 = v & mask_v, v1 = (v + 63) & mask_v;
    const uint32_t c0 = u0 >> 6, c1 = u1 >> 6, r0 = (v0 >> 6) << texture.shift, r1 = (v1 >> 6) << texture.shift;
    const bilinear_weight_t w = bilinear_weights[(v0 & 63) * 64 + (u0 & 63)];
    const lanes_t t00 = split_color(texture.texels[r0 + c0] | texel_force),
                  t10 = split_color(texture.texels[r0 + c1] | texel_force),
                  t01 = split_color(texture.texels[r1 + c0] | texel_force),
                  t11 = split_color(texture.texels[r1 + c1] | texel_force);
    lanes_t out{};
    for (int i = 0; i < 4; ++i)
        out.c[i] = (t00.c[i] * w.w00 + t10.c[i] * w.w10 + t01.c[i] * w.w01 + t11.c[i] * w.w11) >> 6;
    return out;
}

template <typename T>
inline void pipeline_t::shade(T* row, uint16_t* depth_row, int64_t x, uint32_t y, __m128 attribute, __m128 color,
                              const lanes_t& flat) const
{
    if (perspective) {
        // {z, 1, u·rhw, v·rhw} / {1, rhw, rhw, rhw}
        const __m128 rhw = _mm_shuffle_ps(attribute, attribute, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 one = _mm_set_ss(1.0f);
        const __m128 numerator = _mm_shuffle_ps(_mm_unpacklo_ps(attribute, one), attribute, _MM_SHUFFLE(3, 2, 1, 0));
        const __m128 denominator = _mm_move_ss(rhw, one);
        attribute = _mm_div_ps(numerator, denominator);
    }
    attribute = clamp_lanes(_mm_add_ps(attribute, offset), lower, upper);
    const float fog_distance = _mm_cvtss_f32(_mm_shuffle_ps(attribute, attribute, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128i coordinates = truncate_lanes(attribute);
    const uint16_t z16 = uint16_t(_mm_cvtsi128_si32(coordinates));
    if (depth_read && !compare_passes(key.zfunc, z16, depth_row[x]))
        return;
    lanes_t pixel = flat;
    if (gouraud) {
        alignas(16) int32_t lane[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lane),
                        truncate_lanes(clamp_lanes(color, _mm_setzero_ps(), _mm_set1_ps(255.0f))));
        pixel = {{lane[0], lane[1], lane[2], lane[3]}};
    }
    if (textured) {
        const lanes_t texel = sample(coordinates);
        pixel = replaces ? texel : modulate(texel, pixel);
    }
    const uint32_t alpha = uint32_t(pixel.c[3]) & 0xFF;
    if (key.alphafunc == 0 || (key.alphafunc != 7 && !compare_passes(key.alphafunc, alpha, alpha_ref)))
        return;
    if (key.zwrite)
        depth_row[x] = z16;
    if (key.fog && fog_distance != 0.0f)
        pixel = apply_fog(pixel, fog_color, fog_weight(fog_distance, fog_scale));
    if (key.src_blend != 0)
        pixel = alpha_blend(key.src_blend, key.dest_blend, pixel, read_destination(row[x]));
    if (key.dither) {
        const uint8_t* const dither = dither_matrix[y & 3];
        for (int i = 0; i < 4; ++i)
            pixel.c[i] += dither[(x + i) & 3];
    }
    row[x] = pack_pixel(pixel, static_cast<T*>(nullptr));
}

} // namespace windows::win3d
