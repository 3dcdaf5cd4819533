#pragma once

// The memory forms of XOR and CMP (alu_memory.h), a family of their own so
// that each block's memory forms build in several translation units.

#include "cpu/handlers/alu_memory.h"

namespace i386 {

template <class B>
void fill_alu_memory_xor_cmp(token_map_t& map)
{
    alu::fill_memory_operation<B, alu::kind_t::xor_>(map);
    alu::fill_memory_operation<B, alu::kind_t::cmp>(map);
}

} // namespace i386
