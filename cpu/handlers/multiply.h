/*
 * Multiplies a register by a register or memory operand and reports through CF and OF whether the
 * product outgrew the operand size. The fill functions bind tokens to handlers. A handler first
 * obtains its source, by a read that can miss or fault if it is in memory, then calls widening or
 * truncating, which compute the product and pass the overflow to store_flags. General registers
 * and flags are written after that read, so a failed one leaves the multiplication undone.
 */
#pragma once

// MUL and IMUL: the widening forms of F6h/F7h /4 and /5 into AX, DX:AX or
// EDX:EAX, and the truncating IMUL of two operands (0F AFh, through the
// block's ModRM decoder). The immediate forms: multiply_immediate.h.

#include "cpu/handlers/group_operand.h"

namespace i386 {
namespace multiply {

// CF and OF say the product does not fit; SF, ZF, AF and PF, undefined,
// keep their values.
inline void store_flags(i386_t* cpu, bool overflow)
{
    // 0xD4 keeps SF, ZF, AF and PF, and 0x02 is the bit that always reads as one. Flag byte 0x46
    // with overflow becomes 0x47, and the pair 0x4701.
    cpu->set_flag_pair(uint32_t((cpu->flag_byte() & 0xD4) | 0x02 | overflow) << 8 | overflow);
}

template <bool is_signed, unsigned bits>
inline void widening(i386_t* cpu, uint32_t source)
{
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    const uint32_t a = run::get_reg<bits>(cpu, EAX);
    uint64_t product;
    bool overflow;
    if constexpr (is_signed) {
        const int64_t p = group::sign_extend<bits>(a) * group::sign_extend<bits>(source);
        product = uint64_t(p);
        // The product fits if its low part sign-extends back to it: for bytes, 64 * 2 = 128 has
        // low byte 0x80, which extends to -128, so it overflows.
        overflow = p != group::sign_extend<bits>(uint32_t(p));
    } else {
        product = uint64_t(a) * (source & mask);
        overflow = (product >> bits) != 0;
    }
    // A byte product goes whole into AX and leaves EDX alone.
    if constexpr (bits == 8) {
        run::set_reg<16>(cpu, EAX, uint32_t(product));
    } else {
        run::set_reg<bits>(cpu, EAX, uint32_t(product));
        run::set_reg<bits>(cpu, EDX, uint32_t(product >> bits));
    }
    store_flags(cpu, overflow);
}

template <unsigned bits>
inline uint32_t truncating(i386_t* cpu, uint32_t a, uint32_t b)
{
    const int64_t p = group::sign_extend<bits>(a) * group::sign_extend<bits>(b);
    store_flags(cpu, p != group::sign_extend<bits>(uint32_t(p)));
    return uint32_t(p);
}

template <class B, bool is_signed, unsigned bits, unsigned rm>
run::result_t widening_register(VX_PARAMS)
{
    widening<is_signed, bits>(cpu, run::get_reg<bits>(cpu, rm));
    VX_NEXT(B);
}

template <class B, bool is_signed, unsigned bits, bool slow = false>
run::result_t widening_memory(VX_PARAMS)
{
    uint32_t value;
    if (!run::read_operand<B, bits, slow>(cpu, token, value)) [[unlikely]]
        VX_GROUP_ACCESS_MISSED(B, slow, (widening_memory<B, is_signed, bits, true>));
    widening<is_signed, bits>(cpu, value);
    VX_NEXT(B);
}

// 0F AFh: reg := reg * r/m.
template <class B>
run::result_t two_operand(VX_PARAMS)
{
    uint32_t modrm, source;
    run::modrm_operand_t operand;
    // The token 0xAF0F holds just the two opcode bytes, so the ModRM byte must be fetched before
    // it can index the decoder table.
    if (!run::fetch<B, 1>(cpu, code, start, modrm) ||
        !run::block_decoders<B>()[run::word_registers][modrm](cpu, code, start, operand))
        VX_FAULT(B);
    if (operand.rm)
        source = load_host<B::op>(operand.rm);
    else if (!run::data_read<B, B::op>(cpu, run::operand_linear<B>(cpu, bw, operand.address), source))
        VX_FAULT(B);
    store_host<B::op>(operand.reg, truncating<B::op>(cpu, load_host<B::op>(operand.reg), source));
    VX_NEXT(B);
}

template <class B, unsigned bits>
void fill_widening(token_map_t& map, uint8_t opcode)
{
    // E0h and E8h are mod 11 with reg 4 and 5. The opcode is the token's low byte: F7h with rm 3
    // gives 0xE3F7 for MUL.
    group::for_each_index<8>([&](auto rm) {
        map.set(uint16_t(opcode | (0xE0 | rm) << 8), widening_register<B, false, bits, rm>);
        map.set(uint16_t(opcode | (0xE8 | rm) << 8), widening_register<B, true, bits, rm>);
    });
    group::bind_memory_forms<B, 4, widening_memory<B, false, bits>>(map, opcode);
    group::bind_memory_forms<B, 5, widening_memory<B, true, bits>>(map, opcode);
}

} // namespace multiply

template <class B>
void fill_multiply(token_map_t& map)
{
    multiply::fill_widening<B, 8>(map, 0xF6);
    multiply::fill_widening<B, B::op>(map, 0xF7);
    map.set(0xAF0F, multiply::two_operand<B>);
}

} // namespace i386
