#pragma once

// What the one-operand groups (F6h/F7h, the shift group) and TEST and IMUL
// share: the end of a body whose operand access missed, the immediate
// behind a memory operand, and the binding of one reg field's forms.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "cpu/handlers/families.h"

namespace i386::group {

// `f(std::integral_constant<unsigned, i>)` for i below n, so that each i
// can name a handler's template argument.
template <unsigned n, class F>
inline void for_each_index(F&& f)
{
    [&]<unsigned... i>(std::integer_sequence<unsigned, i...>) {
        (f(std::integral_constant<unsigned, i>{}), ...);
    }(std::make_integer_sequence<unsigned, n>{});
}

template <unsigned bits>
inline int64_t sign_extend(uint32_t value)
{
    return int32_t(value << (32 - bits)) >> (32 - bits);
}

// The end of a body whose access did not go through: after the fast path
// the slow twin (parenthesised) takes the record path; after the record
// path the fault is pending. The fast path of E and F always goes through.
#define VX_GROUP_ACCESS_MISSED(B, slow, twin) \
    do {                                      \
        if constexpr (slow)                   \
            VX_FAULT(B);                      \
        else if constexpr (!B::flat)          \
            VX_JUMP(twin);                    \
        else                                  \
            __builtin_unreachable();          \
    } while (0)

// The immediate of `bytes` at `at`, behind the operand: in place on the
// fast path (false: it reaches the next code page), across the page on
// the record path (false: the code page fault is pending).
template <class B, unsigned bytes, bool slow>
[[gnu::always_inline]] inline bool immediate(i386_t* cpu, const uint8_t*& at, const uint8_t*& start, uint32_t& value)
{
    if constexpr (slow)
        return run::fetch<B, bytes>(cpu, at, start, value);
    else
        return run::try_fetch<B, bytes>(at, value);
}

// The memory forms (mod 00-10) of reg field `reg` of `opcode`.
template <class B, unsigned reg, run::handler_t body>
void bind_memory_forms(token_map_t& map, uint8_t opcode)
{
    for_each_index<24>([&](auto i) {
        constexpr unsigned modrm = (i / 8) << 6 | reg << 3 | (i % 8);
        map.set(uint16_t(opcode | modrm << 8), run::memory_operand<B, modrm, body>);
    });
}

} // namespace i386::group
