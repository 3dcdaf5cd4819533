#pragma once

// The memory forms of AND and SUB (alu_memory.h), a family of their own so
// that each block's memory forms build in several translation units.

#include "cpu/handlers/alu_memory.h"

namespace i386 {

template <class B>
void fill_alu_memory_and_sub(token_map_t& map)
{
    alu::fill_memory_operation<B, alu::kind_t::and_>(map);
    alu::fill_memory_operation<B, alu::kind_t::sub>(map);
}

} // namespace i386
