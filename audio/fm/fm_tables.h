#pragma once

// Constant tables shared by every FM engine: the log-sine and exponent
// tables that turn a phase and an attenuation into a linear value, the
// operator wiring of each algorithm and the envelope increment patterns.

#include <array>
#include <cstdint>
#include <optional>

namespace vorn {

using table256_t = std::array<uint16_t, 256>;

table256_t build_sine_table();
table256_t build_exponent_table();

// Quarter sine wave as attenuation in 4.8 fixed point (1/256 of a factor of
// two): entry i is -log2(sin((2i + 1) * pi / 1024)) * 256, rounded.
inline const table256_t sine_table = build_sine_table();

// 2^((255 - i) / 256) as an 11-bit mantissa with its implicit top bit,
// stored shifted left by two.
inline const table256_t exponent_table = build_exponent_table();

// Operator wiring by algorithm number. Bit 0: operator 2 hears operator 1.
// Bits 1-3 and 4-6: what operators 3 and 4 hear (0 nothing, 1-3 operator
// 1-3, 5 = 1+2, 6 = 1+3, 7 = 2+3). Bits 7-9: operators 1-3 reach the output
// (operator 4 always does). Entries 8-11 are the OPL four-operator modes.
inline constexpr uint16_t algorithm_table[12] = {
    0x035, 0x03A, 0x064, 0x071, 0x131, 0x313, 0x301, 0x380, // OPN 0-7
    0x035, 0x0B4, 0x131, 0x284,                             // OPL 4-op 8-11
};

// Envelope increments per rate: eight 4-bit steps, step 0 in the low bits.
inline constexpr uint32_t attenuation_increment_table[64] = {
    0x00000000, 0x00000000, 0x10101010, 0x10101010, // 0-3
    0x10101010, 0x10101010, 0x11101110, 0x11101110, // 4-7
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 8-11
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 12-15
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 16-19
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 20-23
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 24-27
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 28-31
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 32-35
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 36-39
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 40-43
    0x10101010, 0x10111010, 0x11101110, 0x11111110, // 44-47
    0x11111111, 0x21112111, 0x21212121, 0x22212221, // 48-51
    0x22222222, 0x42224222, 0x42424242, 0x44424442, // 52-55
    0x44444444, 0x84448444, 0x84848484, 0x88848884, // 56-59
    0x88888888, 0x88888888, 0x88888888, 0x88888888, // 60-63
};

// The attenuation step of an envelope at this rate on this envelope cycle,
// or nothing on the cycles where it does not move. The rate picks how often
// the envelope moves and an 8-step pattern of increments, indexed by the
// counter bits just above the moving point.
inline std::optional<uint32_t> envelope_increment(uint32_t rate, uint32_t counter) {
    uint32_t rate_shift = rate >> 2;
    counter <<= rate_shift;
    if ((counter & 0x7FF) != 0)
        return std::nullopt;
    uint32_t index = (counter >> (rate_shift <= 11 ? 11 : rate_shift)) & 7;
    return (attenuation_increment_table[rate] >> (4 * index)) & 0xF;
}

// Linear value of a 4.8 attenuation: halves every 256 and is 0 from 13 * 256.
inline int32_t attenuation_to_volume(uint32_t attenuation) {
    return exponent_table[attenuation & 0xFF] >> (attenuation >> 8);
}

} // namespace vorn
