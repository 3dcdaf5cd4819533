#pragma once

// The x87 register forms of D9, DA, DB, DD and DF: stack moves, constants,
// one-operand operations and the entries of the core routines, conditional
// moves, the unordered and EFLAGS compares, and the control operations.

#include <cmath>

#include "cpu/handlers/x87.h"

namespace i386::x87 {

template <class B, unsigned i>
run::result_t load_register(VX_PARAMS)
{
    push(cpu, reg(cpu, i));
    VX_NEXT(B);
}

template <class B, uint64_t bits>
run::result_t load_constant(VX_PARAMS)
{
    push(cpu, std::bit_cast<double>(bits));
    VX_NEXT(B);
}

// The valid bits stay with the slots.
template <class B, unsigned i>
run::result_t exchange(VX_PARAMS)
{
    double& top = reg(cpu, 0);
    double& other = reg(cpu, i);
    const double old_top = top;
    top = other;
    other = old_top;
    VX_NEXT(B);
}

// FST ST(i) and FSTP ST(i): the destination is marked before the pop.
template <class B, unsigned i, bool popping>
run::result_t store_register(VX_PARAMS)
{
    reg(cpu, i) = reg(cpu, 0);
    mark(cpu, i);
    if constexpr (popping)
        pop(cpu);
    VX_NEXT(B);
}

template <class B, unsigned i>
run::result_t free_register(VX_PARAMS)
{
    cpu->fpu_valid &= uint8_t(~(1u << slot(cpu, i)));
    VX_NEXT(B);
}

// FCMOVcc: `mask` on the arithmetic-flags byte, `when_set` for DA (any
// masked bit set), clear for DB (all clear).
template <class B, unsigned i, uint8_t mask, bool when_set>
run::result_t conditional_move(VX_PARAMS)
{
    if (((cpu->flag_byte() & mask) != 0) == when_set) {
        reg(cpu, 0) = reg(cpu, i);
        mark(cpu, 0);
    }
    VX_NEXT(B);
}

// FCHS (`flip`) and FABS touch the sign bit alone, and clear C1.
template <class B, bool flip>
run::result_t sign_operation(VX_PARAMS)
{
    double& top = reg(cpu, 0);
    const uint64_t bits = bits_of(top);
    top = from_bits(flip ? bits ^ (uint64_t(1) << 63) : bits & ~(uint64_t(1) << 63));
    cpu->fpu_sw &= uint16_t(~st::c1);
    VX_NEXT(B);
}

template <class B>
run::result_t test_zero(VX_PARAMS)
{
    set_condition(cpu, compare(reg(cpu, 0), 0.0));
    VX_NEXT(B);
}

// FXAM: the class in C3 C2 C0 and the sign of the slot in C1, empty or not.
template <class B>
run::result_t examine(VX_PARAMS)
{
    const double value = reg(cpu, 0);
    uint16_t kind;
    if (!(cpu->fpu_valid & (1u << slot(cpu, 0))))
        kind = st::c3 | st::c0;
    else if (exponent_field(value) == 0)
        kind = is_zero(value) ? st::c3 : st::c3 | st::c2;
    else if (exponent_field(value) == 0x7FF)
        kind = is_nan(value) ? st::c0 : st::c2 | st::c0;
    else
        kind = st::c2;
    cpu->fpu_sw = uint16_t((cpu->fpu_sw & ~st::condition_codes) | kind | (sign_bit(value) ? st::c1 : 0));
    VX_NEXT(B);
}

template <class B, int step>
run::result_t move_top(VX_PARAMS)
{
    cpu->fpu_top = uint8_t((cpu->fpu_top + step) & 7);
    VX_NEXT(B);
}

template <class B>
run::result_t square_root(VX_PARAMS)
{
    double& top = reg(cpu, 0);
    if (single_precision(cpu)) [[unlikely]]
        top = double(std::sqrt(float(top)));
    else
        top = std::sqrt(top);
    VX_NEXT(B);
}

// The operations computed out of line by the CPU core.
template <class B, void (i386_t::*routine)()>
run::result_t core_routine(VX_PARAMS)
{
    (cpu->*routine)();
    VX_NEXT(B);
}

template <class B>
run::result_t no_operation(VX_PARAMS)
{
    VX_NEXT(B);
}

template <class B>
run::result_t clear_exceptions(VX_PARAMS)
{
    cpu->fpu_sw &= 0x7F00;
    VX_NEXT(B);
}

// The doubles stay in their slots, marked empty.
template <class B>
run::result_t initialise(VX_PARAMS)
{
    cpu->fpu_cw = 0x037F;
    cpu->fpu_sw = 0;
    cpu->fpu_top = 0;
    cpu->fpu_valid = 0;
    install_guest_rounding(cpu);
    VX_NEXT(B);
}

template <class B>
run::result_t store_status_ax(VX_PARAMS)
{
    run::set_reg<16>(cpu, EAX, status_word(cpu));
    VX_NEXT(B);
}

#define VX_X87_ROW(opcode, base, ...) \
    bind_row<opcode, base>(map, []<unsigned i>(std::integral_constant<unsigned, i>) { return &__VA_ARGS__; })

template <class B>
void fill_d9_registers(token_map_t& map)
{
    VX_X87_ROW(0xD9, 0xC0, load_register<B, i>);
    VX_X87_ROW(0xD9, 0xC8, exchange<B, i>);
    map.set(0xD0D9, no_operation<B>);
    map.set(0xE0D9, sign_operation<B, true>);
    map.set(0xE1D9, sign_operation<B, false>);
    map.set(0xE4D9, test_zero<B>);
    map.set(0xE5D9, examine<B>);
    map.set(0xE8D9, load_constant<B, 0x3FF0000000000000ull>);  // 1
    map.set(0xE9D9, load_constant<B, 0x400A934F0979A371ull>);  // log2(10)
    map.set(0xEAD9, load_constant<B, 0x3FF71547652B82FEull>);  // log2(e)
    map.set(0xEBD9, load_constant<B, 0x400921FB54442D18ull>);  // pi
    map.set(0xECD9, load_constant<B, 0x3FD34413509F79FFull>);  // log10(2)
    map.set(0xEDD9, load_constant<B, 0x3FE62E42FEFA39EFull>);  // ln(2)
    map.set(0xEED9, load_constant<B, 0>);
    map.set(0xF0D9, core_routine<B, &i386_t::op_f2xm1>);
    map.set(0xF1D9, core_routine<B, &i386_t::op_fyl2x>);
    map.set(0xF2D9, core_routine<B, &i386_t::op_fptan>);
    map.set(0xF3D9, core_routine<B, &i386_t::op_fpatan>);
    map.set(0xF4D9, core_routine<B, &i386_t::op_fxtract>);
    map.set(0xF5D9, core_routine<B, &i386_t::op_fprem1>);
    map.set(0xF6D9, move_top<B, -1>);
    map.set(0xF7D9, move_top<B, 1>);
    map.set(0xF8D9, core_routine<B, &i386_t::op_fprem>);
    map.set(0xF9D9, core_routine<B, &i386_t::op_fyl2xp1>);
    map.set(0xFAD9, square_root<B>);
    map.set(0xFBD9, core_routine<B, &i386_t::op_fsincos>);
    map.set(0xFCD9, core_routine<B, &i386_t::op_frndint>);
    map.set(0xFDD9, core_routine<B, &i386_t::op_fscale>);
    map.set(0xFED9, core_routine<B, &i386_t::op_fsin>);
    map.set(0xFFD9, core_routine<B, &i386_t::op_fcos>);
}

template <class B>
void fill_other_registers(token_map_t& map)
{
    VX_X87_ROW(0xDA, 0xC0, conditional_move<B, i, 0x01, true>);   // FCMOVB
    VX_X87_ROW(0xDA, 0xC8, conditional_move<B, i, 0x40, true>);   // FCMOVE
    VX_X87_ROW(0xDA, 0xD0, conditional_move<B, i, 0x41, true>);   // FCMOVBE
    VX_X87_ROW(0xDA, 0xD8, conditional_move<B, i, 0x04, true>);   // FCMOVU
    map.set(0xE9DA, compare_pop_twice<B>);                         // FUCOMPP
    VX_X87_ROW(0xDB, 0xC0, conditional_move<B, i, 0x01, false>);  // FCMOVNB
    VX_X87_ROW(0xDB, 0xC8, conditional_move<B, i, 0x40, false>);  // FCMOVNE
    VX_X87_ROW(0xDB, 0xD0, conditional_move<B, i, 0x41, false>);  // FCMOVNBE
    VX_X87_ROW(0xDB, 0xD8, conditional_move<B, i, 0x04, false>);  // FCMOVNU
    map.set(0xE2DB, clear_exceptions<B>);
    map.set(0xE3DB, initialise<B>);
    VX_X87_ROW(0xDB, 0xE8, compare_register<B, i, false, true>);  // FUCOMI
    VX_X87_ROW(0xDB, 0xF0, compare_register<B, i, false, true>);  // FCOMI
    VX_X87_ROW(0xDD, 0xC0, free_register<B, i>);
    VX_X87_ROW(0xDD, 0xD0, store_register<B, i, false>);
    VX_X87_ROW(0xDD, 0xD8, store_register<B, i, true>);
    VX_X87_ROW(0xDD, 0xE0, compare_register<B, i, false>);        // FUCOM
    VX_X87_ROW(0xDD, 0xE8, compare_register<B, i, true>);         // FUCOMP
    map.set(0xE0DF, store_status_ax<B>);
    VX_X87_ROW(0xDF, 0xE8, compare_register<B, i, true, true>);   // FUCOMIP
    VX_X87_ROW(0xDF, 0xF0, compare_register<B, i, true, true>);   // FCOMIP
}

#undef VX_X87_ROW

} // namespace i386::x87

namespace i386 {

template <class B>
void fill_x87_registers(token_map_t& map)
{
    x87::fill_d9_registers<B>(map);
    x87::fill_other_registers<B>(map);
}

} // namespace i386
