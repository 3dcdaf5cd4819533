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

using u128 = unsigned __int128;

// Computes sine, cosine, tangent and arctangent on doubles, writing results through pointers and
// returning status bits, with no state kept between calls. The angle functions share
// `angle_kernel`: special operands are answered at once, the rest are reduced in integer
// arithmetic to a quadrant and a remainder of about pi/4 at most, and short polynomials finish the
// work. The sign travels separately, as the reduction takes a magnitude. The arctangent goes its
// own way, settling NaN, infinity and zero before it divides and then working partly in extended
// precision.
constexpr double pi_over_4 = 0.7853981633974483;
// 4/pi and pi/4 as 128-bit fractions; the low words carry the bits the
// reduction of large arguments needs.
constexpr u128 four_over_pi = (u128(0xA2F9836E4E44152Aull) << 64) | 0x00062BC40DA28000ull;
// Counts in units of 2^-128, while `four_over_pi`, being above 1, counts in units of 2^-127; the
// shifts in `fpu_reduce_angle` depend on both scales.
constexpr u128 pi_over_4_fixed = (u128(0xC90FDAA22168C234ull) << 64) | 0xC000000000000000ull;

// Lowest power first: -1/6 belongs to r^3 and 1/120 to r^5. The cosine table likewise starts at
// 1/24 for r^4.
constexpr double sine_coefficients[7] = {
    -0.16666666666666666,    0.008333333333333323,    -0.000198412698412548, 2.755731921406492e-6,
    -2.5052104881870868e-8, 1.6058363167320444e-10, -7.578540409484281e-13,
};
constexpr double cosine_coefficients[7] = {
    0.041666666666666664,   -0.0013888888888888872, 2.480158730157055e-5, -2.755731921499979e-7,
    2.087675428708152e-9,   -1.147028484342536e-11, 4.737750796424621e-14,
};

constexpr unpacked_ext_t atan_numerator[5] = {
    {0xDE5F1266CE538ECEull, 1, -1}, {0xEAEFA6BFA06107E6ull, 1, 3}, {0xFFE8557FF29153EEull, 1, 5},
    {0xC7FA3F3EEDA6F9D6ull, 1, 6},  {0xCB9393616ABCB6C3ull, 1, 5},
};
constexpr unpacked_ext_t atan_denominator[5] = {
    {0xB7DAE76E894E54D4ull, 0, 4}, {0x8FFDAFA27A4676B9ull, 0, 7}, {0xB4B86BEEE9C0E3A9ull, 0, 8},
    {0xC3C9B09850A7ABC1ull, 0, 8}, {0x98AEAE89100D891Cull, 0, 7},
};
constexpr unpacked_ext_t ext_pi_over_2{0xC90FDAA22168C235ull, 0, 0};
constexpr unpacked_ext_t ext_pi_over_4{0xC90FDAA22168C235ull, 0, -1};

double sine_polynomial(double r)
{
    // r + (-0) would be -0 when rounding down, losing the sign of zero.
    if (r == 0.0)
        return r;
    const double z = r * r;
    double p = sine_coefficients[6];
    for (int i = 5; i >= 0; i--)
        p = sine_coefficients[i] + z * p;
    return r + r * z * p;
}

double cosine_polynomial(double r)
{
    const double z = r * r;
    // z/2 by lowering the exponent, which is exact whenever it applies.
    const double h = exponent_field(z) >= 2 ? 1.0 - from_bits(bits_of(z) - (uint64_t(1) << 52)) : 1.0;
    double p = cosine_coefficients[6];
    for (int i = 5; i >= 0; i--)
        p = cosine_coefficients[i] + z * p;
    return h + z * z * p;
}

double tangent_polynomial(double r)
{
    const double z = r * r;
    // Field 0x3BC is 2^-67, so z is below 2^-66 and the correction of about z/3 is far under a
    // double's precision. Zero also leaves here with its sign intact.
    if (exponent_field(z) <= 0x3BC)
        return r;
    const double numerator = (-13093.693918138379 * z + 1153516.6483858742) * z + -17956525.197648488;
    const double denominator =
        (((z + 13681.296347069296) * z + -1320892.3444021097) * z + 25008380.18233579) * z + -53869575.592945464;
    // For small z the quotient tends to 17956525.2 / 53869575.6 = 1/3, the r^3 term of the
    // tangent.
    return r + r * (z * numerator / denominator);
}

// What every operand but a finite one below 2^63 gives: true when the
// outputs are written (`second` may be null) and the kernel is done.
bool special_angle(double x, double* first, double* second, uint16_t* status)
{
    const auto answer = [&](double value, uint16_t flags) {
        *first = value;
        if (second)
            *second = value;
        *status = flags;
        return true;
    };
    // NaN and infinity must be tested before the range check, since their exponent field of 0x7FF
    // would pass it and be reported as C2.
    if (is_nan(x))
        return answer(quietened(x), is_signalling(x) ? st::ie : 0);
    if (is_infinite(x))
        return answer(default_nan(), st::ie);
    // Field 0x43D is 2^62, so this catches magnitudes from 2^63 up. The operand goes back
    // unchanged and `second` is not written, so a caller has to look at C2 before using it.
    if (exponent_field(x) > 0x43D) {
        *first = x;
        *status = st::c2;
        return true;
    }
    return false;
}

