#pragma once

// The video library's YUV to 32-bit conversion as scalar lanes, each
// saturating step and the high-half multiply spelled out.

#include <array>
#include <cstdint>

namespace windows_test {

inline uint16_t add_signed_saturating(uint16_t a, uint16_t b)
{
    const int sum = int(int16_t(a)) + int(int16_t(b));
    return uint16_t(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}
inline uint16_t subtract_unsigned_saturating(uint16_t a, uint16_t b) { return a > b ? uint16_t(a - b) : 0; }
inline uint16_t multiply_high(uint16_t a, uint16_t b) { return uint16_t((int32_t(int16_t(a)) * int16_t(b)) >> 16); }

struct yuv_inputs_t {
    std::array<uint16_t, 4> offset, factor, bias;
    // TB, TGV, TGU, TR: 256 entries of two words each.
    std::array<std::array<uint32_t, 256>, 4> tables;
};

// One step's four pixels, lane by lane.
inline std::array<uint32_t, 4> reference_step(const yuv_inputs_t& in, const uint8_t* y, const uint8_t* u, const uint8_t* v)
{
    std::array<uint32_t, 4> pixels;
    for (unsigned i = 0; i < 4; ++i) {
        const uint8_t su = u[i / 2], sv = v[i / 2];
        const auto word = [i](uint32_t entry) { return uint16_t(i % 2 ? entry >> 16 : entry); };
        const uint16_t l =
            multiply_high(in.factor[i], uint16_t(subtract_unsigned_saturating(y[i], in.offset[i]) * 4));
        const auto clamp = [&](uint16_t x) {
            return subtract_unsigned_saturating(add_signed_saturating(x, in.bias[i]), in.bias[i]);
        };
        const uint16_t b = clamp(uint16_t(word(in.tables[0][su]) + l));
        const uint16_t g = clamp(uint16_t(word(in.tables[1][sv]) + word(in.tables[2][su]) + l));
        const uint16_t r = clamp(uint16_t(word(in.tables[3][sv]) + l));
        pixels[i] = b | uint32_t(g) << 8 | uint32_t(r) << 16;
    }
    return pixels;
}

} // namespace windows_test
