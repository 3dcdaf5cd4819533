// Strict IEEE evaluation: a fused multiply-add or a constant folded in
// another rounding mode would change results the guest can see.
#pragma clang fp contract(off)
#pragma STDC FENV_ACCESS ON

#include <bit>
#include <cmath>

#include "cpu/x87_classify.h"
#include "cpu/x87_ext.h"
#include "cpu/x87_kernels.h"

namespace i386 {

using namespace x87;
namespace st = fpu_status;

namespace {

// 2^(k/16) - 1 for k = -16..16, rounded to nearest.
constexpr unpacked_ext_t exp2_table[33] = {
    {0x8000000000000000ull, 1, -1}, {0xF4AA7930676F09D6ull, 1, -2}, {0xE8D47C382AE85232ull, 1, -2},
    {0xDC785918A9DC7994ull, 1, -2}, {0xCF901F5CE48EAD21ull, 1, -2}, {0xC2159B3EDCBDDCA5ull, 1, -2},
    {0xB40252AC9D5D8E2Cull, 1, -2}, {0xA54F822B7ABD6A73ull, 1, -2}, {0x95F619980C4336F7ull, 1, -2},
    {0x85EEB8C14FE79283ull, 1, -2}, {0xEA6357BAABE4948Bull, 1, -3}, {0xC76DCFAB81EDFC70ull, 1, -3},
    {0xA2EC0CD4A58A542Full, 1, -3}, {0xF999089EAB58F778ull, 1, -4}, {0xA9F9C8C116DE3689ull, 1, -4},
    {0xADA82EADB7933D38ull, 1, -5}, {0, 0, unpacked_ext_t::zero_exponent}, {0xB5586CF9890F6299ull, 0, -5},
    {0xB95C1E3EA8BD6E70ull, 0, -4}, {0x8E1E9B9D588E19B0ull, 0, -3}, {0xC1BF828C6DC54B7Aull, 0, -3},
    {0xF7A993048D088D6Dull, 0, -3}, {0x97FB5AA6C544E3A8ull, 0, -2}, {0xB560FBA90A852B19ull, 0, -2},
    {0xD413CCCFE7799211ull, 0, -2}, {0xF4228E7D6030DAFBull, 0, -2}, {0x8ACE5422AA0DB5BAull, 0, -1},
    {0x9C49182A3F0901C8ull, 0, -1}, {0xAE89F995AD3AD5E8ull, 0, -1}, {0xC199BDD85529C222ull, 0, -1},
    {0xD5818DCFBA48725Eull, 0, -1}, {0xEA4AFA2A490D9859ull, 0, -1}, {0x8000000000000000ull, 0, 0},
};

double with_high_word(double value, uint32_t high)
{
    return from_bits((bits_of(value) & 0xFFFFFFFFull) | (uint64_t(high) << 32));
}

// The signed result makes the high word of every negative double compare below any positive bound.
int32_t high_word(double value) { return int32_t(bits_of(value) >> 32); }

// -log(1 + f) for the fraction left after taking out the power of two,
// as the fdlibm log kernel computes it.
double negative_log1p_of_fraction(double f, uint32_t hx)
{
    const double lg1 = from_bits(0x3FE5555555555593ull), lg2 = from_bits(0x3FD999999997FA04ull);
    const double lg3 = from_bits(0x3FD2492494229359ull), lg4 = from_bits(0x3FCC71C51D8E78AFull);
    const double lg5 = from_bits(0x3FC7466496CB03DEull), lg6 = from_bits(0x3FC39A09D078C69Full);
    const double lg7 = from_bits(0x3FC2F112DF3E5244ull);
    // True when the top 20 fraction bits are 0xFFFFE, 0xFFFFF or 0, so x is next to a power of two
    // and f is at most about 2^-20 in size. Three terms of the series, f - f^2/2 + f^3/3, are then
    // enough.
    if (((hx + 2) & 0xFFFFF) <= 2) {
        const double third = 0.3333333333333333;
        return (-third * f + 0.5) * (f * f) - f;
    }
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double r = z * (lg1 + w * (lg3 + w * (lg5 + w * lg7))) + w * (lg2 + w * (lg4 + w * lg6));
    // Only the fraction bits of `hx` matter, so the caller may pass the word from before scaling.
    // The window covers fractions of about 1.38 to 1.42, where f^2/2 is split off as its own term;
    // outside it the shorter form serves.
    const int32_t below = int32_t(hx & 0xFFFFF) - 0x6147A;
    const int32_t above = 0x6B851 - int32_t(hx & 0xFFFFF);
    if (below > 0 && above > 0) {
        const double h = 0.5 * f * f;
        return h - s * (h + r) - f;
    }
    return s * (f - r) - f;
}

// log(1 + x) by the fdlibm log1p routine, for -1 < x < +inf.
double log1p_fdlibm(double x)
{
    // ln2_hi ends in 21 zero bits, so its product with an exponent of up to 11 bits is exact, and
    // ln2_lo supplies the rest.
    const double ln2_hi = from_bits(0x3FE62E42FEE00000ull), ln2_lo = from_bits(0x3DEA39EF35793C76ull);
    const double lp1 = 0.6666666666666735, lp2 = 0.3999999999940942, lp3 = 0.2857142874366239;
    const double lp4 = 0.22222198432149784, lp5 = 0.1818357216161805, lp6 = 0.15313837699209373;
    const double lp7 = 0.14798198605116586;
    const int32_t hx = high_word(x);
    const int32_t ax = hx & 0x7FFFFFFF;
    int32_t k = 1, hu = 0;
    double f = 0, c = 0;
    // Takes in x below about 0.4142, including all negative values. Under 2^-54 in magnitude x is
    // its own logarithm, and under 2^-29 two terms of the series do.
    if (hx < 0x3FDA827A) {
        if (ax < 0x3E200000) {
            if (ax < 0x3C900000)
                return x;
            return x - x * x * 0.5;
        }
        // High words of negative doubles grow with magnitude even as signed integers, so the
        // second test means x is no lower than about -0.2929. There 1 + x needs no scaling and f =
        // x carries no rounding error. Setting `hu` to 1 merely keeps the code off the short path
        // for hu == 0.
        if (hx > 0 || hx <= int32_t(0xBFD2BEC4)) {
            k = 0;
            f = x;
            hu = 1;
        }
    }
    if (k != 0) {
        double u;
        if (hx < 0x43400000) {
            u = 1.0 + x;
            hu = high_word(u);
            k = (hu >> 20) - 1023;
            // `c` recovers what rounding lost in 1 + x, and dividing by u turns it into a
            // correction to the logarithm. The two forms differ in which operand is the larger and
            // so is subtracted first.
            c = k > 0 ? 1.0 - (u - x) : x - (u - 1.0);
            c /= u;
        } else {
            // From 2^53 up, adding 1 no longer matters, so x stands for 1 + x.
            u = x;
            hu = high_word(u);
            k = (hu >> 20) - 1023;
            c = 0;
        }
        hu &= 0xFFFFF;
        // Brings u to between about 0.707 and 1.414 to keep f small. A fraction above the square
        // root of 2 is halved and k raised to make up for it. `hu` is then recomputed as a
        // distance from the next power of two, so that 0 means a tiny f on either side.
        if (hu < 0x6A09D) {
            u = with_high_word(u, uint32_t(hu) | 0x3FF00000);
        } else {
            k += 1;
            u = with_high_word(u, uint32_t(hu) | 0x3FE00000);
            hu = (0x100000 - hu) >> 2;
        }
        f = u - 1.0;
    }
    const double hfsq = 0.5 * f * f;
    const double dk = double(k);
    if (hu == 0) {
        // 1 + x is a power of two up to the correction c. For x = 1, u is 2, k is 1 and c is 0, so
        // the result is ln2_hi + ln2_lo.
        if (f == 0.0) {
            if (k == 0)
                return 0.0;
            c += dk * ln2_lo;
            return dk * ln2_hi + c;
        }
        const double r = hfsq * (1.0 - 0.66666666666666666 * f);
        if (k == 0)
            return f - r;
        return dk * ln2_hi - ((r - (dk * ln2_lo + c)) - f);
    }
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double r = z * (lp1 + z * (lp2 + z * (lp3 + z * (lp4 + z * (lp5 + z * (lp6 + z * lp7))))));
    if (k == 0)
        return f - (hfsq - s * (hfsq + r));
    return dk * ln2_hi - ((hfsq - (s * (hfsq + r) + (dk * ln2_lo + c))) - f);
}

double largest_finite(bool negative) { return with_sign(from_bits(0x7FEFFFFFFFFFFFFFull), negative); }

// Shared by fpu_fprem and fpu_fprem1: divides the significands as integers, so the remainder is
// exact and the precision flag is never raised. `nearest` selects a quotient rounded to nearest
// even instead of a truncated one.
uint16_t partial_remainder(double x, double y, double* result, bool nearest)
{
    if (is_nan(x) || is_nan(y))
        return nan_rule(x, y, result);
    if (is_infinite(x) || is_zero(y))
        return invalid(result);
    const uint16_t de = denormal_flag(x) | denormal_flag(y);
    if (is_infinite(y) || is_zero(x)) {
        *result = x;
        return de;
    }
    const unpacked_ext_t ux = ext_from_double(x), uy = ext_from_double(y);
    const int32_t d = ux.exponent - uy.exponent;
    // Here |x| is below half of |y|, so the quotient is 0 under both rules. At a difference of -1
    // it may still round to 1, so that case goes on.
    if (d < -1) {
        *result = x;
        return de;
    }
    const bool complete = d < 64;
    // For a difference of 64 or more, only part of the quotient is taken off, by subtracting a
    // multiple of y x 2^n. d - n stays within 32 to 63, so the shifted numerator fits 128 bits and
    // the quotient 64. For d = 100, n is 64 and the shift 36.
    const int32_t n = complete ? 0 : (d - 32) & ~31;
    unsigned __int128 numerator, denominator;
    int32_t scale;
    uint64_t quotient;
    if (d >= 0) {
        numerator = (unsigned __int128)ux.significand << (d - n);
        denominator = uy.significand;
        scale = uy.exponent + n - 63;
        quotient = uint64_t(numerator / denominator);
    } else {
        // The divisor is doubled instead of halving x, which would lose a bit.
        numerator = ux.significand;
        denominator = (unsigned __int128)uy.significand << 1;
        scale = ux.exponent - 63;
        quotient = 0;
    }
    unsigned __int128 remainder = numerator - (unsigned __int128)quotient * denominator;
    bool negative = ux.sign;
    if (nearest && complete) {
        const unsigned __int128 twice = remainder << 1;
        // For 5 and 3 the truncated quotient is 1 and the remainder 2. Twice 2 exceeds 3, so the
        // quotient becomes 2 and the remainder 1 with the sign flipped: 5 - 2 x 3 = -1.
        if (twice > denominator || (twice == denominator && (quotient & 1))) {
            quotient += 1;
            remainder = denominator - remainder;
            negative = !negative;
        }
    }
    uint16_t status = de;
    // The low three quotient bits go to C0, C3 and C1, from bit 2 down. They mean nothing in a
    // partial reduction, which reports C2 alone so that the guest repeats the instruction.
    if (complete) {
        status |= (quotient & 4 ? st::c0 : 0) | (quotient & 2 ? st::c3 : 0) | (quotient & 1 ? st::c1 : 0);
    } else {
        status |= st::c2;
    }
    // The remainder is below the divisor's significand, so it has 64 bits.
    const uint64_t magnitude = uint64_t(remainder);
    // A zero remainder keeps the sign of x, since the flip above needs a nonzero one.
    if (magnitude == 0) {
        *result = signed_zero(negative);
        return status;
    }
    const int shift = std::countl_zero(magnitude);
    *result = ext_to_double({magnitude << shift, uint16_t(negative), scale + 63 - shift});
    return status;
}

} // namespace

// Splits x into k/16 + r, takes 2^(k/16) - 1 from the table and 2^r - 1 from a series, and joins
// them. Special values and arguments outside -1 to 1 are settled first, which also bounds the
// table index.
uint16_t fpu_f2xm1(const double* x_in, double* result)
{
    const double x = *x_in;
    if (is_zero(x)) {
        *result = x;
        return 0;
    }
    if (is_nan(x))
        return nan_result(x, result);
    if (is_infinite(x)) {
        *result = sign_bit(x) ? -1.0 : x;
        return 0;
    }
    if (x == -1.0) {
        *result = -0.5;
        return st::pe;
    }
    const double magnitude = std::fabs(x);
    // Finite arguments out of range come back unchanged; for 1.0 that is also the exact answer.
    if (magnitude >= 1.0) {
        *result = x;
        return st::pe;
    }
    // Below 2^-999 the square in the series would underflow, and x ln 2 alone is accurate.
    // Subnormals all end here, so no later path has to report DE.
    if (exponent_field(x) < 1023 - 999) {
        *result = ext_to_double(ext_mul(ext_from_double(x), ext_ln2));
        return st::pe | denormal_flag(x);
    }
    int k = 0;
    if (magnitude >= 1.0 / 32) {
        // Picks the sixteenth nearest to |x|, whatever the rounding mode, as the cast truncates.
        // For 0.3, m is 9 and k is 5, which leaves r = -0.0125. As |x| is below 1, m is at most 31
        // and k at most 16.
        const int m = int(magnitude * 32);
        k = (m >> 1) + (m & 1);
        if (sign_bit(x))
            k = -k;
    }
    const double r = x - double(k) / 16;
    const unpacked_ext_t t = ext_mul(ext_from_double(r), ext_ln2);
    const double tt = ext_to_double(t);
    // Folded at compile time: with FENV_ACCESS a written-out division would
    // be evaluated in the guest's rounding mode.
    constexpr double inverse_8_factorial = 1.0 / 40320;
    // Sums t^2/2! to t^8/8! over the common denominator 8!. The linear term is left out and added
    // in extended precision below, because it dominates the result.
    const double q = tt * tt * ((((((tt + 8) * tt + 56) * tt + 336) * tt + 1680) * tt + 6720) * tt + 20160) *
                     inverse_8_factorial;
    const unpacked_ext_t e = ext_add(ext_from_double(q), t);
    // With a = 2^(k/16) - 1 and e = 2^r - 1, the result (1 + a)(1 + e) - 1 equals ea + a + e,
    // which avoids subtracting 1 from a rounded product. For x = 0.5, e is 0 and the table entry
    // is the answer.
    const unpacked_ext_t& a = exp2_table[k + 16];
    *result = ext_to_double(ext_add(ext_add(ext_mul(e, a), a), e));
    return st::pe;
}

// Computes y log2(x) as k y + y log2(1 + f), with x = 2^k (1 + f). The special cases come first
// and their order matters: each test relies on those above it, so past them x is positive and
// finite and y is finite and nonzero.
uint16_t fpu_fyl2x(const double* x_in, const double* y_in, double* result)
{
    const double x = *x_in, y = *y_in;
    if (is_nan(x) || is_nan(y))
        return nan_rule(x, y, result);
    const uint16_t de = denormal_flag(x) | denormal_flag(y);
    if (is_infinite(x) && !sign_bit(x)) {
        if (is_zero(y))
            return invalid(result) | de;
        *result = infinity(sign_bit(y));
        return de;
    }
    if (sign_bit(x) && !is_zero(x))
        return invalid(result) | de;
    if (is_zero(x)) {
        if (is_zero(y))
            return invalid(result) | de;
        *result = infinity(!sign_bit(y));
        // An infinite y makes the infinity exact, so the zero-divide flag is raised for finite y
        // only.
        return is_infinite(y) ? de : uint16_t(st::ze | de);
    }
    if (is_infinite(y)) {
        if (x == 1.0)
            return invalid(result) | de;
        *result = infinity(sign_bit(y) != (x < 1.0));
        return de;
    }
    if (is_zero(y)) {
        *result = signed_zero(sign_bit(y) != (x < 1.0));
        return de;
    }
    const unpacked_ext_t scaled_y = ext_mul(ext_from_double(y), ext_log2e);
    double v = x;
    int32_t k = 0;
    // A subnormal has no usable exponent field, so it is scaled by 2^54 and k starts at -54 to
    // compensate.
    if (is_denormal(v)) {
        v *= from_bits(0x4350000000000000ull);
        k = -54;
    }
    const uint32_t hx = uint32_t(bits_of(v) >> 32);
    // The addition carries into bit 20 when the fraction is about the square root of 2 or more.
    // The carry raises k and selects exponent field 0x3FE instead of 0x3FF, halving the fraction.
    // For x = 6, k becomes 3 and f = 0.75 - 1 = -0.25.
    const uint32_t carry = ((hx & 0xFFFFF) + 0x95F64) & 0x100000;
    k += int32_t(hx >> 20) - 1023 + int32_t(carry >> 20);
    const double f = with_high_word(v, (hx & 0xFFFFF) | ((0x3FF ^ (carry >> 20)) << 20)) - 1.0;
    // Exact, since k has at most 11 bits and y 53, which fit a 64-bit significand.
    const unpacked_ext_t whole = ext_mul(ext_from_double(double(k)), ext_from_double(y));
    const uint16_t status = (x == 1.0 ? 0 : st::pe) | de;
    if (f == 0.0) {
        *result = ext_to_double(whole);
        return status;
    }
    // The helper returns the negated logarithm, hence the subtraction on the next line.
    const double n = negative_log1p_of_fraction(f, hx);
    *result = ext_to_double(ext_sub(whole, ext_mul(ext_from_double(n), scaled_y)));
    return status;
}

uint16_t fpu_fyl2xp1(const double* x_in, const double* y_in, double* result)
{
    const double x = *x_in, y = *y_in;
    if (is_nan(x) || is_nan(y))
        return nan_rule(x, y, result);
    const uint16_t de = denormal_flag(x) | denormal_flag(y);
    if (is_infinite(x)) {
        if (sign_bit(x) || is_zero(y))
            return invalid(result) | de;
        *result = infinity(sign_bit(y));
        return de;
    }
    // Unlike the zero case of fpu_fyl2x, this pole returns infinity without the zero-divide flag.
    if (x == -1.0) {
        if (is_zero(y) || is_infinite(y))
            return invalid(result) | de;
        *result = infinity(!sign_bit(y));
        return de;
    }
    // Below -1 the logarithm does not exist. A finite nonzero y hands x back unchanged, and an
    // infinite y goes on to the next test, which gives a signed infinity.
    if (x < -1.0 && !is_infinite(y)) {
        if (is_zero(y)) {
            *result = signed_zero(!sign_bit(y));
            return de;
        }
        *result = x;
        return st::pe | de;
    }
    if (is_infinite(y)) {
        if (is_zero(x))
            return invalid(result) | de;
        *result = infinity(sign_bit(x) != sign_bit(y));
        return de;
    }
    if (is_zero(y)) {
        *result = signed_zero(sign_bit(x) != sign_bit(y));
        return de;
    }
    const unpacked_ext_t scaled_y = ext_mul(ext_from_double(y), ext_log2e);
    // The checks above leave x finite and above -1, as log1p_fdlibm requires. A zero x passes
    // through it with its sign, so the result is a signed zero and no precision flag is due.
    const double l = log1p_fdlibm(x);
    *result = ext_to_double(ext_mul(ext_from_double(l), scaled_y));
    return (is_zero(x) ? 0 : st::pe) | de;
}

uint16_t fpu_fscale(const double* x_in, const double* y_in, double* result)
{
    const double x = *x_in, y = *y_in;
    if (is_nan(x) || is_nan(y))
        return nan_rule(x, y, result);
    const uint16_t de = denormal_flag(x) | denormal_flag(y);
    if (is_infinite(x)) {
        if (is_infinite(y) && sign_bit(y))
            return invalid(result) | de;
        *result = x;
        return de;
    }
    if (is_infinite(y)) {
        if (sign_bit(y)) {
            *result = signed_zero(sign_bit(x));
            return de;
        }
        if (is_zero(x))
            return invalid(result) | de;
        *result = infinity(sign_bit(x));
        return de;
    }
    if (is_zero(x)) {
        *result = x;
        return de;
    }
    const double n = std::trunc(y);
    const bool negative = sign_bit(x);
    // Bounding n here keeps the conversion to int32_t and the exponent sum below within range.
    if (n >= 32768) {
        *result = largest_finite(negative);
        return st::oe | st::pe | de;
    }
    if (n <= -32768) {
        *result = signed_zero(negative);
        return st::ue | st::pe | de;
    }
    if (n == 0) {
        *result = x;
        return de;
    }
    // Scaling only changes the exponent: for x = 3 and y = 2.9, n is 2 and the exponent goes from
    // 1 to 3, giving 12.
    const unpacked_ext_t ux = ext_from_double(x);
    const int32_t e = int32_t(n) + ux.exponent;
    // Flags follow the exponent range of the 80-bit format, while the value is held to that of a
    // double. Between 1024 and 16383 the result is thus clamped to the largest finite double with
    // no overflow reported.
    if (e > 16383) {
        *result = largest_finite(negative);
        return st::oe | st::pe | de;
    }
    if (e > 1023) {
        *result = largest_finite(negative);
        return de;
    }
    if (e >= -1074) {
        *result = ext_to_double({ux.significand, ux.sign, e});
        return de;
    }
    *result = signed_zero(negative);
    // Down to this exponent even a full 52-bit fraction has its last bit at 2^-16445 or above, the
    // smallest step of the 80-bit format. No underflow is flagged although the double is zero.
    if (e >= -16393)
        return de;
    const uint64_t fraction = bits_of(x) & fraction_mask;
    const int32_t limit = fraction ? -16394 - std::countr_zero(fraction) : -16446;
    return e <= limit ? uint16_t(st::ue | st::pe | de) : de;
}

uint16_t fpu_fxtract(const double* x_in, double* significand, double* exponent)
{
    // The copy matters because op_fxtract passes the same slot for x and `exponent`.
    const double x = *x_in;
    if (is_zero(x)) {
        *significand = x;
        *exponent = infinity(true);
        return st::ze;
    }
    if (is_infinite(x)) {
        *significand = x;
        *exponent = infinity(false);
        return 0;
    }
    if (is_nan(x)) {
        *significand = *exponent = quietened(x);
        return is_signalling(x) ? st::ie : 0;
    }
    // Unpacking normalises subnormals as well, so the significand lies in 1 to 2 and the exponent
    // is the true one. For -12 they are -1.5 and 3, for the smallest subnormal 1 and -1074.
    const unpacked_ext_t ux = ext_from_double(x);
    *significand = ext_to_double({ux.significand, ux.sign, 0});
    *exponent = double(ux.exponent);
    return denormal_flag(x);
}

uint16_t fpu_fprem(const double* x, const double* y, double* result)
{
    return partial_remainder(*x, *y, result, false);
}

uint16_t fpu_fprem1(const double* x, const double* y, double* result)
{
    return partial_remainder(*x, *y, result, true);
}

} // namespace i386
