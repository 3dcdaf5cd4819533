#pragma once

// Operand tests and the NaN rule shared by the x87 kernels, on bit
// patterns so that they never raise host exceptions.

#include <bit>
#include <cstdint>

#include "cpu/x87_kernels.h"

namespace i386::x87 {

inline constexpr uint64_t quiet_bit = 0x0008000000000000ull;
inline constexpr uint64_t fraction_mask = 0x000FFFFFFFFFFFFFull;

inline uint64_t bits_of(double value) { return std::bit_cast<uint64_t>(value); }
inline double from_bits(uint64_t bits) { return std::bit_cast<double>(bits); }
inline unsigned exponent_field(double value) { return unsigned(bits_of(value) >> 52) & 0x7FF; }
inline bool sign_bit(double value) { return bits_of(value) >> 63; }
inline bool is_nan(double value) { return exponent_field(value) == 0x7FF && (bits_of(value) & fraction_mask); }
inline bool is_signalling(double value) { return is_nan(value) && !(bits_of(value) & quiet_bit); }
inline bool is_infinite(double value) { return (bits_of(value) << 1) == 0xFFE0000000000000ull; }
inline bool is_zero(double value) { return (bits_of(value) << 1) == 0; }
inline bool is_denormal(double value) { return exponent_field(value) == 0 && (bits_of(value) & fraction_mask); }
inline double default_nan() { return from_bits(fpu_default_nan_bits); }
inline double quietened(double value) { return from_bits(bits_of(value) | quiet_bit); }
inline double with_sign(double magnitude, bool negative)
{
    return from_bits((bits_of(magnitude) & ~(uint64_t(1) << 63)) | (uint64_t(negative) << 63));
}
inline double infinity(bool negative) { return with_sign(from_bits(0x7FF0000000000000ull), negative); }
inline double signed_zero(bool negative) { return with_sign(0.0, negative); }
inline uint16_t denormal_flag(double value) { return is_denormal(value) ? fpu_status::de : 0; }

// One NaN operand: the NaN quietened, IE when it was signalling.
inline uint16_t nan_result(double nan, double* result)
{
    *result = quietened(nan);
    return is_signalling(nan) ? fpu_status::ie : 0;
}

// Two operands, at least one a NaN: of two NaNs the larger payload (quiet
// bit left out) wins, x on a tie when x is positive.
inline uint16_t nan_rule(double x, double y, double* result)
{
    const uint16_t status = (is_signalling(x) || is_signalling(y)) ? fpu_status::ie : 0;
    double chosen;
    if (is_nan(x) && is_nan(y)) {
        const uint64_t px = bits_of(x) & (fraction_mask >> 1), py = bits_of(y) & (fraction_mask >> 1);
        chosen = px > py ? x : py > px ? y : (sign_bit(x) ? y : x);
    } else {
        chosen = is_nan(x) ? x : y;
    }
    *result = quietened(chosen);
    return status;
}

inline uint16_t invalid(double* result)
{
    *result = default_nan();
    return fpu_status::ie;
}

} // namespace i386::x87
