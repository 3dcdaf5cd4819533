// The x87 handlers against two references: MPFR, correctly rounded, for
// the arithmetic under every rounding control and both precisions and for
// the conversions that follow RC; the host's own x87 for the 80-bit and
// packed-BCD formats and the integer stores, where the model matches it.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <random>

#include "tests/cpu/x87_rows.h"

namespace i386::testing {
namespace {

// Runs x87 instructions through an emulated block and compares the outcome bit for bit with one
// computed elsewhere. For arithmetic, reference rounds the operands and then the result in MPFR to
// the format that precision control selects; the conversion test builds its MPFR values in place.
// On x86-64 the last test gives the same input to the host's x87 through inline assembly. MPFR's
// exponent range is shared state: ieee_t::enter narrows it, and the callers widen it again once
// the result is read. mpfr_modes is indexed by RC: 0 nearest, 1 down, 2 up, 3 toward zero.
constexpr mpfr_rnd_t mpfr_modes[4] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};

// An MPFR value of one IEEE format: its precision, its exponent range and
// subnormals.
class ieee_t {
public:
    // The precision counts the leading bit that the IEEE encodings leave implicit, hence 24 and 53
    // rather than 23 and 52.
    explicit ieee_t(bool single) : single(single) { mpfr_init2(v, single ? 24 : 53); }
    ~ieee_t() { mpfr_clear(v); }
    ieee_t(const ieee_t&) = delete;

    mpfr_ptr get() { return v; }

    // Enters the format's exponent range; MPFR keeps it per thread.
    void enter() const
    {
        // MPFR significands lie in [1/2, 1), so its exponents are one above the IEEE ones. The
        // smallest single subnormal 2^-149 is 1/2 * 2^-148, which makes -148 the minimum.
        mpfr_set_emin(single ? -148 : -1073);
        mpfr_set_emax(single ? 128 : 1024);
    }
    // The inexact value tells MPFR which way the first rounding went, so that cutting a subnormal
    // to fewer bits does not round twice. The range check has to run first, since it turns an
    // overflow into infinity or the largest finite value and updates that direction.
    void round(int inexact, mpfr_rnd_t mode) { mpfr_subnormalize(v, mpfr_check_range(v, inexact, mode), mode); }
    void set(double value, mpfr_rnd_t mode) { round(mpfr_set_d(v, value, mode), mode); }
    double value(mpfr_rnd_t mode) const { return single ? double(mpfr_get_flt(v, mode)) : mpfr_get_d(v, mode); }

private:
    bool single;
    mpfr_t v;
};

enum class op_t { add, sub, mul, div, sqrt };

// The caller's exponent range is not restored; the widest one is left in place. For sqrt, y is
// converted but takes no part.
double reference(op_t op, double x, double y, bool single, mpfr_rnd_t mode)
{
    ieee_t a(single), b(single), r(single);
    a.enter();
    // With single set the operands are narrowed before the operation, in the same mode as the
    // result. With double the conversion is exact.
    a.set(x, mode);
    b.set(y, mode);
    int inexact = 0;
    switch (op) {
    case op_t::add: inexact = mpfr_add(r.get(), a.get(), b.get(), mode); break;
    case op_t::sub: inexact = mpfr_sub(r.get(), a.get(), b.get(), mode); break;
    case op_t::mul: inexact = mpfr_mul(r.get(), a.get(), b.get(), mode); break;
    case op_t::div: inexact = mpfr_div(r.get(), a.get(), b.get(), mode); break;
    case op_t::sqrt: inexact = mpfr_sqrt(r.get(), a.get(), mode); break;
    }
    r.round(inexact, mode);
    const double result = r.value(mode);
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    return result;
}

// Operands of every kind but NaN and infinity: subnormal, near overflow,
// near the single-precision limits and halfway between two doubles.
std::vector<double> operands(std::mt19937_64& rng)
{
    // The last two constants sit around a single-precision tie: 0x1.000001p0 is 1 + 2^-24, halfway
    // between 1 and the next float, and 0x1.0000018p0 lies just above it.
    std::vector<double> out = {0x1p-1074, 0x1.8p-1070, 0x1p-1022, 0x1.fffffffffffffp1023, 0x1.ffffffp127,
                               0x1p-149,  0x1.8p-149,  0x1p-126,  1.0 + 0x1p-53,         1.0 + 0x3p-53,
                               1.0,       3.0,         0x1.000001p0, 0x1.0000018p0};
    for (int i = 0; i < 400; i++) {
        // Exponents below the subnormal range make ldexp return zero, so zeros do occur among the
        // operands. The second band, -160 to 130, crosses both ends of the single-precision range.
        out.push_back(std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng),
                                 std::uniform_int_distribution<int>(-1100, 1023)(rng)));
        out.push_back(std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng),
                                 std::uniform_int_distribution<int>(-160, 130)(rng)));
    }
    // The count is taken before the loop because the vector grows inside it. 14 constants and 800
    // random values become 1628 operands.
    for (size_t i = 0, n = out.size(); i < n; i++)
        out.push_back(-out[i]);
    return out;
}

