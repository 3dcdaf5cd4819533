#pragma once

// MOV register, immediate (B0h-BFh) and NOP (90h).

#include <utility>

#include "cpu/handlers/families.h"

namespace i386 {
namespace moves {

// The immediate is the token's second byte.
template <class B, unsigned r>
run::result_t mov_r8_imm(VX_PARAMS)
{
    run::set_reg<8>(cpu, r, token >> 8);
    VX_NEXT(B);
}

// The twin with `slow` set fetches an immediate that reaches the next page.
template <class B, unsigned r, bool slow = false>
run::result_t mov_r_imm(VX_PARAMS)
{
    uint32_t value;
    if constexpr (!slow) {
        const uint8_t* at = code - 1;
        if (!run::try_fetch<B, B::op / 8>(at, value)) [[unlikely]]
            VX_JUMP((mov_r_imm<B, r, true>));
        code = at;
    } else {
        code -= 1;
        if (!run::fetch<B, B::op / 8>(cpu, code, start, value))
            VX_FAULT(B);
    }
    run::set_reg<B::op>(cpu, r, value);
    VX_NEXT(B);
}

template <class B>
run::result_t nop(VX_PARAMS)
{
    VX_NEXT_1BYTE(B);
}

} // namespace moves

template <class B>
void fill_moves(token_map_t& map)
{
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set_first_byte(uint8_t(0xB0 + r), moves::mov_r8_imm<B, r>), ...);
        (map.set_first_byte(uint8_t(0xB8 + r), moves::mov_r_imm<B, r>), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
    map.set_first_byte(0x90, moves::nop<B>);
}

} // namespace i386
