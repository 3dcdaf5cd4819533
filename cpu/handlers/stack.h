#pragma once

// PUSH and POP of a register (50h-5Fh).

#include <utility>

#include "cpu/handlers/families.h"

namespace i386 {
namespace stack {

// Each handler has a twin with the record path (`slow`) that its fast
// path tail-calls, so the fast path makes no call.

// PUSH ESP stores the value from before the push.
template <class B, unsigned r, bool slow = false>
run::result_t push_register(VX_PARAMS)
{
    if constexpr (!slow) {
        if (!run::try_push<B, B::op>(cpu, run::get_reg<B::op>(cpu, r))) [[unlikely]]
            VX_JUMP((push_register<B, r, true>));
    } else if (!run::push<B, B::op>(cpu, run::get_reg<B::op>(cpu, r))) {
        VX_FAULT(B);
    }
    VX_NEXT_1BYTE(B);
}

// POP ESP keeps the popped value, not the raised pointer.
template <class B, unsigned r, bool slow = false>
run::result_t pop_register(VX_PARAMS)
{
    uint32_t value;
    if constexpr (!slow) {
        if (!run::try_pop<B, B::op>(cpu, value)) [[unlikely]]
            VX_JUMP((pop_register<B, r, true>));
    } else if (!run::pop<B, B::op>(cpu, value)) {
        VX_FAULT(B);
    }
    run::set_reg<B::op>(cpu, r, value);
    VX_NEXT_1BYTE(B);
}

} // namespace stack

template <class B>
void fill_stack(token_map_t& map)
{
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set_first_byte(uint8_t(0x50 + r), stack::push_register<B, r>), ...);
        (map.set_first_byte(uint8_t(0x58 + r), stack::pop_register<B, r>), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
}

} // namespace i386