TEST(x87_handler_oracle, arithmetic_is_correctly_rounded)
{
    block_cpu_t b(block_id_t::e);
    i386_t& cpu = b.cpu();
    // The fixed seed gives the same operands on each run, so a reported mismatch can be
    // reproduced.
    std::mt19937_64 rng(7);
    const std::vector<double> values = operands(rng);
    struct form_t {
        op_t op;
        uint8_t modrm;  // D8 register form on ST(0), ST(1), or D9 FA
    } forms[] = {{op_t::add, 0xC1}, {op_t::sub, 0xE1}, {op_t::mul, 0xC9}, {op_t::div, 0xF1}, {op_t::sqrt, 0xFA}};
    unsigned mismatches = 0;
    for (unsigned rc = 0; rc < 4; rc++)
        for (bool single : {false, true})
            for (const form_t& form : forms)
                for (size_t i = 0; i < values.size(); i += 3) {
                    // 7 shares no factor with 1628, so different x indices pair with different y
                    // indices. For i = 0, y is values[5], 2^-149.
                    const double x = values[i], y = values[(i * 7 + 5) % values.size()];
                    // Division by zero and roots of negative numbers are left to the table in
                    // x87_handlers_test.cpp. -0 is not below zero, so its root is still checked.
                    if ((form.op == op_t::div && y == 0) || (form.op == op_t::sqrt && x < 0))
                        continue;
                    // RC occupies bits 10 and 11: rc 2 in double precision gives 0x027F | 0x0800 =
                    // 0x0A7F.
                    cpu.fpu_cw = uint16_t((single ? 0x007F : 0x027F) | rc << 10);
                    load_stack(cpu, {bits(x), bits(y)});
                    ASSERT_EQ(b.run({form.op == op_t::sqrt ? uint8_t(0xD9) : uint8_t(0xD8), form.modrm}), 0u);
                    const double expected = reference(form.op, x, y, single, mpfr_modes[rc]);
                    // Comparing bits tells +0 from -0. The counter moves on each mismatch, but the
                    // details of only the first ten are printed.
                    if (bits(cpu.fpu_st[6]) != bits(expected) && mismatches++ < 10)
                        ADD_FAILURE() << "op " << int(form.op) << " rc " << rc << " single " << single << std::hexfloat
                                      << " x=" << x << " y=" << y << " got " << cpu.fpu_st[6] << " want " << expected;
                }
    EXPECT_EQ(mismatches, 0u);
}

