#pragma once

// The x87 arithmetic template and the comparisons on D8, DA, DC and DE:
// the memory forms of all four (m32real, m32int, m64real, m16int), and the
// register forms of D8 (into ST(0)), DC (into ST(i)) and DE (into ST(i),
// then a pop). The register forms of DA are the conditional moves.

#include "cpu/handlers/x87.h"

namespace i386::x87 {

// The memory forms: ST(0) := ST(0) OP the operand; the commutative members
// and the reversed ones take the operand first. The valid bits stay.
template <class Format, unsigned field>
struct arithmetic_memory {
    static constexpr unsigned bytes = Format::bytes;
    static void apply(i386_t* cpu, raw_t raw)
    {
        using member = member_t<field>;
        const double operand = Format::load(raw);
        double& top = reg(cpu, 0);
        if constexpr (member::commutative || member::reversed)
            top = arithmetic<member::op>(cpu, operand, top);
        else
            top = arithmetic<member::op>(cpu, top, operand);
    }
};

// Reg 2 (FCOM) and 3 (FCOMP): no slot is marked.
template <class Format, bool popping>
struct compare_memory {
    static constexpr unsigned bytes = Format::bytes;
    static void apply(i386_t* cpu, raw_t raw)
    {
        set_condition(cpu, compare(reg(cpu, 0), Format::load(raw)));
        if constexpr (popping)
            pop(cpu);
    }
};

// D8 row (`into_top`): ST(0) := ST(0) OP ST(i), ST(i) first when reversed.
// DC row: ST(i) := ST(i) OP ST(0) for the commutative members, and with the
// x87's swapped reg fields ST(0) - ST(i) (reg 4), ST(i) - ST(0) (reg 5),
// ST(0) / ST(i) (reg 6), ST(i) / ST(0) (reg 7). The destination is marked
// valid; DE pops after that, so that with i = 0 the register ends empty.
template <class B, unsigned field, unsigned i, bool into_top, bool popping>
run::result_t arithmetic_register(VX_PARAMS)
{
    using member = member_t<field>;
    double& top = reg(cpu, 0);
    double& other = reg(cpu, i);
    const bool other_first = member::reversed || (member::commutative && !into_top);
    const double result = other_first ? arithmetic<member::op>(cpu, other, top) : arithmetic<member::op>(cpu, top, other);
    if constexpr (into_top) {
        top = result;
        mark(cpu, 0);
    } else {
        other = result;
        mark(cpu, i);
    }
    if constexpr (popping)
        pop(cpu);
    VX_NEXT(B);
}

template <class B, uint8_t opcode, class Format>
void fill_memory_row(token_map_t& map)
{
    bind_memory<B, opcode, 0, read_body<B, arithmetic_memory<Format, 0>>>(map);
    bind_memory<B, opcode, 1, read_body<B, arithmetic_memory<Format, 1>>>(map);
    bind_memory<B, opcode, 2, read_body<B, compare_memory<Format, false>>>(map);
    bind_memory<B, opcode, 3, read_body<B, compare_memory<Format, true>>>(map);
    bind_memory<B, opcode, 4, read_body<B, arithmetic_memory<Format, 4>>>(map);
    bind_memory<B, opcode, 5, read_body<B, arithmetic_memory<Format, 5>>>(map);
    bind_memory<B, opcode, 6, read_body<B, arithmetic_memory<Format, 6>>>(map);
    bind_memory<B, opcode, 7, read_body<B, arithmetic_memory<Format, 7>>>(map);
}

template <class B, uint8_t opcode, bool into_top, bool popping>
void fill_register_arithmetic(token_map_t& map)
{
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (bind_row<opcode, uint8_t(0xC0 + 8 * (r < 2 ? r : r + 2))>(
             map,
             []<unsigned i>(std::integral_constant<unsigned, i>) {
                 return &arithmetic_register<B, (r < 2 ? r : r + 2), i, into_top, popping>;
             }),
         ...);
    }(std::integer_sequence<unsigned, 0, 1, 2, 3, 4, 5>{});
}

} // namespace i386::x87

namespace i386 {

template <class B>
void fill_x87_arithmetic(token_map_t& map)
{
    using namespace x87;
    fill_memory_row<B, 0xD8, m32real>(map);
    fill_memory_row<B, 0xDA, m32int>(map);
    fill_memory_row<B, 0xDC, m64real>(map);
    fill_memory_row<B, 0xDE, m16int>(map);
    fill_register_arithmetic<B, 0xD8, true, false>(map);
    fill_register_arithmetic<B, 0xDC, false, false>(map);
    fill_register_arithmetic<B, 0xDE, false, true>(map);
    bind_row<0xD8, 0xD0>(map, []<unsigned i>(std::integral_constant<unsigned, i>) { return &compare_register<B, i, false>; });
    bind_row<0xD8, 0xD8>(map, []<unsigned i>(std::integral_constant<unsigned, i>) { return &compare_register<B, i, true>; });
    map.set(0xD9DE, compare_pop_twice<B>);
}

} // namespace i386
