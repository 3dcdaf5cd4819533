/*
 * Does floating-point arithmetic on integer significands, so the host's rounding mode has no
 * effect on the results. Values enter through ext_from_double, pass through ext_mul and ext_add,
 * which rely on bit 63 being set in nonzero operands and keep it set in their results, and leave
 * through ext_to_double. Zero has an exponent so low that an addition finds it negligible. NaN has
 * no encoding here, so callers must deal with it first.
 */
#include "cpu/x87_ext.h"

#include <bit>

namespace i386 {

unpacked_ext_t ext_from_double(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint16_t sign = uint16_t(bits >> 63);
    const int32_t field = int32_t((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    if (field == 0) {
        if (fraction == 0)
            return {0, sign, unpacked_ext_t::zero_exponent};
        // A subnormal has no implied leading bit, so it is shifted up until bit 63 is set. For
        // fraction 1 the shift is 52 and the exponent becomes -1074.
        const uint64_t m = fraction << 11;
        const int shift = std::countl_zero(m);
        return {m << shift, sign, -1022 - shift};
    }
    // Field 0x7FF is not singled out: infinity gets exponent 1024, which ext_to_double maps back
    // to infinity, and a NaN would end up as infinity too.
    return {(uint64_t(1) << 63) | (fraction << 11), sign, field - 1023};
}

double ext_to_double(const unpacked_ext_t& value)
{
    const uint64_t sign = uint64_t(value.sign) << 63;
    if (value.significand == 0 || value.exponent < -1074)
        return std::bit_cast<double>(sign);
    if (value.exponent >= 1024)
        return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
    if (value.exponent >= -1022) {
        const uint64_t fraction = (value.significand >> 11) & 0xFFFFFFFFFFFFFull;
        return std::bit_cast<double>(sign | (uint64_t(value.exponent + 1023) << 52) | fraction);
    }
    // Exponent -1023 shifts by 12 and -1074 by 63, which leaves just the lowest fraction bit.
    return std::bit_cast<double>(sign | (value.significand >> (-1011 - value.exponent)));
}

unpacked_ext_t ext_mul(const unpacked_ext_t& a, const unpacked_ext_t& b)
{
    const uint16_t sign = a.sign ^ b.sign;
    if (a.significand == 0 || b.significand == 0)
        return {0, sign, unpacked_ext_t::zero_exponent};
    unsigned __int128 product = (unsigned __int128)a.significand * b.significand;
    int32_t exponent = a.exponent + b.exponent;
    // Two significands with bit 63 set multiply to at least 2^126, so a single shift is enough to
    // bring the leading bit to 127.
    if (product >> 127)
        exponent += 1;
    else
        product <<= 1;
    uint64_t high = uint64_t(product >> 64);
    const uint64_t round = (uint64_t(product) >> 63) & 1;
    high += round;
    // A carry out of the rounding wraps the significand to 0; the true
    // result is the next power of two.
    if (high == 0) {
        high = uint64_t(1) << 63;
        exponent += 1;
    }
    return {high, sign, exponent};
}

unpacked_ext_t ext_add(const unpacked_ext_t& a, const unpacked_ext_t& b)
{
    const bool a_larger = a.exponent >= b.exponent;
    const unpacked_ext_t& big = a_larger ? a : b;
    const unpacked_ext_t& small = a_larger ? b : a;
    const int64_t distance = int64_t(big.exponent) - small.exponent;
    if (distance >= 64)
        return big;
    uint64_t aligned = small.significand;
    if (distance > 0)
        aligned = (aligned >> distance) + ((aligned >> (distance - 1)) & 1);
    int32_t exponent = big.exponent;
    if (big.sign == small.sign) {
        uint64_t sum = big.significand + aligned;
        // A sum that wrapped has lost a carry worth 2^64. For 1 + 1 it wraps to 0, is restored to
        // 2^63, and the exponent goes from 0 to 1.
        if (sum < aligned) {
            sum = (sum >> 1) | (uint64_t(1) << 63);
            exponent += 1;
        }
        return {sum, big.sign, exponent};
    }
    uint64_t difference;
    uint16_t sign;
    // After a shift `aligned` is at most 2^63, so the else branch is reached only with equal
    // exponents.
    if (big.significand >= aligned) {
        difference = big.significand - aligned;
        sign = big.sign;
    } else {
        difference = aligned - big.significand;
        sign = small.sign;
    }
    // Full cancellation gives positive zero whatever the operand signs, and must leave here
    // because a shift by 64 would be undefined.
    if (difference == 0)
        return {0, 0, unpacked_ext_t::zero_exponent};
    const int shift = std::countl_zero(difference);
    return {difference << shift, sign, exponent - shift};
}

unpacked_ext_t ext_poly(const unpacked_ext_t& z, const unpacked_ext_t (&p)[5])
{
    unpacked_ext_t sum = p[0];
    for (unsigned i = 1; i < 5; i++)
        sum = ext_add(ext_mul(sum, z), p[i]);
    return sum;
}

unpacked_ext_t ext_poly1(const unpacked_ext_t& z, const unpacked_ext_t (&q)[5])
{
    unpacked_ext_t sum = ext_add(z, q[0]);
    for (unsigned i = 1; i < 5; i++)
        sum = ext_add(ext_mul(sum, z), q[i]);
    return sum;
}

} // namespace i386
