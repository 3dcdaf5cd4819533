// The kernels against two references: the host's own x87 for the exact
// operations (remainders, FXTRACT, FSCALE in range), and MPFR for the
// approximations, which must stay within 2 ulp of the correctly rounded
// result (2^-62 absolute below 2^-40).

#include "cpu/x87_kernels.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace i386 {
namespace {

namespace st = fpu_status;

uint64_t b(double value) { return std::bit_cast<uint64_t>(value); }

#if defined(__x86_64__)
// st0 is the register on top of the stack after the instruction and st1 the one below it. sw is
// the whole status word, including the stack-top field, so callers mask it before comparing.
struct host_result_t {
    double st0, st1;
    uint16_t sw;
};

// ST0 = x, ST1 = y, one instruction, then both registers popped.
#define HOST_X87_BINARY(name, instruction)                                                                   \
    host_result_t name(double x, double y)                                                                   \
    {                                                                                                        \
        host_result_t r;                                                                                     \
        asm volatile("fninit\n\tfldl %[y]\n\tfldl %[x]\n\t" instruction "\n\tfnstsw %%ax\n\tmovw %%ax, %[sw]\n\t" \
                     "fstpl %[r0]\n\tfstpl %[r1]"                                                            \
                     : [r0] "=m"(r.st0), [r1] "=m"(r.st1), [sw] "=m"(r.sw)                                    \
                     : [x] "m"(x), [y] "m"(y)                                                                 \
                     : "ax", "st", "st(1)", "memory");                                                        \
        return r;                                                                                            \
    }
// Loading y first leaves x on top as ST0. FNINIT clears old status bits and selects full precision
// with rounding to nearest, and the status word is stored before the pops so that it describes the
// tested instruction.
HOST_X87_BINARY(host_fprem, "fprem")
HOST_X87_BINARY(host_fprem1, "fprem1")
HOST_X87_BINARY(host_fscale, "fscale")

host_result_t host_fxtract(double x)
{
    host_result_t r;
    // Only one value is loaded, but FXTRACT replaces it with the exponent and pushes the
    // significand, so two pops are still needed to leave the stack empty. r0 receives the
    // significand and r1 the exponent.
    asm volatile("fninit\n\tfldl %[x]\n\tfxtract\n\tfnstsw %%ax\n\tmovw %%ax, %[sw]\n\tfstpl %[r0]\n\tfstpl %[r1]"
                 : [r0] "=m"(r.st0), [r1] "=m"(r.st1), [sw] "=m"(r.sw)
                 : [x] "m"(x)
                 : "ax", "st", "st(1)", "memory");
    return r;
}
#endif

// Finite doubles spread over a wide exponent range, both signs.
double random_double(std::mt19937_64& rng, int min_exponent, int max_exponent)
{
    std::uniform_int_distribution<int> exponent(min_exponent, max_exponent);
    const uint64_t fraction = rng() & 0xFFFFFFFFFFFFFull;
    const uint64_t sign = rng() & 1;
    // The exponent is drawn uniformly, so small magnitudes are as frequent as large ones.
    // Exponents -1022 to 1023 become fields 1 to 2046, which are normal numbers; exponent 0 gives
    // a magnitude in [1, 2).
    return std::bit_cast<double>((sign << 63) | (uint64_t(exponent(rng) + 1023) << 52) | fraction);
}

TEST(x87_oracle, remainders_match_the_host_x87)
{
#if defined(__x86_64__)
    std::mt19937_64 rng(1);
    // The host word also holds the stack top, 6 after two loads, which is not part of the kernels'
    // status. Masking both sides limits the comparison to the condition codes, which report the
    // quotient bits and whether the reduction finished.
    const uint16_t codes = st::condition_codes;
    for (int i = 0; i < 20000; i++) {
        const double y = random_double(rng, -60, 60);
        // Mostly complete reductions, some partial ones.
        const double x = random_double(rng, -60, i % 4 == 0 ? 200 : 120);
        double ours;
        const uint16_t s = fpu_fprem(&x, &y, &ours);
        const host_result_t host = host_fprem(x, y);
        ASSERT_EQ(b(ours), b(host.st0)) << "fprem " << x << " " << y;
        ASSERT_EQ(s & codes, host.sw & codes) << "fprem " << x << " " << y;
        const uint16_t s1 = fpu_fprem1(&x, &y, &ours);
        const host_result_t host1 = host_fprem1(x, y);
        ASSERT_EQ(b(ours), b(host1.st0)) << "fprem1 " << x << " " << y;
        ASSERT_EQ(s1 & codes, host1.sw & codes) << "fprem1 " << x << " " << y;
    }
#else
    GTEST_SKIP() << "the host x87 reference needs x86-64";
#endif
}

TEST(x87_oracle, fxtract_and_fscale_in_range_match_the_host_x87)
{
#if defined(__x86_64__)
    std::mt19937_64 rng(2);
    for (int i = 0; i < 20000; i++) {
        // Every eighth operand keeps only 52 random fraction bits under a zero exponent field,
        // which makes it a positive denormal; the others cover the full normal range with both
        // signs.
        const double x = i % 8 == 0 ? std::bit_cast<double>(rng() & 0xFFFFFFFFFFFFFull) : random_double(rng, -1022, 1023);
        double significand, exponent;
        fpu_fxtract(&x, &significand, &exponent);
        const host_result_t host = host_fxtract(x);
        ASSERT_EQ(b(significand), b(host.st0)) << x;
        ASSERT_EQ(b(exponent), b(host.st1)) << x;

        const double v = random_double(rng, -300, 300);
        // Scales lie between -2048 and 2048 and are rarely whole numbers, so the truncation of y
        // is exercised as well.
        const double y = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), 11);
        double scaled;
        fpu_fscale(&v, &y, &scaled);
        // The exponent the scaled result should have. Outside the normal double range the two
        // sides differ by design: the host register has a wider exponent and is rounded when
        // stored, while the kernel gives the largest finite double on overflow. With v near 2^300,
        // y = 1000.9 gives 1300 and is skipped, and y = 700.9 gives 1000 and is compared.
        const int e = std::ilogb(v) + int(std::trunc(y));
        if (e < -1022 || e > 1023)
            continue;
        ASSERT_EQ(b(scaled), b(host_fscale(v, y).st0)) << v << " " << y;
    }