// Zero is the one finite operand whose result is exact; others report a rounded result, plus the
// denormal flag where it applies.
uint16_t finite_status(double x) { return is_zero(x) ? 0 : uint16_t(st::pe | denormal_flag(x)); }

struct angle_t {
    uint64_t quadrant;
    double r;
};

// j comes back even, so halving it loses nothing. The quadrant is not reduced modulo 4; its users
// mask it.
angle_t reduce(double x)
{
    uint64_t j;
    const double r = fpu_reduce_angle(std::fabs(x), &j);
    return {j >> 1, r};
}

// Sine of r plus k quarter turns is sin r, cos r, -sin r, -cos r for k = 0 to 3; a negative
// operand flips the sign once more. For x = -3, |x| gives k = 2 and r = -0.1416; the two flips
// cancel and sin r = -0.1411 is the answer.
double sine_of(const angle_t& a, bool negative)
{
    const double v = (a.quadrant & 1) ? cosine_polynomial(a.r) : sine_polynomial(a.r);
    return (((a.quadrant & 2) != 0) != negative) ? -v : v;
}

// The operand's sign is not needed, as cosine is even. For x = 2, k = 1 and r = 0.4292, so the
// result is -sin r = -0.4161.
double cosine_of(const angle_t& a)
{
    const double v = (a.quadrant & 1) ? sine_polynomial(a.r) : cosine_polynomial(a.r);
    const uint64_t q = a.quadrant & 3;
    return (q == 1 || q == 2) ? -v : v;
}

// The frame of the four kernels: special operands answered for them,
// `kernel(angle, negative)` writing the outputs of the others.
template <class Kernel>
uint16_t angle_kernel(const double* x_in, double* first, double* second, Kernel&& kernel)
{
    // Copied before any output is written, so an output may share the operand's storage.
    const double x = *x_in;
    uint16_t status;
    if (special_angle(x, first, second, &status))
        return status;
    kernel(reduce(x), sign_bit(x));
    return finite_status(x);
}

} // namespace

double fpu_reduce_angle(double a, uint64_t* j)
{
    if (a < pi_over_4) {
        *j = 0;
        return a;
    }
    const unpacked_ext_t ua = ext_from_double(a);
    const uint64_t m = ua.significand;
    const unsigned field = exponent_field(a);
    // M x 4/pi: the high constant word exactly, the low one's top half.
    u128 product = u128(m) * uint64_t(four_over_pi >> 64);
    const u128 low = u128(m) * uint64_t(four_over_pi);
    product += low >> 64;
    // The product's top word counts in units of 2^(e - 62), so the whole octants appear after a
    // right shift by 62 - e. Modulo 64 that equals 61 - field, as field is e + 1023.
    uint64_t octants = uint64_t(product >> 64) >> ((61 - field) & 63);
    // An odd octant is rounded up to the next even one, which leaves a remainder on either side of
    // zero. For a = 1, 1.27 octants give 1, then 2, and r = 1 - pi/2 = -0.5708.
    octants += octants & 1;
    *j = octants;

    // a - j pi/4 at the scale 2^(e - 126): a's significand shifted up by
    // 63, one bit of headroom for j pi/4 exceeding a.
    const int32_t e = ua.exponent;
    const u128 fixed_a = u128(m) << 63;
    const u128 high_part = u128(octants) * uint64_t(pi_over_4_fixed >> 64);
    const u128 low_part = u128(octants) * uint64_t(pi_over_4_fixed);
    // j x pi/4 as three words w2:w1:w0 at the scale 2^-128.
    const uint64_t w0 = uint64_t(low_part);
    const u128 cross = u128(uint64_t(high_part)) + (low_part >> 64);
    const uint64_t w1 = uint64_t(cross);
    const uint64_t w2 = uint64_t(high_part >> 64) + uint64_t(cross >> 64);
    // Moves the multiple from the scale 2^-128 to 2^(e - 126), that of `fixed_a`.
    const unsigned shift = unsigned(e + 2);  // 1..64
    const u128 multiple = shift == 64 ? (u128(w2) << 64 | w1)
                                      : ((u128(w1) << 64 | w0) >> shift) | (u128(w2) << (128 - shift));
    const bool negative = multiple > fixed_a;
    const u128 magnitude = negative ? multiple - fixed_a : fixed_a - multiple;
    // Zero has no leading one: `lead` would be 128, and shifting a 128-bit value by its full width
    // is undefined.
    if (magnitude == 0)
        return 0.0;
    const uint64_t hi = uint64_t(magnitude >> 64);
    const int lead = hi ? std::countl_zero(hi) : 64 + std::countl_zero(uint64_t(magnitude));
    const u128 normal = magnitude << lead;
    uint64_t top53 = uint64_t(normal >> 75);
    // Rounds on the first dropped bit, halves away from zero. Being integer work, this does not
    // follow the current rounding mode.
    top53 += uint64_t(normal >> 74) & 1;
    int32_t exponent = e - 126 - lead + 75;
    // Rounding up 53 one bits carries into a 54th; halving restores the width without losing a
    // bit.
    if (top53 >> 53) {
        top53 >>= 1;
        exponent += 1;
    }
    const double r = std::ldexp(double(top53), exponent);
    return negative ? -r : r;
}

