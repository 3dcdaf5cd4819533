#pragma once

// SHL, SHR and SAR (/4, /5, /7 of the shift group; /6 encodes nothing).

#include "cpu/handlers/shift_group.h"

namespace i386 {

template <class B>
void fill_shifts(token_map_t& map)
{
    shift::fill_operation<B, shift::op_t::shl>(map);
    shift::fill_operation<B, shift::op_t::shr>(map);
    shift::fill_operation<B, shift::op_t::sar>(map);
}

} // namespace i386
