// The per-pixel stages of the specialised rasterisers against the shared
// pipeline functions over their whole input ranges, and the worked values
// of the 16-bit write.

#include "windows/directx/raster/raster_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace windows::win3d {
// Kept in the namespace of lanes_t so that argument-dependent lookup from inside gtest finds it;
// in the unnamed namespace below, EXPECT_EQ on lanes_t would not compile.
bool operator==(const lanes_t& a, const lanes_t& b)
{
    return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3];
}
// gtest calls this by argument-dependent lookup when a comparison fails, so a mismatch shows four
// numbers instead of raw bytes.
void PrintTo(const lanes_t& v, std::ostream* out)
{
    *out << "{" << v.c[0] << ", " << v.c[1] << ", " << v.c[2] << ", " << v.c[3] << "}";
}
} // namespace windows::win3d

namespace {

using namespace windows::win3d;
using namespace windows::win3d::raster;

// The vertex format sits in the upper 32 bits of a key and the render state bits in the lower 32.
// The tests or single state bits into this base to isolate one stage.
constexpr uint64_t format = uint64_t(0x1C4) << 32;
// Textured, class 5 and class D, blended, dithered, fogged.
constexpr uint64_t class5 = 0x1C4655431E7, class_d = 0x1C465D531E7;
constexpr uint64_t untextured_plain = 0x1C400077000, blended_undithered = 0x1C465043005;
constexpr uint64_t dithered = 0x1C400077080;

// Lane 0 is blue, 1 green, 2 red and 3 alpha, as split_color orders them; setr puts its first
// argument into the lowest lane.
__m128i lanes(const lanes_t& c) { return _mm_setr_epi32(c.c[0], c.c[1], c.c[2], c.c[3]); }
lanes_t from(__m128i v)
{
    // _mm_store_si128 needs a 16-byte aligned address and may fault without it.
    alignas(16) int32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), v);
    return {{lane[0], lane[1], lane[2], lane[3]}};
}

TEST(RasterStages, EffectiveKeyDropsWhatThePathCannotUse)
{
    // No texture coordinates: texturing and its bits go.
    EXPECT_EQ(effective_key(uint64_t(0x44) << 32 | 0x5040FA), uint64_t(0x44) << 32 | 0x4080);
    // Untextured: the sampling bits do not count; depth code 0 tests nothing, as 7.
    EXPECT_EQ(effective_key(format | 0x7078), format | 0x7000);
    // A member without its z buffer shares the code of the listed key without depth.
    EXPECT_EQ(effective_key(0x1C4005500E3), 0x1C4005570E3u);
    EXPECT_EQ(effective_key(class5), class5);
    // Reducing a key twice must give what reducing it once gives, so a key that is already reduced
    // can be passed through again without changing.
    for (uint64_t key : {class5, class_d, untextured_plain})
        EXPECT_EQ(effective_key(effective_key(key)), effective_key(key));
}

TEST(RasterStages, CombineEqualsModulateForEveryTexelAndColour)
{
    // All 65,536 pairs are tried. Lane 1 inverts the texel and lane 2 the colour, so a lane
    // computed from its neighbour's inputs shows up as a difference.
    for (int32_t t = 0; t < 256; ++t)
        for (int32_t c = 0; c < 256; ++c) {
            const lanes_t texel{{t, 255 - t, t, t}}, color{{c, c, 255 - c, c}};
            ASSERT_EQ(from(texture_blend<class5>(lanes(texel), lanes(color))), modulate(texel, color));
        }
    // Class D: the frame forces the colour's alpha, so the texel's alpha is
    // kept; the test reads the same value.
    EXPECT_EQ(color_force<class_d>(), 0xFF000000u);
    EXPECT_EQ(color_force<class5>(), 0u);
    // The forced bits make the colour's alpha 255, and a factor of 255 leaves the texel's 77 as it
    // is.
    const lanes_t texel{{10, 20, 30, 77}}, color = split_color(0x804020 | color_force<class_d>());
    const __m128i combined = texture_blend<class_d>(lanes(texel), lanes(color));
    EXPECT_EQ(from(combined).c[3], 77);
    EXPECT_EQ(from(combined), modulate(texel, color));
    // Untextured members pass the colour on.
    EXPECT_EQ(from(texture_blend<untextured_plain>(lanes(texel), lanes(color))), color);
}

TEST(RasterStages, CombineTable)
{
    // {colour, texel, result}: either side at 255 passes the other through.
    const int32_t table[][3] = {{255, 77, 77}, {77, 255, 77}, {0, 200, 0},  {200, 0, 0},
                                {128, 128, 64}, {1, 255, 1},  {255, 1, 1}, {127, 2, 1}};
    // The last row pins the rounding: 127 × 2 = 254 must give 1, where a bare shift by 8 or a
    // truncating division by 255 would give 0.
    for (const auto& [c, t, result] : table) {
        const __m128i combined = texture_blend<class5>(_mm_set1_epi32(t), _mm_set1_epi32(c));
        EXPECT_EQ(from(combined), (lanes_t{{result, result, result, result}})) << c << " " << t;
    }
}