uint16_t fpu_fsin(const double* x, double* result)
{
    return angle_kernel(x, result, nullptr, [&](const angle_t& a, bool negative) { *result = sine_of(a, negative); });
}

uint16_t fpu_fcos(const double* x, double* result)
{
    return angle_kernel(x, result, nullptr, [&](const angle_t& a, bool) { *result = cosine_of(a); });
}

uint16_t fpu_fsincos(const double* x, double* sine, double* cosine)
{
    return angle_kernel(x, sine, cosine, [&](const angle_t& a, bool negative) {
        *sine = sine_of(a, negative);
        *cosine = cosine_of(a);
    });
}

uint16_t fpu_fptan(const double* x, double* tangent, double* one)
{
    return angle_kernel(x, tangent, one, [&](const angle_t& a, bool negative) {
        double t = tangent_polynomial(a.r);
        // Tangent repeats every half turn, so only the quadrant's low bit matters, and a quarter
        // turn on it is -1/tan r. For x = 2, tan r = 0.4577 gives -2.185.
        if (a.quadrant & 1)
            t = -1.0 / t;
        *tangent = negative ? -t : t;
        *one = 1.0;
    });
}

uint16_t fpu_fpatan(const double* x_in, const double* y_in, double* result)
{
    const double x = *x_in, y = *y_in;
    if (is_nan(x) || is_nan(y))
        return nan_rule(x, y, result);
    const uint16_t de = denormal_flag(x) | denormal_flag(y);
    const bool y_negative = sign_bit(y), x_negative = sign_bit(x);
    const auto answer = [&](double magnitude, uint16_t status) {
        *result = with_sign(magnitude, y_negative);
        return uint16_t(status | de);
    };
    if (is_infinite(x)) {
        if (is_infinite(y))
            return answer(x_negative ? 2.356194490192345 : pi_over_4, st::pe);
        return x_negative ? answer(3.141592653589793, st::pe) : answer(0.0, 0);
    }
    if (is_infinite(y))
        return answer(1.5707963267948966, st::pe);
    if (is_zero(x)) {
        if (is_zero(y))
            return answer(x_negative ? 3.141592653589793 : 0.0, 0);
        return answer(1.5707963267948966, st::pe);
    }
    if (is_zero(y))
        return x_negative ? answer(3.141592653589793, st::pe) : answer(0.0, 0);

    // Both operands are finite and nonzero here, but the quotient can still overflow to infinity
    // or underflow to zero.
    const double v = y / x;
    double t = std::fabs(v);
    unpacked_ext_t base;
    // The limits are tan(3 pi/8) and tan(pi/8); folding around them keeps |t| within about 0.4142.
    // For t = 3, t becomes -1/3 and the angle is pi/2 - 0.3218 = 1.2490.
    if (t > 2.414213562373095) {
        t = -1.0 / t;
        base = ext_pi_over_2;
    } else if (t > 0.41421356237309503) {
        t = (t - 1.0) / (t + 1.0);
        base = ext_pi_over_4;
    }
    const unpacked_ext_t big_t = ext_from_double(t);
    const unpacked_ext_t z = ext_mul(big_t, big_t);
    const double p = ext_to_double(ext_poly(z, atan_numerator));
    const double q = ext_to_double(ext_poly1(z, atan_denominator));
    const double w = p / q;
    // Computes base + t + t * z * P(z)/Q(z), with the sum held in extended precision until the
    // last conversion.
    unpacked_ext_t angle = ext_add(ext_add(base, ext_mul(ext_mul(ext_from_double(w), z), big_t)), big_t);
    if (v < 0)
        angle = angle.negated();
    // y / x cannot tell opposite quadrants apart, so a negative x moves the angle by pi towards
    // y's sign. For y = 1 and x = -1, -pi/4 + pi = 3 pi/4.
    const double k = !x_negative ? 0.0 : y_negative ? -3.141592653589793 : 3.141592653589793;
    double value = ext_to_double(angle) + k;
    // A quotient that underflowed to -0 fails the `v < 0` test and ends as +0 here; the flip gives
    // it y's sign.
    if (value == 0.0 && y_negative)
        value = with_sign(value, !sign_bit(value));
    *result = value;
    return st::pe | de;
}

} // namespace i386
