#pragma once

// The memory forms of ADD and OR (alu_memory.h), a family of their own so
// that each block's memory forms build in several translation units.

#include "cpu/handlers/alu_memory.h"

namespace i386 {

template <class B>
void fill_alu_memory_add_or(token_map_t& map)
{
    alu::fill_memory_operation<B, alu::kind_t::add>(map);
    alu::fill_memory_operation<B, alu::kind_t::or_>(map);
}

} // namespace i386
