#pragma once

// ROL and ROR (/0, /1 of the shift group).

#include "cpu/handlers/shift_group.h"

namespace i386 {

template <class B>
void fill_rotates(token_map_t& map)
{
    shift::fill_operation<B, shift::op_t::rol>(map);
    shift::fill_operation<B, shift::op_t::ror>(map);
}

} // namespace i386
