#pragma once

// Edge cases of the eight binary operations, worked out from the i386's
// definitions, and the results by the definition for any operands: shared
// by the tests of the flag images and of the handler forms.

#include <cstdint>

#include "cpu/handlers/alu_flags.h"

namespace i386::testing {

using alu::op_t;

struct flag_case_t {
    op_t op;
    unsigned bits;
    uint32_t d, s;
    uint8_t flags_in;  // CF for ADC and SBB, AF kept by the logic operations
    uint32_t r;
    uint8_t arith, of;
};

template <op_t op>
alu::arith_result_t image_by_width(unsigned bits, uint32_t d, uint32_t s, uint8_t in, bool portable)
{
    if (portable)
        return bits == 8 ? alu::portable_image<op, 8>(d, s, in)
               : bits == 16 ? alu::portable_image<op, 16>(d, s, in)
                            : alu::portable_image<op, 32>(d, s, in);
    return bits == 8 ? alu::arith_image<op, 8>(d, s, in)
           : bits == 16 ? alu::arith_image<op, 16>(d, s, in)
                        : alu::arith_image<op, 32>(d, s, in);
}

inline alu::arith_result_t image_of(op_t op, unsigned bits, uint32_t d, uint32_t s, uint8_t in, bool portable = true)
{
    switch (op) {
    case op_t::add: return image_by_width<op_t::add>(bits, d, s, in, portable);
    case op_t::or_: return image_by_width<op_t::or_>(bits, d, s, in, portable);
    case op_t::adc: return image_by_width<op_t::adc>(bits, d, s, in, portable);
    case op_t::sbb: return image_by_width<op_t::sbb>(bits, d, s, in, portable);
    case op_t::and_: return image_by_width<op_t::and_>(bits, d, s, in, portable);
    case op_t::sub: return image_by_width<op_t::sub>(bits, d, s, in, portable);
    case op_t::xor_: return image_by_width<op_t::xor_>(bits, d, s, in, portable);
    }
    return {};
}

// Expected values worked out from the i386's definitions.
inline const flag_case_t flag_cases[] = {
    {op_t::add, 8, 0xFF, 0x01, 0x00, 0x00, 0x57, 0},  // carry out of bit 7, AF, ZF, PF
    {op_t::add, 8, 0x7F, 0x01, 0x00, 0x80, 0x92, 1},  // overflow, odd parity
    {op_t::add, 8, 0x80, 0x80, 0x00, 0x00, 0x47, 1},  // carry and overflow, AF clear
    {op_t::add, 8, 0x08, 0x08, 0x00, 0x10, 0x12, 0},  // AF alone
    {op_t::add, 8, 0x01, 0x01, 0x01, 0x02, 0x02, 0},  // ADD ignores the carry
    {op_t::add, 16, 0xFFFF, 0x0001, 0x00, 0x0000, 0x57, 0},
    {op_t::add, 16, 0x7FFF, 0x0001, 0x00, 0x8000, 0x96, 1},  // SF from bit 15
    {op_t::add, 32, 0xFFFFFFFF, 0x00000001, 0x00, 0x00000000, 0x57, 0},
    {op_t::add, 32, 0x7FFFFFFF, 0x00000001, 0x00, 0x80000000, 0x96, 1},
    {op_t::add, 32, 0x80000000, 0x80000000, 0x00, 0x00000000, 0x47, 1},
    {op_t::add, 32, 0x000000FF, 0x00000001, 0x00, 0x00000100, 0x16, 0},  // PF of the low byte
    {op_t::adc, 8, 0xFF, 0x00, 0x01, 0x00, 0x57, 0},  // the carry alone carries out
    {op_t::adc, 8, 0xFF, 0xFF, 0x01, 0xFF, 0x97, 0},  // largest sum
    {op_t::adc, 8, 0x7F, 0x00, 0x01, 0x80, 0x92, 1},  // the carry alone overflows
    {op_t::adc, 8, 0x00, 0x00, 0x01, 0x01, 0x02, 0},
    {op_t::adc, 8, 0x00, 0xFF, 0x01, 0x00, 0x57, 0},  // all-ones source: the carry is not lost
    {op_t::adc, 8, 0x10, 0x20, 0x00, 0x30, 0x06, 0},  // clear CF: ADD
    {op_t::adc, 16, 0xFFFF, 0xFFFF, 0x01, 0xFFFF, 0x97, 0},
    {op_t::adc, 32, 0xFFFFFFFF, 0x00000000, 0x01, 0x00000000, 0x57, 0},
    {op_t::adc, 32, 0xFFFFFFFF, 0xFFFFFFFF, 0x01, 0xFFFFFFFF, 0x97, 0},
    {op_t::adc, 32, 0x7FFFFFFF, 0x00000000, 0x01, 0x80000000, 0x96, 1},
    {op_t::adc, 32, 0x80000000, 0xFFFFFFFF, 0x01, 0x80000000, 0x97, 0},  // both negative, no overflow
    {op_t::sub, 8, 0x00, 0x01, 0x00, 0xFF, 0x97, 0},  // borrow
    {op_t::sub, 8, 0x80, 0x01, 0x00, 0x7F, 0x12, 1},  // overflow
    {op_t::sub, 8, 0x05, 0x05, 0x01, 0x00, 0x46, 0},  // equal: ZF, the carry ignored
    {op_t::sub, 16, 0x8000, 0x0001, 0x00, 0x7FFF, 0x16, 1},
    {op_t::sub, 32, 0x00000000, 0x00000001, 0x00, 0xFFFFFFFF, 0x97, 0},
    {op_t::sub, 32, 0x80000000, 0x00000001, 0x00, 0x7FFFFFFF, 0x16, 1},
    {op_t::sbb, 8, 0x00, 0x00, 0x01, 0xFF, 0x97, 0},  // the borrow alone
    {op_t::sbb, 8, 0x00, 0xFF, 0x01, 0x00, 0x57, 0},  // all-ones source: the borrow is not lost
    {op_t::sbb, 8, 0x80, 0x00, 0x01, 0x7F, 0x12, 1},  // the borrow alone overflows
    {op_t::sbb, 8, 0x12, 0x02, 0x00, 0x10, 0x02, 0},  // clear CF: SUB
    {op_t::sbb, 16, 0x0000, 0xFFFF, 0x01, 0x0000, 0x57, 0},
    {op_t::sbb, 32, 0x00000000, 0xFFFFFFFF, 0x01, 0x00000000, 0x57, 0},
    {op_t::sbb, 32, 0x80000000, 0x7FFFFFFF, 0x01, 0x00000000, 0x56, 1},
    {op_t::or_, 8, 0x00, 0x00, 0x01, 0x00, 0x46, 0},  // CF cleared
    {op_t::or_, 8, 0x80, 0x01, 0x00, 0x81, 0x86, 0},
    {op_t::or_, 8, 0x80, 0x01, 0x10, 0x81, 0x96, 0},  // AF kept
    {op_t::or_, 16, 0x8000, 0x0000, 0x00, 0x8000, 0x86, 0},
    {op_t::or_, 32, 0x00000100, 0x00000000, 0x00, 0x00000100, 0x06, 0},
    {op_t::or_, 32, 0x80000000, 0x00000000, 0x11, 0x80000000, 0x96, 0},
    {op_t::and_, 8, 0xF0, 0x0F, 0x00, 0x00, 0x46, 0},
    {op_t::and_, 8, 0xF0, 0x0F, 0x10, 0x00, 0x56, 0},  // AF kept
    {op_t::and_, 16, 0xFFFF, 0x8001, 0x01, 0x8001, 0x82, 0},
    {op_t::and_, 32, 0x80000000, 0xFFFFFFFF, 0x01, 0x80000000, 0x86, 0},
    {op_t::xor_, 8, 0xFF, 0xFF, 0x00, 0x00, 0x46, 0},
    {op_t::xor_, 8, 0xAA, 0x55, 0x10, 0xFF, 0x96, 0},  // AF kept
    {op_t::xor_, 16, 0x8000, 0x0001, 0x00, 0x8001, 0x82, 0},
    {op_t::xor_, 32, 0x12345678, 0x12345678, 0x01, 0x00000000, 0x46, 0},
};

} // namespace i386::testing