TEST(RasterStages, DepthAndAlphaTests)
{
    constexpr uint64_t less_write = format | 0x1004, greater = format | 0x4000, none = format | 0x7000;
    // 8000h is the value at which a signed 16-bit comparison goes wrong: 7FFFh would then count as
    // greater, and the first expectation would fail. Equal depths pass neither the less nor the
    // greater test.
    const uint16_t stored = 0x8000;
    EXPECT_TRUE(depth_test<less_write>(0x7FFF, &stored));
    EXPECT_FALSE(depth_test<less_write>(0x8000, &stored));
    EXPECT_TRUE(depth_test<greater>(0x8001, &stored));
    EXPECT_FALSE(depth_test<greater>(0x8000, &stored));
    EXPECT_TRUE(depth_test<none>(0, &stored));
    uint16_t element = 1;
    // This key lacks the write bit 4, so the element keeps its 1 although the depth test passes.
    depth_write<none>(7, &element);
    EXPECT_EQ(element, 1);
    depth_write<less_write>(7, &element);
    EXPECT_EQ(element, 7);

    constexpr uint64_t alpha_greater = format | 0x40000, alpha_not_equal = format | 0x50000;
    // 1FFh lies above every alpha, so greater never passes and not-equal always does. Cutting the
    // reference to its low byte would make not-equal fail at alpha 255.
    for (uint32_t reference : {0u, 0x80u, 0x1FFu})
        for (int32_t a = 0; a < 256; ++a) {
            const __m128i color = _mm_setr_epi32(1, 2, 3, a);
            ASSERT_EQ(alpha_test<alpha_greater>(color, reference), uint32_t(a) > reference);
            ASSERT_EQ(alpha_test<alpha_not_equal>(color, reference), uint32_t(a) != reference);
            ASSERT_TRUE(alpha_test<untextured_plain>(color, reference));
        }
}

TEST(RasterStages, FogEqualsTheSharedFogAndSparesDistanceZero)
{
    // The top byte is 00 here and AA in the call under test, so equality also shows that the fog
    // colour's alpha does not reach the result.
    const lanes_t fog_color = split_color(0x00FF8040);
    const float scale = 256.0f / 40.0f;
    for (float distance : {-1.0f, 0.5f, 3.0f, 20.0f, 39.9f, 40.0f, 1e30f, INFINITY, NAN})
        for (int32_t c = 0; c < 256; c += 5) {
            const lanes_t color{{c, 255 - c, c / 2, c}};
            ASSERT_EQ(from(fog<class5>(lanes(color), fog_lanes(0xAAFF8040), distance, scale)),
                      apply_fog(color, fog_color, fog_weight(distance, scale)))
                << distance << " " << c;
        }
    const lanes_t color{{1, 2, 3, 4}};
    EXPECT_EQ(from(fog<class5>(lanes(color), fog_lanes(0xFFFFFF), 0.0f, scale)), color);
    // Distance 20 at scale 6.4 is 128 of 256, about half fog, so the colour would visibly change
    // if a key without fog still ran the stage.
    EXPECT_EQ(from(fog<untextured_plain>(lanes(color), fog_lanes(0xFFFFFF), 20.0f, scale)), color);
    // An infinite scale weighs nothing.
    EXPECT_EQ(from(fog<class5>(lanes(color), fog_lanes(0xFFFFFF), 1.0f, INFINITY)), color);
}

TEST(RasterStages, WriteEqualsBlendAndPackForEveryAlpha)
{
    const __m128i no_dither = _mm_setzero_si128();
    // Black, white, pure red, pure green and a mixed value, so a channel that leaks into its
    // neighbour shows. The colour step of 17 reaches both 0 and 255.
    for (uint32_t stored : {0x0000u, 0xFFFFu, 0xF800u, 0x07E0u, 0x1234u})
        for (int32_t a = 0; a < 256; ++a)
            for (int32_t c = 0; c < 256; c += 17) {
                const lanes_t color{{c, 255 - c, c, a}};
                uint16_t pixel = uint16_t(stored);
                write_pixel<unsigned short, blended_undithered>(&pixel, lanes(color), no_dither);
                // 5 and 6 are Direct3D's blend factors for source alpha and inverse source alpha.
                // The null pointer below only selects the 16-bit packing by its type.
                const lanes_t blended = alpha_blend(5, 6, color, read_destination(uint16_t(stored)));
                ASSERT_EQ(pixel, pack_pixel(blended, static_cast<uint16_t*>(nullptr))) << stored << " " << a;
            }
}

