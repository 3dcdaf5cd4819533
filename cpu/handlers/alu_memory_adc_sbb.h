#pragma once

// The memory forms of ADC and SBB (alu_memory.h), a family of their own so
// that each block's memory forms build in several translation units.

#include "cpu/handlers/alu_memory.h"

namespace i386 {

template <class B>
void fill_alu_memory_adc_sbb(token_map_t& map)
{
    alu::fill_memory_operation<B, alu::kind_t::adc>(map);
    alu::fill_memory_operation<B, alu::kind_t::sbb>(map);
}

} // namespace i386
