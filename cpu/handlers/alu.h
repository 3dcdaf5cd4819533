#pragma once

// ADD, SUB and CMP: the register forms of the r/m opcodes (mod 11) and the
// accumulator forms with an immediate.

#include <utility>

#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/families.h"

namespace i386 {
namespace alu {

enum class kind_t : uint8_t { add, sub, cmp };

template <kind_t kind, unsigned bits>
inline uint32_t apply(i386_t* cpu, uint32_t a, uint32_t b)
{
    return arith<kind == kind_t::add ? op_t::add : op_t::sub, bits>(cpu, a, b);
}

// One entry stub per ModRM register form, with both registers baked in.
template <class B, kind_t kind, unsigned bits, unsigned destination, unsigned source>
run::result_t register_form(VX_PARAMS)
{
    const uint32_t result =
        apply<kind, bits>(cpu, run::get_reg<bits>(cpu, destination), run::get_reg<bits>(cpu, source));
    if constexpr (kind != kind_t::cmp)
        run::set_reg<bits>(cpu, destination, result);
    VX_NEXT(B);
}

template <class B, kind_t kind>
run::result_t accumulator_imm8(VX_PARAMS)
{
    const uint32_t result = apply<kind, 8>(cpu, run::get_reg<8>(cpu, EAX), token >> 8);
    if constexpr (kind != kind_t::cmp)
        run::set_reg<8>(cpu, EAX, result);
    VX_NEXT(B);
}

// The twin with `slow` set fetches an immediate that reaches the next page.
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
    const uint32_t result = apply<kind, B::op>(cpu, run::get_reg<B::op>(cpu, EAX), immediate);
    if constexpr (kind != kind_t::cmp)
        run::set_reg<B::op>(cpu, EAX, result);
    VX_NEXT(B);
}

// Opcodes base+0 (r/m8, r8), +1 (r/m, r), +2 (r8, r/m8), +3 (r, r/m), +4
// (AL, imm8) and +5 (eAX, imm).
template <class B, kind_t kind, uint8_t base>
void fill_operation(token_map_t& map)
{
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
    alu::fill_operation<B, alu::kind_t::add, 0x00>(map);
    alu::fill_operation<B, alu::kind_t::sub, 0x28>(map);
    alu::fill_operation<B, alu::kind_t::cmp, 0x38>(map);
}

} // namespace i386
