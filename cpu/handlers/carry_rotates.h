#pragma once

// RCL and RCR (/2, /3 of the shift group).

#include "cpu/handlers/shift_group.h"

namespace i386 {

template <class B>
void fill_carry_rotates(token_map_t& map)
{
    shift::fill_operation<B, shift::op_t::rcl>(map);
    shift::fill_operation<B, shift::op_t::rcr>(map);
}

} // namespace i386
