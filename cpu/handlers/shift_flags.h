#pragma once

// The shift and rotate group's results with the flags they give, computed
// without host flags so that the flags the i386 leaves undefined keep
// their old values: OF after a count other than 1, AF after the shifts.
// A rotate changes only CF and OF; a shift sets SF, ZF, PF and CF as
// well. A masked count of 0 changes nothing.

#include <cstdint>

#include "cpu/handlers/alu_flags.h"

namespace i386::shift {

// In the order of the group's reg field; /6 encodes nothing.
enum class op_t : uint8_t { rol, ror, rcl, rcr, shl, shr, sar = 7 };

inline constexpr bool is_rotate(op_t op) { return op <= op_t::rcr; }

// `value` by `count` (masked to five bits, in every width) with the flag
// byte and OF byte it starts from.
template <op_t op, unsigned bits>
inline alu::arith_result_t image(uint32_t value, uint32_t count, uint8_t arith, uint8_t of)
{
    constexpr uint32_t mask = alu::width_mask<bits>;
    const uint32_t v = value & mask;
    const unsigned m = count & 0x1F;
    if (m == 0)
        return {v, arith, of};
    uint32_t r;
    unsigned cf;
    if constexpr (op == op_t::rol || op == op_t::ror) {
        // Whole turns leave the value but still set CF.
        const unsigned n = m % bits;
        if constexpr (op == op_t::rol) {
            r = n ? ((v << n) | (v >> (bits - n))) & mask : v;
            cf = r & 1;
            if (m == 1)
                of = uint8_t(cf ^ (r >> (bits - 1)));
        } else {
            r = n ? ((v >> n) | (v << (bits - n))) & mask : v;
            cf = r >> (bits - 1);
            if (m == 1)
                of = uint8_t(cf ^ ((r >> (bits - 2)) & 1));
        }
        return {r, uint8_t((arith & ~1u) | cf), of};
    } else if constexpr (op == op_t::rcl || op == op_t::rcr) {
        // The ring of the value and CF, of bits + 1 bits, in 64 bits so
        // that no shift reaches the width of its type.
        const unsigned n = m % (bits + 1);
        constexpr uint64_t ring_mask = (uint64_t(1) << (bits + 1)) - 1;
        const uint64_t ring = v | uint64_t(arith & 1) << bits;
        uint64_t turned = ring;
        if (n)
            turned = op == op_t::rcl ? ((ring << n) | (ring >> (bits + 1 - n))) & ring_mask
                                     : ((ring >> n) | (ring << (bits + 1 - n))) & ring_mask;
        r = uint32_t(turned) & mask;
        cf = unsigned(turned >> bits) & 1;
        if (m == 1)
            of = op == op_t::rcl ? uint8_t(cf ^ (r >> (bits - 1))) : uint8_t((r >> (bits - 1)) ^ ((r >> (bits - 2)) & 1));
        return {r, uint8_t((arith & ~1u) | cf), of};
    } else {
        // Byte and word counts reach 31: the value is shifted as it is held
        // in 32 bits, so a count at the width shifts out SHL's bit 0 or
        // SHR's top bit, and a larger one shifts out 0 (SAR: the sign).
        if constexpr (op == op_t::shl) {
            r = (v << m) & mask;
            cf = m <= bits ? (v >> (bits - m)) & 1 : 0;
            if (m == 1)
                of = uint8_t((r >> (bits - 1)) ^ cf);
        } else if constexpr (op == op_t::shr) {
            r = v >> m;
            cf = (v >> (m - 1)) & 1;
            if (m == 1)
                of = uint8_t(v >> (bits - 1));
        } else {
            const int32_t s = int32_t(v << (32 - bits)) >> (32 - bits);
            r = uint32_t(s >> m) & mask;
            cf = uint32_t(s >> (m - 1)) & 1;
            if (m == 1)
                of = 0;
        }
        return {r, uint8_t(alu::result_flags<bits>(r) | (arith & 0x10) | cf), of};
    }
}

} // namespace i386::shift
