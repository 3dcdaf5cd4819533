/*
 * Multiplies a register or memory operand by a constant from the instruction stream and writes the
 * truncated product to the register named by the ModRM reg field. The handlers fetch the
 * immediate, widen a byte one with immediate_factor, and leave product and flags to truncating. If
 * a fast attempt fails, the slow twin takes over before the destination or the flags have changed.
 */
#pragma once

// IMUL with an immediate: 69h (of the operand size) and 6Bh (a
// sign-extended byte), reg := r/m * imm, truncated.

#include "cpu/handlers/multiply.h"

namespace i386 {
namespace multiply {

template <unsigned bytes>
inline uint32_t immediate_factor(uint32_t value)
{
    // A byte FFh becomes 0xFFFFFFFF, that is -1. Wider immediates pass unchanged because
    // truncating sign-extends them itself.
    return bytes == 1 ? uint32_t(group::sign_extend<8>(value)) : value;
}

template <class B, unsigned bytes, unsigned reg, unsigned rm, bool slow = false>
run::result_t immediate_register(VX_PARAMS)
{
    uint32_t value;
    if (!group::immediate<B, bytes, slow>(cpu, code, start, value)) [[unlikely]] {
        if constexpr (slow)
            VX_FAULT(B);
        else
            VX_JUMP((immediate_register<B, bytes, reg, rm, true>));
    }
    run::set_reg<B::op>(cpu, reg,
                        truncating<B::op>(cpu, run::get_reg<B::op>(cpu, rm), immediate_factor<bytes>(value)));
    VX_NEXT(B);
}

template <class B, unsigned bytes, unsigned reg, bool slow = false>
run::result_t immediate_memory(VX_PARAMS)
{
    // The immediate is read through a copy of the code pointer, so a miss on the operand leaves
    // `code` in front of the immediate for the slow twin to fetch again.
    const uint8_t* at = code;
    uint32_t immediate, value;
    if (!group::immediate<B, bytes, slow>(cpu, at, start, immediate) ||
        !run::read_operand<B, B::op, slow>(cpu, token, value)) [[unlikely]]
        VX_GROUP_ACCESS_MISSED(B, slow, (immediate_memory<B, bytes, reg, true>));
    run::set_reg<B::op>(cpu, reg, truncating<B::op>(cpu, value, immediate_factor<bytes>(immediate)));
    code = at;
    VX_NEXT(B);
}

template <class B, unsigned bytes>
void fill_immediate_form(token_map_t& map, uint8_t opcode)
{
    // For m = 0x0A the ModRM byte is CAh: reg 1 receives the product of rm 2 and the immediate.
    group::for_each_index<64>([&](auto m) {
        map.set(uint16_t(opcode | (0xC0 + m) << 8), immediate_register<B, bytes, (m >> 3), (m & 7)>);
    });
    group::for_each_index<8>([&](auto reg) {
        group::bind_memory_forms<B, reg, immediate_memory<B, bytes, reg>>(map, opcode);
    });
}

} // namespace multiply

template <class B>
void fill_multiply_immediate(token_map_t& map)
{
    multiply::fill_immediate_form<B, B::op / 8>(map, 0x69);
    multiply::fill_immediate_form<B, 1>(map, 0x6B);
}

} // namespace i386