// FILD m64, FST m32 and FIST m32/m64 follow RC.
TEST(x87_handler_oracle, conversions_follow_the_rounding_control)
{
    block_cpu_t b(block_id_t::e);
    i386_t& cpu = b.cpu();
    std::mt19937_64 rng(11);
    const std::vector<double> values = operands(rng);
    for (unsigned rc = 0; rc < 4; rc++) {
        SCOPED_TRACE(rc);
        const mpfr_rnd_t mode = mpfr_modes[rc];
        cpu.fpu_cw = uint16_t(0x027F | rc << 10);
        for (int i = 0; i < 300; i++) {
            // The arithmetic shift keeps the sign and leaves between 24 and 64 significant
            // positions, so some integers fit a double's 53 bits and others must round.
            const int64_t integer = int64_t(rng()) >> std::uniform_int_distribution<int>(0, 40)(rng);
            store_host<32>(b.at(x87_data), uint32_t(integer));
            store_host<32>(b.at(x87_data + 4), uint32_t(uint64_t(integer) >> 32));
            load_stack(cpu, {});
            ASSERT_EQ(b.run(block_cpu_t::join({{0xDF}, b.memory_operand(5, x87_data)})), 0u);
            ieee_t exact(false);
            exact.enter();
            exact.round(mpfr_set_sj(exact.get(), integer, mode), mode);
            EXPECT_EQ(bits(cpu.fpu_st[7]), bits(exact.value(mode))) << integer;
        }
        for (double x : values) {
            load_stack(cpu, {bits(x)});
            ASSERT_EQ(b.run(block_cpu_t::join({{0xD9}, b.memory_operand(2, x87_data)})), 0u);
            ieee_t narrow(true);
            narrow.enter();
            narrow.set(x, mode);
            EXPECT_EQ(b.read32(x87_data), std::bit_cast<uint32_t>(float(narrow.value(mode)))) << std::hexfloat << x;
            // The single-precision range must go before the integer check. Under it 2^-1074 would
            // become 0 in mpfr_set_d, and rounding up would then give 0 instead of 1.
            mpfr_set_emin(mpfr_get_emin_min());
            mpfr_set_emax(mpfr_get_emax_max());

            // A magnitude of 2^41 or more is scaled into [2^40, 2^41): 2^100 has ilogb 100 and is
            // divided by 2^60. Such values overflow 32 bits but fit 64. Zero is kept apart because
            // ilogb(0) is near INT_MIN and subtracting 40 could overflow.
            const double scaled = x == 0 ? x : std::ldexp(x, -std::max(0, std::ilogb(x) - 40));  // up to 2^41
            mpfr_t integral;
            // 64 bits hold any double exactly, so mpfr_rint does the only rounding.
            mpfr_init2(integral, 64);
            mpfr_set_d(integral, scaled, MPFR_RNDN);
            mpfr_rint(integral, integral, mode);
            const bool fits32 = mpfr_fits_sint_p(integral, MPFR_RNDN);
            const int64_t wanted = mpfr_get_sj(integral, MPFR_RNDN);
            mpfr_clear(integral);
            load_stack(cpu, {bits(scaled)});
            ASSERT_EQ(b.run(block_cpu_t::join({{0xDB}, b.memory_operand(2, x87_data)})), 0u);
            EXPECT_EQ(b.read32(x87_data), fits32 ? uint32_t(int32_t(wanted)) : 0x80000000u) << std::hexfloat << scaled;
            // FIST m32 left ST(0) in place, so FISTP m64 converts the same value without a reload.
            ASSERT_EQ(b.run(block_cpu_t::join({{0xDF}, b.memory_operand(7, x87_data)})), 0u);
            EXPECT_EQ(uint64_t(b.read32(x87_data)) | uint64_t(b.read32(x87_data + 4)) << 32, uint64_t(wanted))
                << std::hexfloat << scaled;
        }
    }
}

#if defined(__x86_64__)
struct f80_bytes_t {
    uint8_t bytes[10];
};

// fninit selects round to nearest with a 64-bit significand, so fldt is exact and fstpl rounds
// once. The pop leaves the x87 stack empty, as the compiler expects.
double host_fld_m80(const f80_bytes_t& in)
{
    double out;
    asm volatile("fninit\n\tfldt %[in]\n\tfstpl %[out]" : [out] "=m"(out) : [in] "m"(in) : "st", "memory");
    return out;
}

f80_bytes_t host_fstp_m80(double in)
{
    f80_bytes_t out;
    asm volatile("fninit\n\tfldl %[in]\n\tfstpt %[out]" : [out] "=m"(out) : [in] "m"(in) : "st", "memory");
    return out;
}

double host_fbld(const f80_bytes_t& in)
{
    double out;
    asm volatile("fninit\n\tfbld %[in]\n\tfstpl %[out]" : [out] "=m"(out) : [in] "m"(in) : "st", "memory");
    return out;
}

// After fninit the rounding is to nearest, so the caller has to run the emulated store under
// nearest as well.
f80_bytes_t host_fbstp(double in)
{
    f80_bytes_t out;
    asm volatile("fninit\n\tfldl %[in]\n\tfbstp %[out]" : [out] "=m"(out) : [in] "m"(in) : "st", "memory");
    return out;
}

// The control word is loaded after fninit, which would otherwise reset it. The size of T picks the
// 32-bit or 64-bit store.
template <class T>
T host_fistp(double in, uint16_t control)
{
    T out;
    if constexpr (sizeof(T) == 4)
        asm volatile("fninit\n\tfldcw %[cw]\n\tfldl %[in]\n\tfistpl %[out]"
                     : [out] "=m"(out) : [in] "m"(in), [cw] "m"(control) : "st", "memory");
    else
        asm volatile("fninit\n\tfldcw %[cw]\n\tfldl %[in]\n\tfistpll %[out]"
                     : [out] "=m"(out) : [in] "m"(in), [cw] "m"(control) : "st", "memory");
    return out;
}

