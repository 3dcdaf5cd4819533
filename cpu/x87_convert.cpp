/*
 * Converts by moving bits, without floating-point arithmetic, so the host's rounding mode and
 * exception flags play no part.
 */
#include "cpu/x87_convert.h"

#include <bit>

namespace i386 {

namespace {
// 16383 - 1023: the distance between the two exponent biases.
constexpr uint32_t bias_difference = 15360;
constexpr uint64_t integer_bit = uint64_t(1) << 63;
} // namespace

f80_t f80_t::from_double(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint16_t sign = uint16_t((bits >> 48) & 0x8000);
    const uint32_t exponent = uint32_t(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    if (exponent == 0) {
        if (fraction == 0)
            return {0, sign};
        // A denormal double becomes a normal number here, as the wider exponent can hold it.
        // Fraction 1 gives m = 800h, n = 52 and exponent 15309, which is 2 to the power -1074.
        const uint64_t m = fraction << 11;
        const int n = std::countl_zero(m);
        return {m << n, uint16_t(sign | (1 - n + bias_difference))};
    }
    if (exponent == 0x7FF) {
        // NaNs are always stored quiet.
        const uint64_t top = fraction ? 0xC000000000000000ull : integer_bit;
        return {top | (fraction << 11), uint16_t(sign | 0x7FFF)};
    }
    return {integer_bit | (fraction << 11), uint16_t(sign | (exponent + bias_difference))};
}

double f80_t::to_double(const f80_t& value)
{
    const uint64_t sign = uint64_t(value.sign_exponent & 0x8000) << 48;
    const uint32_t exponent = value.sign_exponent & 0x7FFF;
    const uint64_t m = value.significand >> 11;
    const uint64_t fraction = m & 0xFFFFFFFFFFFFFull;
    uint64_t bits;
    // Exponents below 15309 become a signed zero and those from 17407 an infinity. Up to 15360 the
    // result is a denormal: 15309 shifts the restored leading bit right by 52, leaving fraction 1.
    if (exponent == 0x7FFF)
        bits = sign | 0x7FF0000000000000ull | fraction;
    else if (exponent < 15309)
        bits = sign;
    else if (exponent >= 17407)
        bits = sign | 0x7FF0000000000000ull;
    else if (exponent > bias_difference)
        bits = sign | (uint64_t(exponent - bias_difference) << 52) | fraction;
    else
        bits = sign | ((m | (uint64_t(1) << 52)) >> (15361 - exponent));
    return std::bit_cast<double>(bits);
}

} // namespace i386
