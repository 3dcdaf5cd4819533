#pragma once

// INC and DEC of a register (40h-4Fh).

#include <utility>

#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/families.h"

namespace i386 {
namespace inc_dec {

template <class B, bool increment, unsigned r>
run::result_t step_register(VX_PARAMS)
{
    run::set_reg<B::op>(cpu, r, alu::step<increment, B::op>(cpu, run::get_reg<B::op>(cpu, r)));
    VX_NEXT_1BYTE(B);
}

} // namespace inc_dec

template <class B>
void fill_inc_dec(token_map_t& map)
{
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set_first_byte(uint8_t(0x40 + r), inc_dec::step_register<B, true, r>), ...);
        (map.set_first_byte(uint8_t(0x48 + r), inc_dec::step_register<B, false, r>), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
}

} // namespace i386
