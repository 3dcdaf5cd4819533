// The 32-bit pixel write against the shared blend and pack over every
// source alpha, and the worked pixels of each blend byte.

#include "windows/directx/raster/write_pixel32.h"

#include <gtest/gtest.h>

namespace {

using namespace windows::win3d;
using namespace windows::win3d::raster;

// Untextured Gouraud keys of format 1C4h with blend bytes 00h, 65h and 25h.
constexpr uint64_t replace = 0x1C400073005, alpha_blended = 0x1C465073005, additive = 0x1C425073005;

__m128i lanes(int32_t b, int32_t g, int32_t r, int32_t a) { return _mm_setr_epi32(b, g, r, a); }

template <uint64_t KEY>
uint32_t written(uint32_t stored, __m128i color)
{
    uint32_t pixel = stored;
    write_pixel<unsigned int, KEY>(&pixel, color, _mm_setzero_si128());
    return pixel;
}

TEST(Raster32Write, EqualsBlendAndPackForEverySourceAlpha)
{
    for (uint32_t stored : {0x00000000u, 0xFFFFFFFFu, 0xC8C8C8C8u, 0x00FF0080u, 0x12345678u})
        for (int32_t a = 0; a < 256; ++a)
            for (int32_t c = 0; c < 256; c += 15) {
                const lanes_t color{{c, 255 - c, c / 3, a}};
                const __m128i source = lanes(color.c[0], color.c[1], color.c[2], color.c[3]);
                const lanes_t destination = read_destination(stored);
                uint32_t* const none = nullptr;
                ASSERT_EQ(written<alpha_blended>(stored, source),
                          pack_pixel(alpha_blend(5, 6, color, destination), none))
                    << std::hex << stored << " " << a;
                ASSERT_EQ(written<additive>(stored, source), pack_pixel(alpha_blend(5, 2, color, destination), none))
                    << std::hex << stored << " " << a;
                ASSERT_EQ(written<replace>(stored, source), pack_pixel(color, none));
            }
}

TEST(Raster32Write, WorkedPixels)
{
    // Alpha blending: weights a and 256 − a, the alpha byte blended alike.
    EXPECT_EQ(written<alpha_blended>(0xC8C8C8C8, lanes(100, 100, 100, 128)), 0xA4969696u);
    EXPECT_EQ(written<alpha_blended>(0, lanes(255, 255, 255, 255)), 0xFEFEFEFEu);
    EXPECT_EQ(written<alpha_blended>(0x12345678, lanes(9, 9, 9, 0)), 0x12345678u);
    // Additive: saturated per channel.
    EXPECT_EQ(written<additive>(0x00000AC8, lanes(255, 255, 255, 255)), 0xFEFEFFFFu);
    EXPECT_EQ(written<additive>(0x12345678, lanes(200, 200, 200, 0)), 0x12345678u);
    // No blend: the source alpha lands in the alpha byte.
    EXPECT_EQ(written<replace>(0xFFFFFFFF, lanes(0x40, 0x80, 0xFF, 0x12)), 0x12FF8040u);
}

} // namespace