TEST(RasterStages, WorkedPixels)
{
    const __m128i no_dither = _mm_setzero_si128();
    uint16_t pixel = 0;
    write_pixel<unsigned short, blended_undithered>(&pixel, _mm_setr_epi32(255, 255, 255, 255), no_dither);
    EXPECT_EQ(pixel, 0xFFFF);
    pixel = 0xF800;
    // Black at alpha 128 over full red: the red field drops from 31 to 15, and 15 << 11 is 7800h.
    write_pixel<unsigned short, blended_undithered>(&pixel, _mm_setr_epi32(0, 0, 0, 128), no_dither);
    EXPECT_EQ(pixel, 0x7800);
    pixel = 0;
    // Red 255 gives 31, green 128 gives 32 and blue 64 gives 8: F800h + 0400h + 0008h = FC08h.
    write_pixel<unsigned short, untextured_plain>(&pixel, lanes(split_color(0xFFFF8040)), no_dither);
    EXPECT_EQ(pixel, 0xFC08);
    pixel = 0;
    // Alpha 0 does not matter, as this key does not blend. Undithered, blue 100 would pack to 12;
    // its offset lifts it to 13, while green stays at 37 and red at 25.
    write_pixel<unsigned short, dithered>(&pixel, _mm_setr_epi32(100, 150, 200, 0), dither_entry(5, 2));
    EXPECT_EQ(pixel, 0xCCAD);
    pixel = 0xFFFF;
    constexpr uint64_t blended_dithered = 0x1C465043085;
    write_pixel<unsigned short, blended_dithered>(&pixel, _mm_setr_epi32(255, 0, 0, 128), dither_entry(0, 0));
    EXPECT_EQ(pixel, 0x7C1F);
}

TEST(RasterStages, DitherRotatesToEachColumnsOffsets)
{
    for (uint32_t y = 0; y < 4; ++y) {
        // Starting at column 3 makes the lanes wrap around the matrix row at once. The entry is
        // made once per row and then only rotated, one step for each pixel, so a skipped step
        // would shift all later columns.
        __m128i dither = dither_entry(3, y);
        for (int64_t x = 3; x < 20; ++x) {
            const lanes_t expected{{dither_matrix[y][x & 3], dither_matrix[y][(x + 1) & 3],
                                    dither_matrix[y][(x + 2) & 3], dither_matrix[y][(x + 3) & 3]}};
            ASSERT_EQ(from(dither), expected) << x << " " << y;
            // Black: green 1 exactly where the green offset is 4 or more.
            uint16_t pixel = 0;
            // Blue and red stay 0 in every column, because their 5-bit fields need 8 to reach the
            // next step, while green's 6-bit field needs only 4.
            write_pixel<unsigned short, dithered>(&pixel, _mm_setzero_si128(), dither);
            const bool green = (y % 2 == 0) == (x % 2 == 0);
            ASSERT_EQ(pixel, green ? 0x0020 : 0x0000) << x << " " << y;
            dither = next_dither(dither);
        }
    }
}

TEST(RasterStages, TexelFetchPointAndBilinear)
{
    // A 4 × 2 texture in rows of 4: wrapped coordinates repeat it.
    const uint32_t texels[8] = {0x01020304, 0x11121314, 0x21222324, 0x31323334,
                                0x41424344, 0x51525354, 0x61626364, 0x71727374};
    // The first 2 is the row shift: texel (u, v) is at (v << 2) + u.
    const texture_view_t view{texels, 2, 4, 2};
    // The point fetches take whole texel coordinates and masks: 6 & 3 = 2 and 3 & 1 = 1 give texel
    // 1 × 4 + 2 = 6. The bilinear ones take coordinates in 64ths of a texel, and their all-ones
    // masks change nothing.
    constexpr uint64_t point = format | 0x2, bilinear = format | 0x42;
    EXPECT_EQ(from(texel_fetch<point>(view, 3, 1, 2, 1)), split_color(0x61626364));
    EXPECT_EQ(from(texel_fetch<point>(view, 3, 1, 6, 3)), split_color(0x61626364));
    // Bilinear at a whole coordinate takes its texel alone; between texels
    // it weighs them as the shared table does.
    EXPECT_EQ(from(texel_fetch<bilinear>(view, 0xFFFFFFFF, 0xFFFFFFFF, 64, 0)), split_color(0x11121314));
    // u is texel 1 plus 21/64 and v is row 0 plus 40/64, so the four neighbours are texels 1, 2, 5
    // and 6. The weight table is indexed by the fraction of v times 64 plus the fraction of u.
    const uint32_t u = 64 + 21, v = 40;
    const bilinear_weight_t w = bilinear_weights[40 * 64 + 21];
    const lanes_t t00 = split_color(texels[1]), t10 = split_color(texels[2]), t01 = split_color(texels[5]),
                  t11 = split_color(texels[6]);
    lanes_t expected{};
    for (int i = 0; i < 4; ++i)
        expected.c[i] = (t00.c[i] * w.w00 + t10.c[i] * w.w10 + t01.c[i] * w.w01 + t11.c[i] * w.w11) >> 6;
    EXPECT_EQ(from(texel_fetch<bilinear>(view, 0xFFFFFFFF, 0xFFFFFFFF, u, v)), expected);
}

} // namespace
