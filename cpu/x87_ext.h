#pragma once

// The working extended format of the x87 kernels: a 64-bit significand with
// an explicit leading bit, so that constants and intermediate sums keep the
// eleven bits a double would lose. Rounding is deliberately simple (half up
// on the first dropped bit) and conversion to double truncates: the kernels
// were tuned against these exact rules.

#include <cstdint>

namespace i386 {

struct unpacked_ext_t {
    uint64_t significand = 0;  // bit 63 set unless the value is zero
    uint16_t sign = 0;         // 0 or 1
    int32_t exponent = zero_exponent;  // value = significand x 2^(exponent - 63)

    static constexpr int32_t zero_exponent = -10000000;

    constexpr unpacked_ext_t negated() const { return {significand, uint16_t(sign ^ 1), exponent}; }
    constexpr bool is_zero() const { return significand == 0; }
};

unpacked_ext_t ext_from_double(double value);
double ext_to_double(const unpacked_ext_t& value);
unpacked_ext_t ext_mul(const unpacked_ext_t& a, const unpacked_ext_t& b);
unpacked_ext_t ext_add(const unpacked_ext_t& a, const unpacked_ext_t& b);
inline unpacked_ext_t ext_sub(const unpacked_ext_t& a, const unpacked_ext_t& b) { return ext_add(a, b.negated()); }
// (((p0 z + p1) z + p2) z + p3) z + p4
unpacked_ext_t ext_poly(const unpacked_ext_t& z, const unpacked_ext_t (&p)[5]);
// ((((z + q0) z + q1) z + q2) z + q3) z + q4
unpacked_ext_t ext_poly1(const unpacked_ext_t& z, const unpacked_ext_t (&q)[5]);

inline constexpr unpacked_ext_t ext_ln2{0xB17217F7D1CF79ACull, 0, -1};
inline constexpr unpacked_ext_t ext_log2e{0xB8AA3B295C17F0BCull, 0, 0};

} // namespace i386
