#pragma once

// The per-pixel stages of the specialised rasterisers, one template per
// stage on the rasteriser key. A colour travels as four 32-bit lanes b, g, r,
// a holding at most 256 each, so every product is one 16 × 16-bit
// multiply-add; every decision on the key is made at compile time. Only the
// pixel write depends on the target's pixel type.

#include "windows/directx/pixel_pipeline.h"
#include "windows/directx/raster_key.h"

#include <cstdint>
#include <emmintrin.h>

namespace windows::win3d::raster {

// The key as its stages read it: a format without texture coordinates draws
// untextured, the sampling bits count only when textured, and depth code 0,
// which a key without a z buffer has, tests nothing, as 7 does. Keys whose
// differences have no effect so share their code.
constexpr uint64_t effective_key(uint64_t key)
{
    const vertex_layout_t layout(uint32_t(key >> 32) & 0xFFF);
    constexpr uint64_t sampling =
        key_bit::clamp_u | key_bit::clamp_v | key_bit::perspective | key_bit::bilinear | uint64_t(0xF) << 20;
    if (!(key & key_bit::textured) || !layout.has_texture)
        key &= ~(key_bit::textured | sampling);
    if (!layout.has_rhw)
        key &= ~key_bit::perspective;
    if ((key & uint64_t(7) << 12) == 0)
        key |= uint64_t(7) << 12;
    return key;
}

template <uint64_t KEY>
inline constexpr raster_key_t fields{effective_key(KEY)};

// Both tests follow one table of compare codes: 0 never, 7 always.
template <uint32_t CODE>
constexpr bool compare(uint32_t value, uint32_t reference)
{
    if constexpr (CODE == 0)
        return false;
    else if constexpr (CODE == 7)
        return true;
    else
        return compare_passes(CODE, value, reference);
}

// Whether a pixel of depth z16 passes against the stored element.
template <uint64_t KEY>
bool depth_test(uint16_t z16, const uint16_t* stored)
{
    // Without a z buffer the depth fields are cleared, code 0: no test.
    if constexpr (fields<KEY>.zfunc == 7 || fields<KEY>.zfunc == 0)
        return true;
    else
        return compare<fields<KEY>.zfunc>(z16, *stored);
}

template <uint64_t KEY>
void depth_write(uint16_t z16, uint16_t* stored)
{
    if constexpr (fields<KEY>.zwrite)
        *stored = z16;
}

// The texel at u, v as lanes: point-sampled at texel coordinates, or
// filtered from the four texels around 6-bit fixed-point coordinates.
template <uint64_t KEY>
__m128i texel_fetch(const texture_view_t& texture, uint32_t mask_u, uint32_t mask_v, uint32_t u, uint32_t v)
{
    const auto words = [](uint32_t texel) {
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(texel)), _mm_setzero_si128());
    };
    if constexpr (!fields<KEY>.bilinear) {
        return _mm_unpacklo_epi16(words(texture.texels[((v & mask_v) << texture.shift) + (u & mask_u)]),
                                  _mm_setzero_si128());
    } else {
        const uint32_t u0 = u & mask_u, u1 = (u + 63) & mask_u, v0 = v & mask_v, v1 = (v + 63) & mask_v;
        const uint32_t c0 = u0 >> 6, c1 = u1 >> 6, r0 = (v0 >> 6) << texture.shift,
                       r1 = (v1 >> 6) << texture.shift;
        const bilinear_weight_t w = bilinear_weights[(v0 & 63) * 64 + (u0 & 63)];
        // Two texels per multiply-add: each 32-bit lane pairs a channel of
        // one texel with that of its neighbour.
        const __m128i top = _mm_unpacklo_epi16(words(texture.texels[r0 + c0]), words(texture.texels[r0 + c1]));
        const __m128i bottom = _mm_unpacklo_epi16(words(texture.texels[r1 + c0]), words(texture.texels[r1 + c1]));
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, _mm_set1_epi32(w.w00 | w.w10 << 16)),
                                          _mm_madd_epi16(bottom, _mm_set1_epi32(w.w01 | w.w11 << 16)));
        return _mm_srli_epi32(sum, 6);
    }
}

