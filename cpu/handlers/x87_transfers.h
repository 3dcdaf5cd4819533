#pragma once

// The x87 memory forms of D9, DB, DD and DF: loads, stores, the control and
// status words, and the environment and state images.

#include "cpu/handlers/x87.h"

namespace i386::x87 {

// The seven loads push the converted operand and clear C1.
template <class Format>
struct load_op {
    static constexpr unsigned bytes = Format::bytes;
    static void apply(i386_t* cpu, raw_t raw)
    {
        push(cpu, Format::load(raw));
        cpu->fpu_sw &= uint16_t(~st::c1);
    }
};

// A popping store pops once its last part is written.
template <class Format, bool popping>
struct store_op {
    static constexpr unsigned bytes = Format::bytes;
    static raw_t image(i386_t* cpu) { return Format::store(reg(cpu, 0)); }
    static void after(i386_t* cpu)
    {
        if constexpr (popping)
            pop(cpu);
    }
};

struct load_control_op {
    static constexpr unsigned bytes = 2;
    static void apply(i386_t* cpu, raw_t raw)
    {
        cpu->fpu_cw = uint16_t(raw.low);
        install_guest_rounding(cpu);
    }
};

template <bool status>
struct store_word_op {
    static constexpr unsigned bytes = 2;
    static raw_t image(i386_t* cpu) { return {status ? status_word(cpu) : cpu->fpu_cw}; }
    static void after(i386_t*) {}
};

// The environment routine of the block's layout (28 or 14 bytes).
template <class B, bool store>
constexpr uint32_t (i386_t::*environment_routine())(uint32_t, bool)
{
    if constexpr (B::flat)
        return store ? (B::op == 32 ? &i386_t::op_fnstenv_flat32 : &i386_t::op_fnstenv_flat16)
                     : (B::op == 32 ? &i386_t::op_fldenv_flat32 : &i386_t::op_fldenv_flat16);
    else if constexpr (B::addr == 32)
        return store ? (B::op == 32 ? &i386_t::op_fnstenv_o32a32 : &i386_t::op_fnstenv_o16a32)
                     : (B::op == 32 ? &i386_t::op_fldenv_o32a32 : &i386_t::op_fldenv_o16a32);
    else
        return store ? (B::op == 32 ? &i386_t::op_fnstenv_o32a16 : &i386_t::op_fnstenv_o16a16)
                     : (B::op == 32 ? &i386_t::op_fldenv_o32a16 : &i386_t::op_fldenv_o16a16);
}

// FLDENV, FRSTOR, FNSTENV and FNSAVE: the routine transfers the image piece
// by piece; the control word it leaves takes effect unless it faulted.
template <class B, bool store, bool with_registers>
run::result_t environment(VX_PARAMS)
{
    constexpr auto routine = environment_routine<B, store>();
    if ((cpu->*routine)(token, with_registers) != 0)
        VX_FAULT(B);
    install_guest_rounding(cpu);
    VX_NEXT(B);
}

template <class B, uint8_t opcode, unsigned field, class Format>
void bind_load(token_map_t& map)
{
    bind_memory<B, opcode, field, read_body<B, load_op<Format>>>(map);
}

template <class B, uint8_t opcode, unsigned field, class Format, bool popping>
void bind_store(token_map_t& map)
{
    bind_memory<B, opcode, field, write_body<B, store_op<Format, popping>>>(map);
}

} // namespace i386::x87

namespace i386 {

template <class B>
void fill_x87_transfers(token_map_t& map)
{
    using namespace x87;
    bind_load<B, 0xD9, 0, m32real>(map);
    bind_store<B, 0xD9, 2, m32real, false>(map);
    bind_store<B, 0xD9, 3, m32real, true>(map);
    bind_memory<B, 0xD9, 4, environment<B, false, false>>(map);
    bind_memory<B, 0xD9, 5, read_body<B, load_control_op>>(map);
    bind_memory<B, 0xD9, 6, environment<B, true, false>>(map);
    bind_memory<B, 0xD9, 7, write_body<B, store_word_op<false>>>(map);

    bind_load<B, 0xDB, 0, m32int>(map);
    bind_store<B, 0xDB, 2, m32int, false>(map);
    bind_store<B, 0xDB, 3, m32int, true>(map);
    bind_load<B, 0xDB, 5, m80real>(map);
    bind_store<B, 0xDB, 7, m80real, true>(map);

    bind_load<B, 0xDD, 0, m64real>(map);
    bind_store<B, 0xDD, 2, m64real, false>(map);
    bind_store<B, 0xDD, 3, m64real, true>(map);
    bind_memory<B, 0xDD, 4, environment<B, false, true>>(map);
    bind_memory<B, 0xDD, 6, environment<B, true, true>>(map);
    bind_memory<B, 0xDD, 7, write_body<B, store_word_op<true>>>(map);

    bind_load<B, 0xDF, 0, m16int>(map);
    bind_store<B, 0xDF, 2, m16int, false>(map);
    bind_store<B, 0xDF, 3, m16int, true>(map);
    bind_load<B, 0xDF, 4, m80bcd>(map);
    bind_load<B, 0xDF, 5, m64int>(map);
    bind_store<B, 0xDF, 6, m80bcd, true>(map);
    bind_store<B, 0xDF, 7, m64int, true>(map);
}

} // namespace i386
