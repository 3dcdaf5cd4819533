#pragma once

// LEA (8Dh): the effective address itself, cut to the operand size (the
// low word under o16, a 16-bit address zero-extended under o32); no
// segment, no memory access.

#include <utility>

#include "cpu/handlers/families.h"

namespace i386 {
namespace lea {

template <class B, unsigned modrm, bool slow = false>
run::result_t load_address(VX_PARAMS)
{
    run::operand_address_t address;
    if (!run::effective_address<B, modrm, slow>(cpu, code, start, address)) [[unlikely]] {
        if constexpr (slow || B::flat)
            VX_FAULT(B);
        else
            VX_JUMP((load_address<B, modrm, true>));
    }
    run::set_reg<B::op>(cpu, (modrm >> 3) & 7, address.ea);
    VX_NEXT(B);
}

} // namespace lea

template <class B>
void fill_lea(token_map_t& map)
{
    [&]<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        (map.set(uint16_t(0x8D | m << 8), lea::load_address<B, m>), ...);
    }(std::make_integer_sequence<unsigned, 0xC0>{});
}

} // namespace i386