// The colour after combining the texel with the colour lanes: class 3
// takes the texel; every other class modulates, texel × (colour + 1) >> 8,
// the +1 made by subtracting all-ones, and class 9 keeps the colour's
// alpha. Class D reaches here with the colour's alpha already forced to
// 255 by the frame, so alpha follows the texel.
template <uint64_t KEY>
__m128i texture_blend(__m128i texel, __m128i color)
{
    constexpr raster_key_t key = fields<KEY>;
    static_assert(!key.textured || (key.color_class == 3 && key.alpha_class == 3) ||
                      (key.color_class == 1 && (key.alpha_class == 1 || key.alpha_class == 2 || key.alpha_class == 3)),
                  "classes 0, 5, 9, D and F only");
    if constexpr (!key.textured) {
        return color;
    } else if constexpr (fields<KEY>.color_class == 3 && fields<KEY>.alpha_class == 3) {
        return texel;
    } else {
        const __m128i product = _mm_madd_epi16(texel, _mm_sub_epi32(color, _mm_set1_epi32(-1)));
        if constexpr (key.alpha_class == 2) {
            // Class 9: alpha from the colour alone, what modulating an
            // opaque texel gives, 255 × (a + 1) >> 8 = a.
            const __m128i alpha = _mm_setr_epi32(0, 0, 0, -1);
            return _mm_or_si128(_mm_andnot_si128(alpha, _mm_srli_epi32(product, 8)), _mm_and_si128(alpha, color));
        }
        return _mm_srli_epi32(product, 8);
    }
}

// What a class forces into the vertex colours once per primitive.
template <uint64_t KEY>
constexpr uint32_t color_force()
{
    return fields<KEY>.textured && fields<KEY>.alpha_class == 3 && fields<KEY>.color_class != 3 ? 0xFF000000u : 0;
}

template <uint64_t KEY>
bool alpha_test(__m128i color, uint32_t reference)
{
    if constexpr (fields<KEY>.alphafunc == 7)
        return true;
    else
        return compare<fields<KEY>.alphafunc>(uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(color, 12))) & 0xFF,
                                             reference);
}

// Fog of weight 0..256 toward the fog colour, whose lanes are paired with
// the colour's: colour × (256 − w) + fog × w, alpha kept. A distance of 0
// leaves the colour as it is.
template <uint64_t KEY>
__m128i fog(__m128i color, __m128i fog_color, float distance, float scale)
{
    if constexpr (!fields<KEY>.fog) {
        return color;
    } else {
        if (distance == 0.0f)
            return color;
        const int32_t w = fog_weight(distance, scale);
        const __m128i weights = _mm_setr_epi32((256 - w) | w << 16, (256 - w) | w << 16, (256 - w) | w << 16, 256);
        return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(color, _mm_slli_epi32(fog_color, 16)), weights), 8);
    }
}

// The fog colour word as lanes, alpha 0.
inline __m128i fog_lanes(uint32_t word)
{
    return _mm_setr_epi32(int32_t(word & 0xFF), int32_t((word >> 8) & 0xFF), int32_t((word >> 16) & 0xFF), 0);
}

// The dither offsets of column x on row y; a span rotates them one lane
// per pixel with `next_dither`.
inline __m128i dither_entry(int64_t x, uint32_t y)
{
    const uint8_t* const row = dither_matrix[y & 3];
    return _mm_setr_epi32(row[x & 3], row[(x + 1) & 3], row[(x + 2) & 3], row[(x + 3) & 3]);
}
inline __m128i next_dither(__m128i dither) { return _mm_shuffle_epi32(dither, _MM_SHUFFLE(0, 3, 2, 1)); }

// Blends with the stored pixel, adds the dither offsets and stores.
// Blending in this family is SRCALPHA with INVSRCALPHA or none.
template <typename T, uint64_t KEY>
void write_pixel(T* pixel, __m128i color, __m128i dither)
{
    static_assert(sizeof(T) == 2, "the 32-bit write has its own family");
    static_assert(fields<KEY>.src_blend == 0 || (fields<KEY>.src_blend == 5 && fields<KEY>.dest_blend == 6));
    if constexpr (fields<KEY>.src_blend == 5) {
        const uint32_t stored = *pixel;
        const __m128i destination =
            _mm_setr_epi32(int32_t((stored & 0x1F) << 3), int32_t(((stored >> 5) & 0x3F) << 2),
                           int32_t((stored >> 11) << 3), 0);
        const int32_t a = _mm_cvtsi128_si32(_mm_srli_si128(color, 12));
        color = _mm_srli_epi32(
            _mm_madd_epi16(_mm_or_si128(color, _mm_slli_epi32(destination, 16)), _mm_set1_epi32(a | (256 - a) << 16)),
            8);
    }
    if constexpr (fields<KEY>.dither)
        color = _mm_add_epi32(color, dither);
    const __m128i words = _mm_packs_epi32(color, color);
    const uint32_t bgra = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    *pixel = T((bgra >> 8 & 0xF800) | (bgra >> 5 & 0x07E0) | (bgra >> 3 & 0x001F));
}

} // namespace windows::win3d::raster