#else
    GTEST_SKIP() << "the host x87 reference needs x86-64";
#endif
}

// MPFR reference values at 256 bits.
class mp_t {
public:
    // 256 bits hold any double exactly and leave intermediate rounding far below one unit in the
    // last place of a double.
    mp_t() { mpfr_init2(v, 256); }
    explicit mp_t(double value) : mp_t() { mpfr_set_d(v, value, MPFR_RNDN); }
    ~mp_t() { mpfr_clear(v); }
    // A copy would share the number's storage, and both destructors would then clear it.
    mp_t(const mp_t&) = delete;
    mpfr_ptr get() { return v; }

private:
    mpfr_t v;
};

// Error of `ours` in units of the last place of the exact value.
double ulp_error(double ours, mpfr_ptr exact)
{
    // The rounded value only selects the scale. The error itself is taken against the unrounded
    // reference, so even a correctly rounded result can show up to half a unit.
    const double rounded = mpfr_get_d(exact, MPFR_RNDN);
    mp_t difference(ours);
    mpfr_sub(difference.get(), difference.get(), exact, MPFR_RNDN);
    const double error = std::fabs(mpfr_get_d(difference.get(), MPFR_RNDN));
    if (std::fabs(rounded) < 0x1p-40)
        return error / 0x1p-62 * 2;  // 2^-62 absolute counts as 2 ulp
    int exponent;
    std::frexp(rounded, &exponent);
    // frexp returns a fraction in [0.5, 1), so the last of 53 bits weighs 2^(exponent - 53). For
    // 1.0 the exponent is 1 and the unit is 2^-52.
    return error / std::ldexp(1.0, std::max(exponent - 53, -1074));
}

// FPATAN and FPTAN round their argument in double arithmetic before the
// polynomial (y / x, (t - 1) / (t + 1), -1 / t), which costs them a little
// more than the others.
struct error_tracker_t {
    const char* kernel;
    double tolerance = 2.0;
    double largest = 0;
    double at_x = 0, at_y = 0;

