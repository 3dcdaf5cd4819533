#pragma once

// The pixel write of the 32-bit members: the four lanes b, g, r, a blended
// with the stored pixel byte for byte, alpha included, and narrowed with
// saturation into one word. Blending is SRCALPHA with INVSRCALPHA, where
// the weights add up to 256, or SRCALPHA with ONE, which saturates; the
// alpha byte takes the blended source alpha, also on a target without
// alpha bits. No 32-bit key dithers.

#include "windows/directx/raster/raster_stages.h"

namespace windows::win3d::raster {

template <typename T, uint64_t KEY>
    requires(sizeof(T) == 4)
void write_pixel(T* pixel, __m128i color, __m128i)
{
    constexpr raster_key_t key = fields<KEY>;
    static_assert(key.src_blend == 0 || (key.src_blend == 5 && (key.dest_blend == 6 || key.dest_blend == 2)),
                  "blends 00h, 65h and 25h only");
    static_assert(!key.dither);
    if constexpr (key.src_blend == 5) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i stored =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(*pixel)), zero), zero);
        const int32_t a = _mm_cvtsi128_si32(_mm_srli_si128(color, 12));
        const int32_t destination_weight = key.dest_blend == 6 ? 256 - a : 256;
        // Each lane pairs the source channel with the stored one: one
        // multiply-add gives s × a + p × weight.
        color = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(color, _mm_slli_epi32(stored, 16)),
                                              _mm_set1_epi32(a | destination_weight << 16)),
                               8);
    }
    const __m128i words = _mm_packs_epi32(color, color);
    *pixel = T(uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))));
}

} // namespace windows::win3d::raster
