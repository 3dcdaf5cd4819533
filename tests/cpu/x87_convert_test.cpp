/*
 * Checks the conversion between doubles and 80-bit extended values in both directions. Hand-worked
 * pairs fix the exact cases and the edges of the double range, and on x86-64 hosts random values
 * are compared with what the processor's own x87 unit stores and loads. Results are compared as
 * bit patterns, through the two small cast helpers.
 */
#include "cpu/x87_convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

namespace i386 {
namespace {

double d(uint64_t bits) { return std::bit_cast<double>(bits); }
// Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, which == on doubles does not.
uint64_t b(double value) { return std::bit_cast<uint64_t>(value); }

TEST(x87_convert, exact_cases_both_ways)
{
    struct row_t {
        double value;
        f80_t image;
    };
    // The exponent is rebiased from 1023 to 16383 and denormals are normalised: the smallest,
    // 2^-1074, gets exponent 16383 - 1074 = 15309, which is 3BCDh, with only the top significand
    // bit set.
    const row_t rows[] = {
        {1.0, {0x8000000000000000ull, 0x3FFF}},
        {-2.0, {0x8000000000000000ull, 0xC000}},
        {d(1), {0x8000000000000000ull, 0x3BCD}},  // smallest denormal
        {d(0x000FFFFFFFFFFFFFull), {0xFFFFFFFFFFFFF000ull, 0x3C00}},
        {0.0, {0, 0}},
        {-0.0, {0, 0x8000}},
        {d(0x7FF0000000000000ull), {0x8000000000000000ull, 0x7FFF}},
        {d(0xFFF8000000000000ull), {0xC000000000000000ull, 0xFFFF}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(f80_t::from_double(row.value), row.image);
        EXPECT_EQ(b(f80_t::to_double(row.image)), b(row.value));
    }
    // A signalling NaN is stored quiet.
    EXPECT_EQ(f80_t::from_double(d(0x7FF0000000000001ull)), (f80_t{0xC000000000000800ull, 0x7FFF}));
}

TEST(x87_convert, loading_truncates_and_bounds_the_exponent)
{
    struct row_t {
        f80_t image;
        uint64_t bits;
    };
    // Exponents 15361 to 17406 give normal doubles. Below that the significand is shifted into a
    // denormal: C000000000000000h at 15360 is 2^-1023 plus half of it, bits 51 and 50, hence
    // 000C000000000000h. Bits that do not fit are cut off, not rounded.
    const row_t rows[] = {
        {{0xFFFFFFFFFFFFFFFFull, 0x3FFF}, 0x3FFFFFFFFFFFFFFFull},  // 1.9999999999999998, not 2.0
        {{0xFFFFFFFFFFFFFFFFull, 0xBFFF}, 0xBFFFFFFFFFFFFFFFull},
        {{0x8000000000000000ull, 15308}, 0},                        // below 2^-1074
        {{0xFFFFFFFFFFFFFFFFull, 15308 | 0x8000}, 0x8000000000000000ull},
        {{0x8000000000000000ull, 15309}, 1},                        // 2^-1074
        {{0xC000000000000000ull, 15360}, 0x000C000000000000ull},    // denormal 1.5 x 2^-1023
        {{0x8000000000000000ull, 15361}, 0x0010000000000000ull},    // smallest normal
        {{0xFFFFFFFFFFFFFFFFull, 17406}, 0x7FEFFFFFFFFFFFFFull},    // largest finite
        {{0x8000000000000000ull, 17407}, 0x7FF0000000000000ull},    // overflows
        {{0x8000000000000000ull, 17407 | 0x8000}, 0xFFF0000000000000ull},
        {{0x80000000000007FFull, 0x7FFF}, 0x7FF0000000000000ull},   // payload below bit 11: infinity
        {{0xC000000000000800ull, 0x7FFF}, 0x7FF8000000000001ull},
        {{0x4000000000000000ull, 0x3FFF}, 0x3FF8000000000000ull},   // unnormal, read as normal
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.image.sign_exponent);
        EXPECT_EQ(b(f80_t::to_double(row.image)), row.bits);
    }
}

#if defined(__x86_64__)
TEST(x87_convert, matches_the_host_x87)
{
    // A fixed seed repeats the same values in every run.
    std::mt19937_64 rng(7);
    uint16_t chop_cw = 0x0F7F;  // 64-bit precision, round toward zero
    for (int i = 0; i < 100000; i++) {
        const double value = d(rng());
        uint8_t host[10];
        asm volatile("fldl %1\n\tfstpt %0" : "=m"(host) : "m"(value) : "st", "memory");
        const f80_t ours = f80_t::from_double(value);
        // The two fields are copied one by one into the packed ten-byte layout, since the struct
        // may carry padding after the exponent.
        uint8_t mine[10];
        std::memcpy(mine, &ours.significand, 8);
        std::memcpy(mine + 8, &ours.sign_exponent, 2);
        // The host keeps a signalling NaN signalling on this path.
        if (((b(value) >> 52) & 0x7FF) != 0x7FF)
            ASSERT_EQ(std::memcmp(host, mine, 10), 0) << std::hex << b(value);

        // The integer bit is forced on because the host rejects unnormals, which to_double
        // accepts. The exponent stays at 17406 or below: when chopping, the host turns an overflow
        // into the largest finite value, while to_double gives infinity.
        f80_t image{rng() | 0x8000000000000000ull, uint16_t(rng() % 17407)};
        image.sign_exponent |= uint16_t(rng() & 0x8000);
        if ((image.sign_exponent & 0x7FFF) == 0)
            continue;
        std::memcpy(host, &image.significand, 8);
        std::memcpy(host + 8, &image.sign_exponent, 2);
        double loaded;
        uint16_t saved_cw;
        // The store does the rounding, so the chopping control word must be loaded before fstpl.
        // The old word is put back within the same asm block, so no other code runs with the
        // changed rounding.
        asm volatile("fnstcw %[saved]\n\tfldcw %[chop]\n\tfldt %[in]\n\tfstpl %[out]\n\tfldcw %[saved]"
                     : [out] "=m"(loaded), [saved] "=m"(saved_cw)
                     : [in] "m"(host), [chop] "m"(chop_cw)
                     : "st", "memory");
        ASSERT_EQ(b(f80_t::to_double(image)), b(loaded)) << std::hex << image.significand << " " << image.sign_exponent;
    }
}
#endif

} // namespace
} // namespace i386
