#pragma once

// The x87 80-bit register image as the environment save area holds it.
// The CPU keeps its registers as doubles, so storing is exact and loading
// truncates the eleven significand bits a double cannot hold.

#include <cstdint>

namespace i386 {

struct f80_t {
    uint64_t significand = 0;     // bit 63 the explicit integer bit
    uint16_t sign_exponent = 0;   // sign in bit 15, exponent (bias 16383) below

    static f80_t from_double(double value);
    // Truncates toward zero; the integer bit is not examined, so unnormals
    // read as normal numbers.
    static double to_double(const f80_t& value);

    friend bool operator==(const f80_t&, const f80_t&) = default;
};

} // namespace i386
