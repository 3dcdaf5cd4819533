#pragma once

// Flag operations: CMC (F5h), CLC and STC (F8h, F9h), CLD and STD (FCh,
// FDh), SAHF and LAHF (9Eh, 9Fh), and WAIT (9Bh).

#include "cpu/handlers/families.h"

namespace i386 {
namespace flag_ops {

// CMC, CLC, STC: CF is bit 0 of the flag byte.
template <class B, uint8_t clear, uint8_t flip>
run::result_t carry(VX_PARAMS)
{
    cpu->set_flag_byte(uint8_t((cpu->flag_byte() & ~clear) ^ flip));
    VX_NEXT_1BYTE(B);
}

template <class B, int8_t step>
run::result_t direction(VX_PARAMS)
{
    cpu->flags_dir = step;
    VX_NEXT_1BYTE(B);
}

template <class B>
run::result_t sahf(VX_PARAMS)
{
    cpu->set_sahf(uint8_t(cpu->regs[EAX] >> 8));
    VX_NEXT_1BYTE(B);
}

template <class B>
run::result_t lahf(VX_PARAMS)
{
    run::set_reg<8>(cpu, 4, cpu->get_lahf());
    VX_NEXT_1BYTE(B);
}

// An unmasked x87 exception waiting in the status word is raised here.
template <class B>
run::result_t wait(VX_PARAMS)
{
    if (cpu->fpu_sw & ~cpu->fpu_cw & 0x3F)
        VX_JUMP(run::raise_fpu_error<B::flat>);
    VX_NEXT_1BYTE(B);
}

} // namespace flag_ops

template <class B>
void fill_flag_ops(token_map_t& map)
{
    map.set_first_byte(0xF5, flag_ops::carry<B, 0, 1>);
    map.set_first_byte(0xF8, flag_ops::carry<B, 1, 0>);
    map.set_first_byte(0xF9, flag_ops::carry<B, 1, 1>);
    map.set_first_byte(0xFC, flag_ops::direction<B, 1>);
    map.set_first_byte(0xFD, flag_ops::direction<B, -1>);
    map.set_first_byte(0x9E, flag_ops::sahf<B>);
    map.set_first_byte(0x9F, flag_ops::lahf<B>);
    map.set_first_byte(0x9B, flag_ops::wait<B>);
}

} // namespace i386
