/*
 * Runs TEST as an AND whose result goes only into the flags. The fill function binds a handler to
 * each opcode and ModRM token; a handler gathers both operands, passes their AND to the shared
 * flag store and dispatches the next instruction.
 */
#pragma once

// TEST of two operands (84h, 85h) and of the accumulator with an immediate
// (A8h, A9h).

#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/group_operand.h"

namespace i386 {
namespace test {

// SF, ZF and PF of the AND; CF and OF clear; AF, undefined, kept.
template <unsigned bits>
inline void store_test_flags(i386_t* cpu, uint32_t result)
{
    // The flags sit in bits 8-15; the zero low byte leaves OF clear.
    alu::store_flag_pair(cpu, uint32_t(alu::result_flags<bits>(result) | (cpu->flag_byte() & 0x10)) << 8);
}

template <class B, unsigned bits, unsigned rm, unsigned reg>
run::result_t test_registers(VX_PARAMS)
{
    store_test_flags<bits>(cpu, run::get_reg<bits>(cpu, rm) & run::get_reg<bits>(cpu, reg));
    VX_NEXT(B);
}

template <class B, unsigned bits, unsigned reg, bool slow = false>
run::result_t test_memory(VX_PARAMS)
{
    uint32_t value;
    // The flags are stored only after the read succeeds, so a fault leaves them intact.
    if (!run::read_operand<B, bits, slow>(cpu, token, value)) [[unlikely]]
        VX_GROUP_ACCESS_MISSED(B, slow, (test_memory<B, bits, reg, true>));
    store_test_flags<bits>(cpu, value & run::get_reg<bits>(cpu, reg));
    VX_NEXT(B);
}

template <class B>
run::result_t test_al_imm8(VX_PARAMS)
{
    // Token 80A8h tests AL with 80h.
    store_test_flags<8>(cpu, run::get_reg<8>(cpu, EAX) & (token >> 8));
    VX_NEXT(B);
}

// A9h: the immediate starts in the token's second byte.
template <class B, bool slow = false>
run::result_t test_accumulator_imm(VX_PARAMS)
{
    // Advancing a copy lets the slow form restart from an unmoved `code`; under o32 `at` ends at
    // `code + 3`.
    const uint8_t* at = code - 1;
    uint32_t value;
    if (!group::immediate<B, B::op / 8, slow>(cpu, at, start, value)) [[unlikely]] {
        if constexpr (slow)
            VX_FAULT(B);
        else
            VX_JUMP((test_accumulator_imm<B, true>));
    }
    store_test_flags<B::op>(cpu, run::get_reg<B::op>(cpu, EAX) & value);
    code = at;
    VX_NEXT(B);
}

} // namespace test

template <class B>
void fill_test(token_map_t& map)
{
    group::for_each_index<64>([&](auto m) {
        // For m = 0Ah the token is CA84h: rm 2 (DL), reg 1 (CL).
        map.set(uint16_t(0x84 | (0xC0 + m) << 8), test::test_registers<B, 8, (m & 7), (m >> 3)>);
        map.set(uint16_t(0x85 | (0xC0 + m) << 8), test::test_registers<B, B::op, (m & 7), (m >> 3)>);
    });
    group::for_each_index<8>([&](auto reg) {
        group::bind_memory_forms<B, reg, test::test_memory<B, 8, reg>>(map, 0x84);
        group::bind_memory_forms<B, reg, test::test_memory<B, B::op, reg>>(map, 0x85);
    });
    // The second byte is immediate data, so it cannot select the handler.
    map.set_first_byte(0xA8, test::test_al_imm8<B>);
    map.set_first_byte(0xA9, test::test_accumulator_imm<B>);
}

} // namespace i386
