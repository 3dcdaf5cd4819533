#pragma once

// Binding the 32 tokens of one reg field of a ModRM opcode: 24 memory forms
// through the memory-operand entry stub, and 8 register forms.

#include <utility>

#include "cpu/handlers/families.h"

namespace i386::forms {

// The ModRM byte of memory form `i` (0-23: mod 00, 01, 10 by rm) of `reg`.
constexpr unsigned memory_modrm(unsigned reg, unsigned i) { return (i / 8) << 6 | reg << 3 | (i & 7); }

template <class B, uint8_t opcode, unsigned reg, run::handler_t body>
void bind_memory_forms(token_map_t& map)
{
    [&]<unsigned... i>(std::integer_sequence<unsigned, i...>) {
        (map.set(uint16_t(opcode | memory_modrm(reg, i) << 8), run::memory_operand<B, memory_modrm(reg, i), body>),
         ...);
    }(std::make_integer_sequence<unsigned, 24>{});
}

// `handler_for(std::integral_constant<unsigned, r>)` names the handler of
// register form r.
template <uint8_t opcode, unsigned reg, class F>
void bind_register_forms(token_map_t& map, F handler_for)
{
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set(uint16_t(opcode | (0xC0 | reg << 3 | r) << 8), handler_for(std::integral_constant<unsigned, r>{})),
         ...);
    }(std::make_integer_sequence<unsigned, 8>{});
}

} // namespace i386::forms
