#pragma once

// Conversions between the x87 registers (doubles) and the memory formats
// that the host cannot convert without its rounding mode taking part: the
// 80-bit real load and the packed-BCD load and store always round to
// nearest, ties to even, so they are done in integer arithmetic.

#include <cstdint>

namespace i386 {

// m80real: bytes 0-7 the significand, bytes 8-9 sign and exponent.
// Unnormals, pseudo-infinities and pseudo-NaNs give the default NaN.
double f80_to_double_nearest(uint64_t significand, uint16_t sign_exponent);

// m80bcd: 18 digits in bytes 0-8 (`digits`), the sign in bit 15 of bytes
// 8-9 (`top`, whose low byte is byte 8).
double bcd_to_double(uint64_t digits, uint16_t top);

// The packed-BCD image of `value` rounded to an integer; the indefinite
// (00..00 C0 FF FF) when its magnitude reaches 10^18 or it is not a number.
struct bcd_image_t {
    uint64_t low;   // bytes 0-7
    uint16_t top;   // bytes 8-9
};
bcd_image_t double_to_bcd(double value);

} // namespace i386