// The significand is fully random, so its explicit integer bit is clear about half the time and
// unnormals turn up. Case 0 spans unbiased exponents -1100 to 1099, past both ends of the double
// range.
f80_bytes_t random_m80(std::mt19937_64& rng)
{
    f80_bytes_t v;
    const uint64_t significand = rng();
    uint16_t top = uint16_t(rng());
    switch (rng() % 4) {
    case 0: top = uint16_t((top & 0x8000) | (16383 + int(rng() % 2200) - 1100)); break;  // near the double range
    case 1: top = uint16_t((top & 0x8000) | (top & 1 ? 0x7FFF : 0)); break;             // specials
    default: break;
    }
    std::memcpy(v.bytes, &significand, 8);
    std::memcpy(v.bytes + 8, &top, 2);
    return v;
}
#endif

TEST(x87_handler_oracle, formats_match_the_host_x87)
{
#if defined(__x86_64__)
    block_cpu_t b(block_id_t::a);
    i386_t& cpu = b.cpu();
    std::mt19937_64 rng(5);
    auto run_at_data = [&](uint8_t opcode, unsigned reg) {
        ASSERT_EQ(b.run(block_cpu_t::join({{opcode}, b.memory_operand(reg, x87_data)})), 0u);
    };
    for (int i = 0; i < 20000; i++) {
        const f80_bytes_t in = random_m80(rng);
        std::memcpy(b.at(x87_data), in.bytes, 10);
        load_stack(cpu, {});
        run_at_data(0xDB, 5);
        const double expected = host_fld_m80(in);
        ASSERT_EQ(bits(cpu.fpu_st[7]), bits(expected)) << std::hex << load_host<32>(in.bytes + 6);

        // FSTP m80 of every kind of double.
        const double value = std::bit_cast<double>(rng() >> (rng() % 2 ? 0 : 12));
        // Shifting by 12 clears the sign and exponent fields, which makes about half of the values
        // subnormal.
        load_stack(cpu, {bits(value)});
        run_at_data(0xDB, 7);
        const f80_bytes_t stored = host_fstp_m80(value);
        ASSERT_EQ(std::memcmp(b.at(x87_data), stored.bytes, 10), 0) << std::hexfloat << value;

        // Packed BCD both ways, valid digits only; the store under nearest.
        f80_bytes_t bcd{};
        for (unsigned n = 0; n < 9; n++)
            bcd.bytes[n] = uint8_t(rng() % 10 | (rng() % 10) << 4);
        bcd.bytes[9] = uint8_t(rng() & 0x80);
        std::memcpy(b.at(x87_data), bcd.bytes, 10);
        load_stack(cpu, {});
        run_at_data(0xDF, 4);
        ASSERT_EQ(bits(cpu.fpu_st[7]), bits(host_fbld(bcd)));
        // Magnitudes reach almost 2^63, about 9.2 * 10^18, so some exceed the 18 digits of packed
        // BCD.
        const double decimal = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), int(rng() % 64));
        load_stack(cpu, {bits(decimal)});
        run_at_data(0xDF, 6);
        const f80_bytes_t packed = host_fbstp(decimal);
        ASSERT_EQ(std::memcmp(b.at(x87_data), packed.bytes, 10), 0) << std::hexfloat << decimal;

        for (unsigned rc = 0; rc < 4; rc++) {
            const uint16_t control = uint16_t(0x037F | rc << 10);
            cpu.fpu_cw = control;
            // The factor reaches 4, so x can pass 2^63 and exercise the out-of-range result of the
            // 64-bit store too.
            const double x = decimal * (rc + 1);
            load_stack(cpu, {bits(x)});
            run_at_data(0xDB, 3);
            ASSERT_EQ(b.read32(x87_data), host_fistp<uint32_t>(x, control)) << std::hexfloat << x << " rc " << rc;
            load_stack(cpu, {bits(x)});
            run_at_data(0xDF, 7);
            ASSERT_EQ(uint64_t(b.read32(x87_data)) | uint64_t(b.read32(x87_data + 4)) << 32,
                      host_fistp<uint64_t>(x, control))
                << std::hexfloat << x << " rc " << rc;
        }
        // Back to nearest, because the next round compares with host helpers that start from
        // fninit.
        cpu.fpu_cw = 0x037F;
    }
#else
    GTEST_SKIP() << "the host x87 reference needs x86-64";
#endif
}

} // namespace
} // namespace i386::testing
