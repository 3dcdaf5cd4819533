/*
 * Checks the x87 kernels against fixed expectations. A table row names an operation and its
 * operands, and run() turns it into the matching kernel call, collecting up to two outputs and the
 * status word. The first test compares output bits and status exactly; the second compares only
 * the outputs, within a small relative error. Both repeat their tables under four host rounding
 * modes, through a guard that puts the previous mode back. The last test calls the angle reduction
 * directly, without run().
 */
#include "cpu/x87_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace i386 {
namespace {

namespace st = fpu_status;

double d(uint64_t bits) { return std::bit_cast<double>(bits); }
// Results are compared through this bit pattern because == on doubles treats -0.0 and 0.0 as equal
// and a NaN as unequal even to itself, and the tables care about zero signs and NaN payloads.
uint64_t b(double value) { return std::bit_cast<uint64_t>(value); }

constexpr double inf = std::numeric_limits<double>::infinity();
const double dnan = d(fpu_default_nan_bits);
// The smallest positive double, 2^-1074. Many rows use it both as an operand that raises the
// denormal flag and as an expected result.
const double denormal = d(1);
const double snan1 = d(0x7FF0000000000001ull);  // signalling, payload 1
const double snan2 = d(0x7FF0000000000002ull);  // signalling, payload 2
const double qnan = d(0x7FF8000000000000ull);

enum class op_t { f2xm1, fyl2x, fyl2xp1, fscale, fxtract, fprem, fprem1, fsin, fcos, fsincos, fptan, fpatan };

const char* name(op_t op)
{
    // Indexed by the enumerator's value, so the strings must stay in the same order as op_t; a new
    // operation needs an entry at the same position here and a case in run().
    static const char* const names[] = {"f2xm1",  "fyl2x", "fyl2xp1", "fscale",  "fxtract", "fprem",
                                        "fprem1", "fsin",  "fcos",    "fsincos", "fptan",   "fpatan"};
    return names[int(op)];
}

struct result_t {
    double out[2];
    uint16_t status;
};

// Operands go by address, as the kernels take them. One-operand operations ignore y, which is why
// it defaults to 0. For the two-output kernels the order is significand then exponent for fxtract,
// sine then cosine for fsincos, and tangent then 1.0 for fptan.
result_t run(op_t op, double x, double y = 0)
{
    // Both outputs start as the 1234h marker. No row expects that pattern in out[0], so a kernel
    // that returned without storing its result would fail the comparison instead of passing on
    // leftover stack contents.
    result_t r{{d(0x1234), d(0x1234)}, 0};
    switch (op) {
    case op_t::f2xm1: r.status = fpu_f2xm1(&x, &r.out[0]); break;
    case op_t::fyl2x: r.status = fpu_fyl2x(&x, &y, &r.out[0]); break;
    case op_t::fyl2xp1: r.status = fpu_fyl2xp1(&x, &y, &r.out[0]); break;
    case op_t::fscale: r.status = fpu_fscale(&x, &y, &r.out[0]); break;
    case op_t::fxtract: r.status = fpu_fxtract(&x, &r.out[0], &r.out[1]); break;
    case op_t::fprem: r.status = fpu_fprem(&x, &y, &r.out[0]); break;
    case op_t::fprem1: r.status = fpu_fprem1(&x, &y, &r.out[0]); break;
    case op_t::fsin: r.status = fpu_fsin(&x, &r.out[0]); break;
    case op_t::fcos: r.status = fpu_fcos(&x, &r.out[0]); break;
    case op_t::fsincos: r.status = fpu_fsincos(&x, &r.out[0], &r.out[1]); break;
    case op_t::fptan: r.status = fpu_fptan(&x, &r.out[0], &r.out[1]); break;
    case op_t::fpatan: r.status = fpu_fpatan(&x, &y, &r.out[0]); break;
    }
    return r;
}

constexpr int rounding_modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

// Sets the host rounding mode for one scope and restores the earlier one on exit, so a mode chosen
// for one pass of a loop cannot leak into the next pass or into later tests.
class rounding_mode_t {
public:
    // The current mode has to be read before fesetround replaces it; the member initialiser runs
    // ahead of the body, which guarantees that order.
    explicit rounding_mode_t(int mode) : saved(std::fegetround()) { std::fesetround(mode); }
    ~rounding_mode_t() { std::fesetround(saved); }

private:
    int saved;
};

// Special operands and the documented edge cases: exact bit patterns and
// status, the same in every rounding mode. A second output of 1234h means
// the kernel has no second output.
struct exact_case_t {
    op_t op;
    double x, y;
    double out0, out1;
    uint16_t status;
};

// These constants and the ones near the top are used by the table below. Some are computed at
// start-up, in order of definition within the file, so they must stay above exact_cases or its
// rows could pick up zeros.
const double none = d(0x1234);
// All three doubles lie slightly below the true values, so truncation and rounding to nearest give
// the same bits.
const double pi = 3.141592653589793, pi_2 = 1.5707963267948966, pi_4 = 0.7853981633974483;
const double largest = d(0x7FEFFFFFFFFFFFFFull);
const double two_70 = std::ldexp(1.0, 70);
// Quotient of the partial FPREM step for 2^70 by 3. The exponents differ by 69, so one step
// develops 37 quotient bits and leaves a scale of 2^32: floor(2^38 / 3) = 91625968981. Three times
// that is 2^38 - 1, so the expected remainder is exactly 2^32, with C2 set to say the reduction is
// incomplete.
const double q_2_70 = std::floor(std::ldexp(1.0, 38) / 3);

// One-operand rows put 0 in y. The remainder rows carry the low quotient bits in the status: C0 is
// bit 2, C3 bit 1 and C1 bit 0. So 7 by 2 truncates to 3, giving C3 and C1 with remainder 1, while
// FPREM1 rounds 3.5 to 4, giving C0 and remainder -1; its tie at 2.5 goes to the even 2. With two
// NaNs the larger payload is expected, quieted, and on equal payloads the positive one.
const exact_case_t exact_cases[] = {
    // F2XM1
    {op_t::f2xm1, 0.0, 0, 0.0, none, 0},
    {op_t::f2xm1, -0.0, 0, -0.0, none, 0},
    {op_t::f2xm1, snan1, 0, d(0x7FF8000000000001ull), none, st::ie},
    {op_t::f2xm1, qnan, 0, qnan, none, 0},
    {op_t::f2xm1, inf, 0, inf, none, 0},
    {op_t::f2xm1, -inf, 0, -1.0, none, 0},
    {op_t::f2xm1, -1.0, 0, -0.5, none, st::pe},
    {op_t::f2xm1, 2.0, 0, 2.0, none, st::pe},
    {op_t::f2xm1, -1.5, 0, -1.5, none, st::pe},
    {op_t::f2xm1, 1.0, 0, 1.0, none, st::pe},
    {op_t::f2xm1, 0.5, 0, d(0x3FDA827999FCEF32ull), none, st::pe},  // sqrt 2 - 1, truncated
    {op_t::f2xm1, denormal, 0, 0.0, none, st::pe | st::de},
    {op_t::f2xm1, d(2), 0, d(1), none, st::pe | st::de},  // 2 x ln 2 truncated
    // FYL2X (x = ST0, y = ST1)
    {op_t::fyl2x, 8.0, 1.0, 3.0, none, st::pe},
    {op_t::fyl2x, 1.0, 5.0, 0.0, none, 0},
    {op_t::fyl2x, 1.0, -5.0, -0.0, none, 0},
    {op_t::fyl2x, 0.0, 1.0, -inf, none, st::ze},
    {op_t::fyl2x, -0.0, 1.0, -inf, none, st::ze},
    {op_t::fyl2x, -0.0, -1.0, inf, none, st::ze},
    {op_t::fyl2x, 0.0, inf, -inf, none, 0},
    {op_t::fyl2x, 0.0, 0.0, dnan, none, st::ie},
    {op_t::fyl2x, inf, 0.0, dnan, none, st::ie},
    {op_t::fyl2x, inf, -2.0, -inf, none, 0},
    {op_t::fyl2x, -inf, 2.0, dnan, none, st::ie},
    {op_t::fyl2x, -2.0, 2.0, dnan, none, st::ie},
    {op_t::fyl2x, 1.0, inf, dnan, none, st::ie},
    {op_t::fyl2x, 0.5, inf, -inf, none, 0},
    {op_t::fyl2x, 0.5, -inf, inf, none, 0},
    {op_t::fyl2x, 2.0, -inf, -inf, none, 0},
    {op_t::fyl2x, 0.5, 0.0, -0.0, none, 0},
    {op_t::fyl2x, 2.0, -0.0, -0.0, none, 0},
    {op_t::fyl2x, 2.0, denormal, denormal, none, st::pe | st::de},
    // FYL2XP1
    {op_t::fyl2xp1, -1.0, 2.0, -inf, none, 0},
    {op_t::fyl2xp1, -1.0, -2.0, inf, none, 0},
    {op_t::fyl2xp1, -1.0, 0.0, dnan, none, st::ie},
    {op_t::fyl2xp1, -1.0, inf, dnan, none, st::ie},
    {op_t::fyl2xp1, 0.0, inf, dnan, none, st::ie},
    {op_t::fyl2xp1, inf, 0.0, dnan, none, st::ie},
    {op_t::fyl2xp1, -inf, 1.0, dnan, none, st::ie},
    {op_t::fyl2xp1, inf, -3.0, -inf, none, 0},
    {op_t::fyl2xp1, -3.0, 2.0, -3.0, none, st::pe},
    {op_t::fyl2xp1, -3.0, 0.0, -0.0, none, 0},
    {op_t::fyl2xp1, -3.0, -0.0, 0.0, none, 0},
    {op_t::fyl2xp1, -3.0, inf, -inf, none, 0},
    {op_t::fyl2xp1, 0.5, -inf, -inf, none, 0},
    {op_t::fyl2xp1, -0.5, -inf, inf, none, 0},
    {op_t::fyl2xp1, -0.5, 0.0, -0.0, none, 0},
    {op_t::fyl2xp1, 0.0, 3.0, 0.0, none, 0},
    {op_t::fyl2xp1, -0.0, 3.0, -0.0, none, 0},
    // FSCALE (x = ST0, y = ST1)
    {op_t::fscale, 1.0, 3.7, 8.0, none, 0},
    {op_t::fscale, 1.0, -3.7, 0.125, none, 0},
    {op_t::fscale, 1.0, 2000, largest, none, 0},
    {op_t::fscale, -1.0, 16383, -largest, none, 0},
    {op_t::fscale, 1.0, 16384, largest, none, st::oe | st::pe},
    {op_t::fscale, 1.0, 40000, largest, none, st::oe | st::pe},
    {op_t::fscale, -1.0, -40000, -0.0, none, st::ue | st::pe},
    {op_t::fscale, 1.0, -1074, denormal, none, 0},
    {op_t::fscale, 3.0, -1075, denormal, none, 0},  // 1.5 ulp truncated
    {op_t::fscale, 1.0, -1075, 0.0, none, 0},
    {op_t::fscale, 1.0, -16393, 0.0, none, 0},
    {op_t::fscale, 1.0, -16445, 0.0, none, 0},
    {op_t::fscale, 1.0, -16446, 0.0, none, st::ue | st::pe},
    {op_t::fscale, 1.5, -16394, 0.0, none, 0},  // fraction with 51 trailing zeros
    {op_t::fscale, 1.5, -16445, 0.0, none, st::ue | st::pe},
    {op_t::fscale, 5.0, 0.5, 5.0, none, 0},
    {op_t::fscale, inf, -inf, dnan, none, st::ie},
    {op_t::fscale, -inf, inf, -inf, none, 0},
    {op_t::fscale, -inf, 3.0, -inf, none, 0},
    {op_t::fscale, 0.0, inf, dnan, none, st::ie},
    {op_t::fscale, -0.0, -inf, -0.0, none, 0},
    {op_t::fscale, -5.0, -inf, -0.0, none, 0},
    {op_t::fscale, -5.0, inf, -inf, none, 0},
    {op_t::fscale, -0.0, 100, -0.0, none, 0},
    {op_t::fscale, denormal, 1, d(2), none, st::de},
    // FXTRACT: significand, exponent
    {op_t::fxtract, 10.0, 0, 1.25, 3.0, 0},
    {op_t::fxtract, -0.0, 0, -0.0, -inf, st::ze},
    {op_t::fxtract, -inf, 0, -inf, inf, 0},
    {op_t::fxtract, snan1, 0, d(0x7FF8000000000001ull), d(0x7FF8000000000001ull), st::ie},
    {op_t::fxtract, -denormal, 0, -1.0, -1074.0, st::de},
    // FPREM and FPREM1 (x = ST0, y = ST1)
    {op_t::fprem, 7.0, 2.0, 1.0, none, st::c3 | st::c1},
    {op_t::fprem1, 7.0, 2.0, -1.0, none, st::c0},
    {op_t::fprem1, 5.0, 2.0, 1.0, none, st::c3},
    {op_t::fprem, -7.0, 2.0, -1.0, none, st::c3 | st::c1},
    {op_t::fprem, 7.0, -2.0, 1.0, none, st::c3 | st::c1},
    {op_t::fprem, two_70, 3.0, two_70 - q_2_70 * 3 * std::ldexp(1.0, 32), none, st::c2},
    {op_t::fprem, 1.0, 3.0, 1.0, none, 0},
    {op_t::fprem1, 2.0, 3.0, -1.0, none, st::c1},
    {op_t::fprem1, 0.75, 1.0, -0.25, none, st::c1},
    {op_t::fprem1, 0.5, 1.0, 0.5, none, 0},
    {op_t::fprem1, 0.25, 1.0, 0.25, none, 0},
    {op_t::fprem, 6.0, 3.0, 0.0, none, st::c3},
    {op_t::fprem, -6.0, 3.0, -0.0, none, st::c3},
    {op_t::fprem, 5.0, 0.0, dnan, none, st::ie},
    {op_t::fprem, inf, 2.0, dnan, none, st::ie},
    {op_t::fprem, 5.0, -inf, 5.0, none, 0},
    {op_t::fprem, -0.0, 2.0, -0.0, none, 0},
    {op_t::fprem, snan1, snan2, d(0x7FF8000000000002ull), none, st::ie},
    {op_t::fprem, d(0xFFF8000000000001ull), d(0x7FF8000000000001ull), d(0x7FF8000000000001ull), none, 0},
    {op_t::fprem, d(0x7FF8000000000001ull), d(0xFFF8000000000001ull), d(0x7FF8000000000001ull), none, 0},
    {op_t::fprem, 3.0, snan1, d(0x7FF8000000000001ull), none, st::ie},
    // FSIN, FCOS, FSINCOS, FPTAN
    {op_t::fsin, -0.0, 0, -0.0, none, 0},
    {op_t::fsin, std::ldexp(1.0, 63), 0, std::ldexp(1.0, 63), none, st::c2},
    {op_t::fsin, inf, 0, dnan, none, st::ie},
    {op_t::fsin, snan1, 0, d(0x7FF8000000000001ull), none, st::ie},
    {op_t::fcos, 0.0, 0, 1.0, none, 0},
    {op_t::fsincos, -std::ldexp(1.0, 64), 0, -std::ldexp(1.0, 64), none, st::c2},
    {op_t::fsincos, -0.0, 0, -0.0, 1.0, 0},
    {op_t::fptan, inf, 0, dnan, dnan, st::ie},
    {op_t::fptan, -0.0, 0, -0.0, 1.0, 0},
    // FPATAN (x = ST0, y = ST1)
    {op_t::fpatan, -1.0, 0.0, pi, none, st::pe},
    {op_t::fpatan, -1.0, -0.0, -pi, none, st::pe},
    {op_t::fpatan, 1.0, 1.0, pi_4, none, st::pe},
    {op_t::fpatan, 1.0, -0.0, -0.0, none, 0},
    {op_t::fpatan, 0.0, 0.0, 0.0, none, 0},
    {op_t::fpatan, -0.0, -0.0, -pi, none, 0},
    {op_t::fpatan, 0.0, -3.0, -pi_2, none, st::pe},
    {op_t::fpatan, inf, inf, pi_4, none, st::pe},
    {op_t::fpatan, -inf, -inf, -2.356194490192345, none, st::pe},
    {op_t::fpatan, inf, -5.0, -0.0, none, 0},
    {op_t::fpatan, -inf, 5.0, pi, none, st::pe},
    {op_t::fpatan, 5.0, -inf, -pi_2, none, st::pe},
    {op_t::fpatan, 1.0, denormal, denormal, none, st::pe | st::de},
};

TEST(x87_kernels, exact_cases_in_every_rounding_mode)
{
    for (int mode : rounding_modes) {
        rounding_mode_t rounding(mode);
        for (const exact_case_t& c : exact_cases) {
            // to_string prints six decimals, so a denormal operand shows as 0.000000 and a NaN
            // loses its payload; such a row has to be found in the table by its operation and
            // neighbours.
            SCOPED_TRACE(std::string(name(c.op)) + " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y) +
                         " mode=" + std::to_string(mode));
            const result_t r = run(c.op, c.x, c.y);
            EXPECT_EQ(b(r.out[0]), b(c.out0));
            // The marker is itself an ordinary denormal, so it is recognised by its bits. In rows
            // that carry it, out[1] is not compared at all.
            if (b(c.out1) != b(none))
                EXPECT_EQ(b(r.out[1]), b(c.out1));
            EXPECT_EQ(r.status, c.status);
        }
    }
}

// Results within the last bits of the true value; rounding of the double
// steps may move them, so these are checked to a tolerance.
TEST(x87_kernels, near_values)
{
    struct near_case_t {
        op_t op;
        double x, y, expected;
    };
    // Only the first output is compared here, so the fsincos row covers the sine; its cosine is
    // checked separately after the loop.
    const near_case_t cases[] = {
        {op_t::fsin, 1.5707963267948966, 0, 1.0},
        {op_t::fcos, 3.141592653589793, 0, -1.0},
        {op_t::fptan, 0.7853981633974483, 0, 1.0},
        {op_t::fsin, 3.0, 0, 0.1411200080598672},
        {op_t::fsin, 0.8, 0, 0.7173560908995228},
        {op_t::fsincos, 0.5, 0, 0.479425538604203},
        {op_t::fpatan, -1.0, 1.0, 2.356194490192345},
        {op_t::fyl2xp1, 1.0, 1.0, 1.0},
        {op_t::f2xm1, 0.25, 0, 0.18920711500272105},
        {op_t::f2xm1, -0.75, 0, -0.4053964424986395},
    };
    for (int mode : rounding_modes) {
        rounding_mode_t rounding(mode);
        for (const near_case_t& c : cases) {
            SCOPED_TRACE(name(c.op));
            // The tolerance is relative, which comes to roughly 1.8 to 3.6 units in the last place
            // depending on where the value sits in its binade. The fabs keeps it positive for the
            // negative expectations.
            EXPECT_NEAR(run(c.op, c.x, c.y).out[0], c.expected, 4e-16 * std::fabs(c.expected));
        }
    }
    // Runs after the last guard has gone out of scope, so in the mode the test started with.
    EXPECT_NEAR(run(op_t::fsincos, 0.5).out[1], 0.8775825618903728, 2e-16);
}

TEST(x87_kernels, reduction_of_an_angle_past_pi_over_4)
{
    // The starting 99 cannot be mistaken for an answer, so the check on j proves that the function
    // stored it. For 0.8, the product with 4/pi is about 1.019, which truncates to 1 and is raised
    // to the even 2; the remainder is then 0.8 - 2 x pi/4, about -0.7708.
    uint64_t j = 99;
    const double r = fpu_reduce_angle(0.8, &j);
    EXPECT_EQ(j, 2u);
    EXPECT_NEAR(r, -0.7707963267948966192, 2e-16);
    // 0.5 is below pi/4, so it must come back unchanged, hence the exact comparison. j still holds
    // 2 from the first call and has to be overwritten with 0.
    EXPECT_EQ(fpu_reduce_angle(0.5, &j), 0.5);
    EXPECT_EQ(j, 0u);
}

} // namespace
} // namespace i386
