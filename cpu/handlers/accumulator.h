#pragma once

// Accumulator operations: the decimal and ASCII adjusts DAA, DAS, AAA, AAS
// (27h, 2Fh, 37h, 3Fh), AAM and AAD (D4h, D5h), CBW/CWDE and CWD/CDQ (98h,
// 99h) and XLAT (D7h).

#include "cpu/decimal_adjust.h"
#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/families.h"

namespace i386 {
namespace accumulator {

// DAA and DAS set SF, ZF and PF from AL besides CF and AF.
template <class B, bool subtract>
run::result_t decimal(VX_PARAMS)
{
    const decimal_adjust_t adjust = decimal_adjust(subtract, uint8_t(cpu->regs[EAX]), cpu->flag_byte());
    run::set_reg<8>(cpu, EAX, adjust.value);
    cpu->set_flag_byte(uint8_t((alu::result_flags<8>(adjust.value) & ~0x11u) | adjust.carries));
    VX_NEXT_1BYTE(B);
}

// AAA and AAS change CF and AF alone.
template <class B, bool subtract>
run::result_t ascii(VX_PARAMS)
{
    const decimal_adjust_t adjust = ascii_adjust(subtract, uint16_t(cpu->regs[EAX]), cpu->flag_byte());
    run::set_reg<16>(cpu, EAX, adjust.value);
    cpu->set_flag_byte(uint8_t((cpu->flag_byte() & ~0x11u) | adjust.carries));
    VX_NEXT_1BYTE(B);
}

// AAM and AAD take their base from the token's second byte and set SF,
// ZF and PF from AL; CF, AF and OF end clear.
template <class B>
run::result_t aam(VX_PARAMS)
{
    const uint32_t base = (token >> 8) & 0xFF;
    if (!base)
        VX_JUMP(run::raise_divide_error<B::flat>);
    const uint32_t al = cpu->regs[EAX] & 0xFF;
    run::set_reg<16>(cpu, EAX, (al / base) << 8 | al % base);
    cpu->set_flag_pair(uint32_t(alu::result_flags<8>(al % base)) << 8);
    VX_NEXT(B);
}

template <class B>
run::result_t aad(VX_PARAMS)
{
    const uint32_t ax = cpu->regs[EAX];
    const uint32_t al = ((ax & 0xFF) + ((ax >> 8) & 0xFF) * ((token >> 8) & 0xFF)) & 0xFF;
    run::set_reg<16>(cpu, EAX, al);
    cpu->set_flag_pair(uint32_t(alu::result_flags<8>(al)) << 8);
    VX_NEXT(B);
}

// CBW (o16) and CWDE (o32).
template <class B>
run::result_t widen(VX_PARAMS)
{
    if constexpr (B::op == 32)
        cpu->regs[EAX] = uint32_t(int32_t(int16_t(cpu->regs[EAX])));
    else
        run::set_reg<16>(cpu, EAX, uint32_t(int32_t(int8_t(cpu->regs[EAX]))));
    VX_NEXT_1BYTE(B);
}

// CWD (o16) and CDQ (o32): the sign of the accumulator fills DX or EDX.
template <class B>
run::result_t sign(VX_PARAMS)
{
    const uint32_t top = run::get_reg<B::op>(cpu, EAX) >> (B::op - 1);
    run::set_reg<B::op>(cpu, EDX, top ? 0xFFFFFFFF : 0);
    VX_NEXT_1BYTE(B);
}

// XLAT: AL from DS:[EBX + AL], the sum cut to the address size; an
// override replaces DS.
template <class B>
run::result_t xlat(VX_PARAMS)
{
    const uint32_t ea = (cpu->regs[EBX] + (cpu->regs[EAX] & 0xFF)) & B::addr_mask;
    uint32_t value;
    if (!run::data_read<B, 8>(cpu, run::operand_linear<B>(cpu, bw, {ea, DS * 32}), value))
        VX_FAULT(B);
    run::set_reg<8>(cpu, EAX, value);
    VX_NEXT_1BYTE(B);
}

} // namespace accumulator

template <class B>
void fill_accumulator(token_map_t& map)
{
    map.set_first_byte(0x27, accumulator::decimal<B, false>);
    map.set_first_byte(0x2F, accumulator::decimal<B, true>);
    map.set_first_byte(0x37, accumulator::ascii<B, false>);
    map.set_first_byte(0x3F, accumulator::ascii<B, true>);
    map.set_first_byte(0xD4, accumulator::aam<B>);
    map.set_first_byte(0xD5, accumulator::aad<B>);
    map.set_first_byte(0x98, accumulator::widen<B>);
    map.set_first_byte(0x99, accumulator::sign<B>);
    map.set_first_byte(0xD7, accumulator::xlat<B>);
}

} // namespace i386
