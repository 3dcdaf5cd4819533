#pragma once

// Short relative branches: Jcc rel8 (70h-7Fh), JMP rel8 (EBh), LOOP (E2h).

#include <utility>

#include "cpu/handlers/families.h"

namespace i386 {
namespace branches {

// The target of a rel8 form, the displacement being the token's second
// byte, cut to the operand size and the code segment's width.
template <class B>
inline uint32_t short_target(i386_t* cpu, const uint8_t* code, const uint8_t* start, uint32_t token)
{
    const uint32_t target = run::next_eip<B>(cpu, code, start) + uint32_t(int32_t(int8_t(token >> 8)));
    if constexpr (B::flat)
        return target & B::op_mask;
    else
        return target & B::op_mask & cpu->eip_mask;
}

template <unsigned cc>
inline bool condition(const i386_t* cpu)
{
    const uint8_t f = cpu->flags_arith;
    const bool less = ((f >> 7) ^ cpu->flags_of) & 1;
    bool holds;
    switch (cc >> 1) {
    case 0: holds = cpu->flags_of & 1; break;
    case 1: holds = f & 0x01; break;
    case 2: holds = f & 0x40; break;
    case 3: holds = f & 0x41; break;
    case 4: holds = f & 0x80; break;
    case 5: holds = f & 0x04; break;
    case 6: holds = less; break;
    default: holds = (f & 0x40) || less; break;
    }
    return (cc & 1) ? !holds : holds;
}

template <class B, unsigned cc>
run::result_t jcc_short(VX_PARAMS)
{
    if (condition<cc>(cpu))
        VX_BRANCH(B, short_target<B>(cpu, code, start, token));
    VX_NEXT(B);
}

template <class B>
run::result_t jmp_short(VX_PARAMS)
{
    VX_BRANCH(B, short_target<B>(cpu, code, start, token));
}

// The counter is CX or ECX by address size; no flag changes.
template <class B>
run::result_t loop(VX_PARAMS)
{
    const uint32_t count = (run::get_reg<B::addr>(cpu, ECX) - 1) & B::addr_mask;
    run::set_reg<B::addr>(cpu, ECX, count);
    if (count)
        VX_BRANCH(B, short_target<B>(cpu, code, start, token));
    VX_NEXT(B);
}

} // namespace branches

template <class B>
void fill_branches(token_map_t& map)
{
    [&]<unsigned... cc>(std::integer_sequence<unsigned, cc...>) {
        (map.set_first_byte(uint8_t(0x70 + cc), branches::jcc_short<B, cc>), ...);
    }(std::make_integer_sequence<unsigned, 16>{});
    map.set_first_byte(0xEB, branches::jmp_short<B>);
    map.set_first_byte(0xE2, branches::loop<B>);
}

} // namespace i386
