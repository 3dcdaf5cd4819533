// The worked values of the stages as the 32-bit members compose them:
// bilinear weights and taps, the combine of classes 5 and 9 with the alpha
// test, and the fog weights along w.

#include "windows/directx/raster/write_pixel32.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace windows::win3d;
using namespace windows::win3d::raster;

// Bilinear, modulated, alpha test GREATER, blended; the same with alpha
// from the colour (class 9); the fog member of the first.
constexpr uint64_t modulated = 0x1C465543067, diffuse_alpha = 0x1C46597307F, fogged = 0x1C465543167;

std::array<int32_t, 4> from(__m128i v)
{
    alignas(16) std::array<int32_t, 4> lane;
    _mm_store_si128(reinterpret_cast<__m128i*>(lane.data()), v);
    return lane;
}
using lanes4 = std::array<int32_t, 4>;

TEST(Raster32Stages, BilinearWeightsAndTaps)
{
    const auto weights = [](uint32_t u, uint32_t v) {
        const bilinear_weight_t w = bilinear_weights[v * 64 + u];
        return lanes4{w.w00, w.w10, w.w01, w.w11};
    };
    EXPECT_EQ(weights(63, 0), (lanes4{1, 63, 0, 0}));
    EXPECT_EQ(weights(1, 1), (lanes4{62, 0, 0, 2}));
    EXPECT_EQ(weights(31, 31), (lanes4{17, 15, 15, 17}));
    // A 2 × 2 texture of 0 at (0, 0) and 255 elsewhere: half way along u
    // between 0 and 255 gives 127, the middle of all four 191.
    const uint32_t texels[4] = {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const texture_view_t view{texels, 1, 2, 2};
    EXPECT_EQ(from(texel_fetch<modulated>(view, 127, 127, 32, 0)), (lanes4{127, 127, 127, 127}));
    EXPECT_EQ(from(texel_fetch<modulated>(view, 127, 127, 32, 32)), (lanes4{191, 191, 191, 191}));
    // At a whole texel the tap is that texel alone, read twice.
    EXPECT_EQ(from(texel_fetch<modulated>(view, 127, 127, 0, 0)), (lanes4{0, 0, 0, 0}));
}

TEST(Raster32Stages, CombineAndAlphaTestWorkedExample)
{
    const __m128i texel = _mm_setr_epi32(200, 100, 50, 128), color = _mm_setr_epi32(255, 128, 0, 64);
    const __m128i source = texture_blend<modulated>(texel, color);
    EXPECT_EQ(from(source), (lanes4{200, 50, 0, 32}));
    EXPECT_EQ(from(texture_blend<diffuse_alpha>(texel, color)), (lanes4{200, 50, 0, 64}));
    EXPECT_FALSE(alpha_test<modulated>(source, 40));
    EXPECT_TRUE(alpha_test<modulated>(source, 31));
    EXPECT_FALSE(alpha_test<modulated>(source, 32));
    // Class 9 keeps the colour's alpha for every texel, as an opaque texel
    // modulated would.
    for (int32_t t = 0; t < 256; ++t)
        for (int32_t a = 0; a < 256; ++a)
            ASSERT_EQ(from(texture_blend<diffuse_alpha>(_mm_setr_epi32(t, t, t, t), _mm_setr_epi32(9, 9, 9, a)))[3], a);
}

TEST(Raster32Stages, FogAlongW)
{
    // Start 100, end 300, fog colour red 16, green 32, blue 48 with a top
    // byte that does not count; the distance arrives bounded to 0..200.
    const __m128i fog_color = fog_lanes(0xFF102030), source = _mm_setr_epi32(200, 100, 50, 128);
    const float scale = 256.0f / 200.0f;
    const std::pair<float, lanes4> table[] = {{0, {200, 100, 50, 128}},
                                              {50, {162, 83, 41, 128}},
                                              {150, {86, 49, 24, 128}},
                                              {199, {49, 32, 16, 128}},
                                              {200, {48, 32, 16, 128}}};
    for (const auto& [distance, fogged_color] : table)
        EXPECT_EQ(from(fog<fogged>(source, fog_color, distance, scale)), fogged_color) << distance;
    // Start 10, end 20: w = 15 weighs 128.
    EXPECT_EQ(from(fog<fogged>(_mm_setr_epi32(200, 100, 0, 7), fog_lanes(0xFF0000), 5, 25.6f)),
              (lanes4{100, 50, 127, 7}));
    EXPECT_EQ(fog_weight(2.5f, 25.6f), 64);
    EXPECT_EQ(fog_weight(9.99f, 25.6f), 255);
    EXPECT_EQ(fog_weight(10, 25.6f), 256);
    // A range of 41 weighs 255 at its end; an infinite scale nothing.
    EXPECT_EQ(fog_weight(41, 256.0f / 41), 255);
    EXPECT_EQ(fog_weight(1, 256.0f / 0.0f), 0);
}

} // namespace
