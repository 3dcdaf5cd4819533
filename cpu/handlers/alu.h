#pragma once

// ADD, OR, ADC, SBB, AND, SUB, XOR and CMP: the register forms of the r/m
// opcodes (mod 11) and the accumulator forms with an immediate. The memory
// forms are in alu_memory.h, the immediate groups 80h-83h in alu_group.h.

#include <utility>

#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/families.h"

namespace i386 {
namespace alu {

// The eight operations in opcode order: operation n has the opcodes
// n x 8 + 0 ... + 5 and is reg field n of the groups 80h-83h.
enum class kind_t : uint8_t { add, or_, adc, sbb, and_, sub, xor_, cmp };

template <kind_t kind>
inline constexpr op_t operation = kind == kind_t::cmp ? op_t::sub : op_t(kind);

// The result goes to the destination: all but CMP.
template <kind_t kind>
inline constexpr bool writes = kind != kind_t::cmp;

template <kind_t kind, unsigned bits>
[[gnu::always_inline]] inline arith_result_t image(const i386_t* cpu, uint32_t a, uint32_t b)
{
    return pair_image<operation<kind>, bits>(a, b, cpu->flag_pair());
}

// One entry stub per ModRM register form, with both registers baked in.
template <class B, kind_t kind, unsigned bits, unsigned destination, unsigned source>
run::result_t register_form(VX_PARAMS)
{
    arith_on_register<operation<kind>, bits, writes<kind>>(cpu, destination, run::get_reg<bits>(cpu, source));
    VX_NEXT(B);
}

template <class B, kind_t kind>
run::result_t accumulator_imm8(VX_PARAMS)
{
    arith_in_place<operation<kind>, 8, writes<kind>>(cpu, run::register_bytes<8>(cpu, EAX), uint8_t(token >> 8));
    VX_NEXT(B);
}

// The immediate starts at the token's second byte. The twin with `slow`
// set fetches one that reaches the next page.
template <class B, kind_t kind, bool slow = false>
run::result_t accumulator_imm(VX_PARAMS)
{
    uint32_t immediate;
    if constexpr (!slow) {
        const uint8_t* at = code - 1;
        if (!run::try_fetch<B, B::op / 8>(at, immediate)) [[unlikely]]
            VX_JUMP((accumulator_imm<B, kind, true>));
        code = at;
    } else {
        code -= 1;
        if (!run::fetch<B, B::op / 8>(cpu, code, start, immediate))
            VX_FAULT(B);
    }
    arith_on_register<operation<kind>, B::op, writes<kind>>(cpu, EAX, immediate);
    VX_NEXT(B);
}

// The register forms of opcodes base+0 (r/m8, r8), +1 (r/m, r), +2 (r8,
// r/m8) and +3 (r, r/m), and +4 (AL, imm8) and +5 (eAX, imm).
template <class B, kind_t kind>
void fill_operation(token_map_t& map)
{
    constexpr uint8_t base = uint8_t(unsigned(kind) * 8);
    [&]<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        (map.set(uint16_t(base | (0xC0 + m) << 8), register_form<B, kind, 8, (m & 7), (m >> 3)>), ...);
        (map.set(uint16_t((base + 1) | (0xC0 + m) << 8), register_form<B, kind, B::op, (m & 7), (m >> 3)>), ...);
        (map.set(uint16_t((base + 2) | (0xC0 + m) << 8), register_form<B, kind, 8, (m >> 3), (m & 7)>), ...);
        (map.set(uint16_t((base + 3) | (0xC0 + m) << 8), register_form<B, kind, B::op, (m >> 3), (m & 7)>), ...);
    }(std::make_integer_sequence<unsigned, 64>{});
    map.set_first_byte(uint8_t(base + 4), accumulator_imm8<B, kind>);
    map.set_first_byte(uint8_t(base + 5), accumulator_imm<B, kind>);
}

} // namespace alu

template <class B>
void fill_alu(token_map_t& map)
{
    [&]<unsigned... k>(std::integer_sequence<unsigned, k...>) {
        (alu::fill_operation<B, alu::kind_t(k)>(map), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
}

} // namespace i386
