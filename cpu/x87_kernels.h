#pragma once

// Pure kernels of the x87 operations that the host does not compute
// directly. Each reads its input doubles before writing its outputs (an
// output may alias an input) and returns its contribution to the status
// word: exception flags and condition codes, never the TOP field. They run
// in the host rounding mode in force, which the handlers take from the
// guest control word.

#include <cstdint>

namespace i386 {

namespace fpu_status {
inline constexpr uint16_t ie = 0x0001;  // invalid operation
inline constexpr uint16_t de = 0x0002;  // denormal operand
inline constexpr uint16_t ze = 0x0004;  // zero divide
inline constexpr uint16_t oe = 0x0008;  // overflow
inline constexpr uint16_t ue = 0x0010;  // underflow
inline constexpr uint16_t pe = 0x0020;  // precision
inline constexpr uint16_t c0 = 0x0100;
inline constexpr uint16_t c1 = 0x0200;
inline constexpr uint16_t c2 = 0x0400;
inline constexpr uint16_t c3 = 0x4000;
inline constexpr uint16_t condition_codes = c0 | c1 | c2 | c3;
} // namespace fpu_status

// The result of every invalid operation: the negative quiet NaN.
inline constexpr uint64_t fpu_default_nan_bits = 0xFFF8000000000000ull;

uint16_t fpu_f2xm1(const double* x, double* result);
uint16_t fpu_fyl2x(const double* x, const double* y, double* result);
uint16_t fpu_fyl2xp1(const double* x, const double* y, double* result);
uint16_t fpu_fscale(const double* x, const double* y, double* result);
uint16_t fpu_fxtract(const double* x, double* significand, double* exponent);
uint16_t fpu_fprem(const double* x, const double* y, double* result);
uint16_t fpu_fprem1(const double* x, const double* y, double* result);

// |a| < 2^63 to r in [-pi/4, pi/4] with a = j pi/4 + r and j even.
double fpu_reduce_angle(double a, uint64_t* j);
uint16_t fpu_fsin(const double* x, double* result);
uint16_t fpu_fcos(const double* x, double* result);
uint16_t fpu_fsincos(const double* x, double* sine, double* cosine);
uint16_t fpu_fptan(const double* x, double* tangent, double* one);
uint16_t fpu_fpatan(const double* x, const double* y, double* result);

} // namespace i386