    void add(double error, double x, double y)
    {
        if (error > largest) {
            largest = error;
            at_x = x;
            at_y = y;
        }
    }
    // The verdict comes when the tracker leaves scope, so a test reports its single worst sample
    // instead of one failure per sample, and does so even when an ASSERT returns early. The %a
    // format prints operands in hexadecimal, so they can be reproduced exactly.
    ~error_tracker_t()
    {
        std::printf("%-8s largest error %.3f ulp at x=%a y=%a\n", kernel, largest, at_x, at_y);
        EXPECT_LE(largest, tolerance) << kernel;
    }
};

// Samples clustered around `points`, plus a uniform spread over [lo, hi].
std::vector<double> samples(std::mt19937_64& rng, std::initializer_list<double> points, double lo, double hi)
{
    std::vector<double> out;
    for (double point : points) {
        // Both walks start at the point itself, so it is added twice, followed by its 63 nearest
        // doubles on each side. This catches a branch or table boundary that is off by one
        // representable value.
        double below = point, above = point;
        for (int i = 0; i < 64; i++) {
            out.push_back(below);
            out.push_back(above);
            below = std::nextafter(below, -INFINITY);
            above = std::nextafter(above, INFINITY);
        }
        // The offset is relative, within about one part in 2^20 of the point.
        for (int i = 0; i < 200; i++)
            out.push_back(point * (1 + std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), -20)));
    }
    // Added even when the caller only wants the clusters: with lo and hi both 0 these are 4000
    // zeros.
    for (int i = 0; i < 4000; i++)
        out.push_back(std::uniform_real_distribution<double>(lo, hi)(rng));
    return out;
}

TEST(x87_oracle, f2xm1_within_two_ulp)
{
    std::mt19937_64 rng(3);
    std::vector<double> points = {1.0 / 32, -1.0 / 32, 0x1p-999, 0x1.0p-500, 0.999};
    // Points midway between neighbouring sixteenths, from -29/32 to 31/32.
    for (int k = -15; k <= 15; k++)
        points.push_back(k / 16.0 + 1.0 / 32);
    error_tracker_t tracker{"f2xm1"};
    std::vector<double> xs = samples(rng, {}, -1, 1);
    for (double point : points) {
        for (double x : samples(rng, {point}, 0, 0))
            xs.push_back(x);
    }
    for (double x : xs) {
        if (!(std::fabs(x) < 1) || x == 0)
            continue;
        double ours;
        fpu_f2xm1(&x, &ours);
        mp_t exact(x);
        // Subtracting 1 cancels leading bits, but for x near 2^-100 more than 150 remain. For x
        // near 2^-999 the power rounds to 1 and the reference becomes 0, which does no harm
        // because results that small are judged by absolute error.
        mpfr_exp2(exact.get(), exact.get(), MPFR_RNDN);
        mpfr_sub_ui(exact.get(), exact.get(), 1, MPFR_RNDN);
        tracker.add(ulp_error(ours, exact.get()), x, 0);
    }
}

TEST(x87_oracle, fyl2x_and_fyl2xp1_within_two_ulp)
{
    std::mt19937_64 rng(4);
    error_tracker_t log_tracker{"fyl2x"};
    // Around 1, the sqrt 2 rescaling boundary and a spread of magnitudes.
    std::vector<double> xs = samples(rng, {1.0, 0.7071067811865476, 1.4142135623730951, 2.0, 0.5}, 0.01, 100);
    for (int i = 0; i < 2000; i++)
        xs.push_back(std::fabs(random_double(rng, -1074, 1023)));
    for (double x : xs) {
        if (!(x > 0) || x == 1.0)
            continue;
        // y varies so that the kernel's multiplication by it is covered too; the reference
        // multiplies at 256 bits and adds no double rounding of its own.
        const double y = std::uniform_real_distribution<double>(0.5, 2)(rng);
        double ours;
        fpu_fyl2x(&x, &y, &ours);
        mp_t exact(x), my(y);
        mpfr_log2(exact.get(), exact.get(), MPFR_RNDN);
        mpfr_mul(exact.get(), exact.get(), my.get(), MPFR_RNDN);
        log_tracker.add(ulp_error(ours, exact.get()), x, y);
    }

    error_tracker_t log1p_tracker{"fyl2xp1"};
    std::vector<double> ps = samples(
        rng, {0.41422, -0.2929, 0x1p-29, -0x1p-29, 0x1p-54, 0.1, -0.1, 1e-6}, -0.999, 10);
    for (int i = 0; i < 2000; i++)
        ps.push_back(std::fabs(random_double(rng, -1074, 1023)));
    for (double x : ps) {
        if (!(x > -1) || x == 0 || std::isinf(x))
            continue;
        const double y = 1.0;
        double ours;
        fpu_fyl2xp1(&x, &y, &ours);
        mp_t exact(x);
        // log1p keeps the digits of a tiny x that forming 1 + x would lose, even at 256 bits. It
        // is a natural logarithm, so the division by ln 2 turns it into log2(1 + x).
        mpfr_log1p(exact.get(), exact.get(), MPFR_RNDN);
        mp_t two(2.0);
        mpfr_log(two.get(), two.get(), MPFR_RNDN);
        mpfr_div(exact.get(), exact.get(), two.get(), MPFR_RNDN);
        log1p_tracker.add(ulp_error(ours, exact.get()), x, y);
    }
}

