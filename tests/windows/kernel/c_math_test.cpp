// The floating-point bodies against host libm, bit for bit, and _ftol.

#include "tests/windows/kernel/c_runtime_fixture.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <limits>

namespace windows_test {
namespace {

struct c_math_test : c_runtime_fixture_t {
    // The arguments as the guest passes them: doubles and dwords from ESP + 4.
    void arguments(double x, uint64_t more)
    {
        // 2.0 becomes the words 0 and 40000000h, low half first, and `more` follows at ESP + 12: a
        // second double, a dword or a pointer.
        const uint64_t bits = std::bit_cast<uint64_t>(x);
        frame({uint32_t(bits), uint32_t(bits >> 32), uint32_t(more), uint32_t(more >> 32)});
    }
    // Runs the body and checks the x87 convention: TOP one lower, the result
    // in the register at TOP tagged valid, EAX (the result) 0.
    double run(uint32_t (windows::windows_process_t::*body)())
    {
        i386::i386_t& cpu = *p->cpu;
        const uint8_t top = cpu.fpu_top;
        EXPECT_EQ((p->*body)(), 0u);
        // TOP is a three-bit index, so a push from 0 lands on 7. Nothing pops these results, so
        // the table of bodies takes TOP round all eight registers; the check is against the TOP
        // found on entry.
        EXPECT_EQ(cpu.fpu_top, uint8_t((top - 1) & 7));
        EXPECT_TRUE(cpu.fpu_valid & (1 << cpu.fpu_top));
        return cpu.fpu_st[cpu.fpu_top];
    }
};

TEST_F(c_math_test, results_equal_host_libm_in_st0)
{
    using body_t = uint32_t (windows::windows_process_t::*)();
    struct row_t {
        const char* name;
        body_t body;
        // std::acos and the others are overloaded, so the lambda settles on the double version.
        double (*host)(double);
    } rows[] = {
        {"acos", &windows::windows_process_t::acos, [](double x) { return std::acos(x); }},
        {"atan", &windows::windows_process_t::atan, [](double x) { return std::atan(x); }},
        {"ceil", &windows::windows_process_t::ceil, [](double x) { return std::ceil(x); }},
        {"cos", &windows::windows_process_t::cos, [](double x) { return std::cos(x); }},
        {"exp", &windows::windows_process_t::exp, [](double x) { return std::exp(x); }},
        {"floor", &windows::windows_process_t::floor, [](double x) { return std::floor(x); }},
        {"sin", &windows::windows_process_t::sin, [](double x) { return std::sin(x); }},
        {"sqrt", &windows::windows_process_t::sqrt, [](double x) { return std::sqrt(x); }},
    };
    const double inputs[] = {-1.0, -0.5, 0.0, -0.0, 0.3, 1.0, 2.5, 1e300, -1e-300,
                             std::numeric_limits<double>::infinity(), std::nan("")};
    for (const row_t& row : rows) {
        for (double x : inputs) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(x));
            arguments(x, 0);
            // Compared as bits because EXPECT_EQ on doubles would pass -0.0 for 0.0 and fail a NaN
            // against itself; acos(2.5) is one of the NaN cases.
            EXPECT_EQ(std::bit_cast<uint64_t>(run(row.body)), std::bit_cast<uint64_t>(row.host(x)));
        }
    }
    // These expected values are written out instead of being taken from the same host function the
    // table used.
    arguments(-0.5, 0);
    EXPECT_EQ(std::bit_cast<uint64_t>(run(&windows::windows_process_t::ceil)), std::bit_cast<uint64_t>(-0.0));
    arguments(-0.5, 0);
    EXPECT_EQ(run(&windows::windows_process_t::floor), -1.0);
    arguments(-1.0, 0);
    EXPECT_TRUE(std::isnan(run(&windows::windows_process_t::sqrt)));
}

TEST_F(c_math_test, two_operand_bodies)
{
    arguments(2.0, std::bit_cast<uint64_t>(0.5));
    EXPECT_EQ(run(&windows::windows_process_t::pow), std::pow(2.0, 0.5));
    // ldexp's exponent is the single dword at ESP + 12: 1.0 * 2^3 = 8. The cast to uint32_t below
    // keeps the sign of -3 out of the word after it.
    arguments(1.0, 3);
    EXPECT_EQ(run(&windows::windows_process_t::ldexp), 8.0);
    arguments(1.0, uint32_t(-3));
    EXPECT_EQ(run(&windows::windows_process_t::ldexp), 0.125);
    // 8.0 is 0.5 * 2^4, so 4 goes to the address passed in `more`.
    arguments(8.0, 0x10800);
    EXPECT_EQ(run(&windows::windows_process_t::frexp), 0.5);
    EXPECT_EQ(peek_dword(0x10800), 4u);
    // The fraction is pushed before the exponent's store faults.
    arguments(8.0, read_only_page);
    const uint8_t top = p->cpu->fpu_top;
    EXPECT_EQ(fault_of([&] { p->frexp(); }), read_only_page);
    EXPECT_EQ(p->cpu->fpu_top, uint8_t((top - 1) & 7));
}

// Round-to-nearest whatever the caller's rounding, which stays as it was.
TEST_F(c_math_test, host_rounding_is_nearest_inside_the_bodies)
{
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    arguments(2.0, 0);
    const double root = run(&windows::windows_process_t::sqrt);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // The mode goes back before the comparison, since the host's std::sqrt follows the current
    // rounding, and so that later tests run in round-to-nearest.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(std::bit_cast<uint64_t>(root), std::bit_cast<uint64_t>(std::sqrt(2.0)));
}

// 2^40 + 5.75 gives EDX 100h and EAX 5. NaN, infinity and values past either end of the signed
// 64-bit range come back as 8000000000000000h, the same bits as a genuine -2^63. The largest
// double below 2^63 is 1024 less than it, hence the row ending in FC00.
TEST_F(c_math_test, ftol_truncates_st0_into_edx_eax)
{
    struct row_t {
        double value;
        uint64_t result;
    } rows[] = {
        {-1.5, 0xFFFFFFFFFFFFFFFF},
        {1099511627776.0 + 5.75, 1099511627781},
        {9223372036854775808.0, 0x8000000000000000},    // 2^63
        {-9223372036854775808.0, 0x8000000000000000},   // -2^63 fits
        {-9223372036854777856.0, 0x8000000000000000},   // below
        {9223372036854774784.0, 0x7FFFFFFFFFFFFC00},
        {std::nan(""), 0x8000000000000000},
        {-std::numeric_limits<double>::infinity(), 0x8000000000000000},
        {0.999, 0},
    };
    i386::i386_t& cpu = *p->cpu;
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.value);
        cpu.fpu_push(row.value);
        const uint8_t top = cpu.fpu_top;
        // A filler that matches no expected high half, so an EDX left unwritten shows up.
        cpu.regs[i386::EDX] = 0xEEEEEEEE;
        EXPECT_EQ(p->_ftol(), uint32_t(row.result));
        EXPECT_EQ(cpu.regs[i386::EDX], uint32_t(row.result >> 32));
        // _ftol must leave its operand on the stack. The value is compared as bits because one row
        // is a NaN.
        EXPECT_EQ(cpu.fpu_top, top);
        EXPECT_EQ(std::bit_cast<uint64_t>(cpu.fpu_st[top]), std::bit_cast<uint64_t>(row.value));
    }
}

} // namespace
} // namespace windows_test
