/*
 * Turns 80-bit reals and packed BCD into doubles, and doubles into packed BCD, rounding in integer
 * arithmetic. Both loads bring their input to a significand with bit 63 set and finish in
 * round_to_double. Rounding in either direction goes through shift_right_nearest.
 */
#include "cpu/x87_formats.h"

#include <bit>

#include "cpu/x87_classify.h"

namespace i386 {

namespace {

constexpr uint64_t integer_bit = uint64_t(1) << 63;

// Rounds `shift` low bits off `value` to nearest, ties to even (shift 1-64).
uint64_t shift_right_nearest(uint64_t value, unsigned shift)
{
    // Shifting a 64-bit value by 64 is undefined, hence the separate case, where all bits count as
    // the remainder.
    const uint64_t kept = shift == 64 ? 0 : value >> shift;
    const uint64_t rest = shift == 64 ? value : value & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    // With shift 2, 6 (1.5) has an odd kept part and goes to 2, while 10 (2.5) has an even one and
    // stays at 2.
    return kept + (rest > half || (rest == half && (kept & 1)));
}

// significand x 2^(biased - 1023 - 63), bit 63 of the significand set.
double round_to_double(bool negative, uint64_t significand, int biased)
{
    const uint64_t sign = uint64_t(negative) << 63;
    if (biased >= 1) {
        uint64_t mantissa = shift_right_nearest(significand, 11);
        // Rounding up 53 one bits gives 2^53, which is halved with the exponent raised; this may
        // in turn reach infinity.
        if (mantissa >> 53) {
            mantissa >>= 1;
            biased++;
        }
        if (biased >= 0x7FF)
            return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
        return std::bit_cast<double>(sign | uint64_t(biased) << 52 | (mantissa & x87::fraction_mask));
    }
    // Below the normal range: a carry into bit 52 makes the smallest normal.
    const int shift = 12 - biased;
    // A shift above 64 means the value is under half the smallest subnormal, so it rounds to zero.
    if (shift > 64)
        return std::bit_cast<double>(sign);
    return std::bit_cast<double>(sign | shift_right_nearest(significand, unsigned(shift)));
}

} // namespace

double f80_to_double_nearest(uint64_t significand, uint16_t sign_exponent)
{
    const bool negative = sign_exponent >> 15;
    const unsigned exponent = sign_exponent & 0x7FFF;
    // Everything with exponent field 0 lies far below the smallest double, so the significand need
    // not be looked at.
    if (exponent == 0)
        return x87::signed_zero(negative);
    if (!(significand & integer_bit))
        return x87::default_nan();
    if (exponent == 0x7FFF) {
        if (significand == integer_bit)
            return x87::infinity(negative);
        return std::bit_cast<double>(uint64_t(negative) << 63 | 0x7FF0000000000000ull | x87::quiet_bit |
                                     ((significand >> 11) & x87::fraction_mask));
    }
    // 15360 is the difference between the two exponent biases, 16383 and 1023.
    return round_to_double(negative, significand, int(exponent) - 15360);
}

double bcd_to_double(uint64_t digits, uint16_t top)
{
    const bool negative = top >> 15;
    uint64_t value = 0;
    // Goes from the most significant digit down. Nibbles above 9 are not rejected but add their
    // value at their decimal place; even eighteen 15s stay below 2^64.
    for (int nibble = 17; nibble >= 0; nibble--) {
        const uint64_t digit = nibble >= 16 ? (top >> (4 * (nibble - 16))) & 0xF : (digits >> (4 * nibble)) & 0xF;
        value = value * 10 + digit;
    }
    if (value == 0)
        return x87::signed_zero(negative);
    const int leading = std::countl_zero(value);
    return round_to_double(negative, value << leading, 1023 + 63 - leading);
}

bcd_image_t double_to_bcd(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const unsigned exponent = x87::exponent_field(value);
    // 10^18 is a double; every double below it in magnitude fits 18 digits once rounded.
    if (exponent == 0x7FF || std::bit_cast<double>(bits & ~integer_bit) >= 1e18)
        return {0xC000000000000000ull, 0xFFFF};
    uint64_t magnitude = 0;
    // Below exponent field 1022 the magnitude is under 0.5 and rounds to 0, though the sign is
    // still stored. Exactly 0.5 is a tie and also goes to 0, 0.75 goes to 1.
    if (exponent >= 1022) {
        const uint64_t mantissa = (bits & x87::fraction_mask) | (uint64_t(1) << 52);
        const int unbiased = int(exponent) - 1023;
        magnitude = unbiased >= 52 ? mantissa << (unbiased - 52) : shift_right_nearest(mantissa, unsigned(52 - unbiased));
    }
    bcd_image_t image{0, uint16_t(bits >> 63 ? 0x8000 : 0)};
    for (unsigned nibble = 0; nibble < 18; nibble++, magnitude /= 10) {
        const uint64_t digit = magnitude % 10;
        if (nibble < 16)
            image.low |= digit << (4 * nibble);
        else
            image.top |= uint16_t(digit << (4 * (nibble - 16)));
    }
    return image;
}

} // namespace i386