TEST(x87_oracle, fpatan_within_two_ulp)
{
    std::mt19937_64 rng(5);
    error_tracker_t tracker{"fpatan", 2.5};
    std::vector<double> ratios = samples(rng, {0.41421356237309503, 2.414213562373095, 1.0, 1e-10}, -50, 50);
    for (double ratio : ratios) {
        for (double x : {1.0, -1.0, 3.5, -1e-3}) {
            // Scaling by |x| lets the ratio alone decide the sign of y, so the two signs of x
            // reach all four quadrants. Ratio 1 with x = -1e-3 gives y = 1e-3 and an angle of 3
            // pi/4.
            const double y = ratio * std::fabs(x);
            if (y == 0)
                continue;
            double ours;
            fpu_fpatan(&x, &y, &ours);
            mp_t exact(y), mx(x);
            mpfr_atan2(exact.get(), exact.get(), mx.get(), MPFR_RNDN);
            tracker.add(ulp_error(ours, exact.get()), x, y);
        }
    }
}

// The exact value of the reduction the kernels perform: j from the 4/pi
// constant, then the trigonometric function of a - j x (pi/4 constant).
void reduced_reference(double x, int function, mpfr_ptr out)
{
    const double a = std::fabs(x);
    mp_t four_over_pi, pi_over_4, word;
    // The constants are assembled from 32-bit words, each an integer times a power of two; the
    // leading word here gives about 1.2732. Using the kernels' finite constants rather than true
    // pi means the measured error leaves out what the constants themselves cost for large angles.
    mpfr_set_ui_2exp(four_over_pi.get(), 0xA2F9836E4E44152Aull >> 32, -31, MPFR_RNDN);
    mpfr_set_ui_2exp(word.get(), 0xA2F9836E4E44152Aull & 0xFFFFFFFF, -63, MPFR_RNDN);
    mpfr_add(four_over_pi.get(), four_over_pi.get(), word.get(), MPFR_RNDN);
    mpfr_set_ui_2exp(word.get(), 0x00062BC40DA28000ull >> 32, -95, MPFR_RNDN);
    mpfr_add(four_over_pi.get(), four_over_pi.get(), word.get(), MPFR_RNDN);
    mpfr_set_ui_2exp(word.get(), 0x00062BC40DA28000ull & 0xFFFFFFFF, -127, MPFR_RNDN);
    mpfr_add(four_over_pi.get(), four_over_pi.get(), word.get(), MPFR_RNDN);
    mpfr_set_ui_2exp(pi_over_4.get(), 0xC90FDAA22168C234ull >> 32, -32, MPFR_RNDN);
    mpfr_set_ui_2exp(word.get(), 0xC90FDAA22168C234ull & 0xFFFFFFFF, -64, MPFR_RNDN);
    mpfr_add(pi_over_4.get(), pi_over_4.get(), word.get(), MPFR_RNDN);
    mpfr_set_ui_2exp(word.get(), 0xC0000000u, -96, MPFR_RNDN);
    mpfr_add(pi_over_4.get(), pi_over_4.get(), word.get(), MPFR_RNDN);

    uint64_t j = 0;
    mp_t r(a);
    if (a >= 0.7853981633974483) {
        mp_t product(a);
        mpfr_mul(product.get(), product.get(), four_over_pi.get(), MPFR_RNDN);
        mpfr_floor(product.get(), product.get());
        j = mpfr_get_ui(product.get(), MPFR_RNDN);
        // Raising an odd j to the next even number keeps r within about pi/4 of zero. For x = 3.0
        // the product is about 3.82, so j goes from 3 to 4 and r is 3 - pi, about -0.1416.
        j += j & 1;
        mpfr_mul_ui(word.get(), pi_over_4.get(), j, MPFR_RNDN);
        mpfr_sub(r.get(), r.get(), word.get(), MPFR_RNDN);
    }
    // Half of j counts quarter turns, and only its value modulo 4 matters. Continuing with 3.0, q
    // is 2, so the sine is -sin(-0.1416), about 0.1411.
    const uint64_t q = (j >> 1) & 3;
    // Quadrant shifts of the exact function, as the kernels apply them.
    switch (function) {
    case 0:  // sin
        (q & 1) ? mpfr_cos(out, r.get(), MPFR_RNDN) : mpfr_sin(out, r.get(), MPFR_RNDN);
        // Sine is odd, so a negative x flips the sign, and so does a half turn; when both apply
        // they cancel.
        if (((q & 2) != 0) != (x < 0))
            mpfr_neg(out, out, MPFR_RNDN);
        break;
    case 1:  // cos
        (q & 1) ? mpfr_sin(out, r.get(), MPFR_RNDN) : mpfr_cos(out, r.get(), MPFR_RNDN);
        // Cosine is even, so the sign of x plays no part. The result is -sin r for q = 1, -cos r
        // for q = 2 and sin r for q = 3.
        if (q == 1 || q == 2)
            mpfr_neg(out, out, MPFR_RNDN);
        break;
    default:  // tan
        mpfr_tan(out, r.get(), MPFR_RNDN);
        // Tangent repeats every half turn, so only the low bit of q counts: a quarter turn changes
        // tan r into -1 / tan r.
        if (q & 1) {
            mpfr_ui_div(out, 1, out, MPFR_RNDN);
            mpfr_neg(out, out, MPFR_RNDN);
        }
        if (x < 0)
            mpfr_neg(out, out, MPFR_RNDN);
        break;
    }
}

TEST(x87_oracle, trigonometry_within_two_ulp_of_the_reduced_argument)
{
    std::mt19937_64 rng(6);
    std::vector<double> points;
    // Multiples of pi/4 up to 4 pi are where j steps and the quadrant changes, so the clusters
    // around them test both sides of each switch.
    for (int k = 1; k <= 16; k++)
        points.push_back(k * 0.7853981633974483);
    std::vector<double> xs = samples(rng, {}, -20, 20);
    for (double point : points) {
        for (double x : samples(rng, {point, -point}, 0, 0))
            xs.push_back(x);
    }
    for (int i = 0; i < 3000; i++)
        xs.push_back(random_double(rng, -30, 31));
    error_tracker_t sin_tracker{"fsin"}, cos_tracker{"fcos"}, tan_tracker{"fptan", 2.5};
    for (double x : xs) {
        double sine, cosine, tangent, one;
        fpu_fsincos(&x, &sine, &cosine);
        double alone;
        fpu_fsin(&x, &alone);
        // The combined and single kernels must agree to the bit, so the error measured below for
        // sine and cosine holds for either route.
        ASSERT_EQ(b(alone), b(sine));
        fpu_fcos(&x, &alone);
        ASSERT_EQ(b(alone), b(cosine));
        mp_t exact;
        reduced_reference(x, 0, exact.get());
        sin_tracker.add(ulp_error(sine, exact.get()), x, 0);
        reduced_reference(x, 1, exact.get());
        cos_tracker.add(ulp_error(cosine, exact.get()), x, 0);
        fpu_fptan(&x, &tangent, &one);
        reduced_reference(x, 2, exact.get());
        // Away from the poles, where one ulp of the argument is many of the result.
        if (std::fabs(mpfr_get_d(exact.get(), MPFR_RNDN)) < 1e6)
            tan_tracker.add(ulp_error(tangent, exact.get()), x, 0);
    }
}

} // namespace
} // namespace i386
