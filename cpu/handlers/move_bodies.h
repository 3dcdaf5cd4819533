#pragma once

// The memory bodies the move families share: a register loaded from the
// operand, and the operand stored from a register, a segment selector or an
// immediate. Each is taken inline by `run::memory_operand` (cpu/modrm.h)
// and finds the access address in `token`; the slow twins take the record
// path.

#include "cpu/handlers/families.h"

namespace i386::moves {

// Register `reg` of `bits` := the operand. The twins with `in_span` set end
// without the dispatch's code page test (run::memory_operand).
template <class B, unsigned bits, unsigned reg, bool slow = false, bool in_span = false>
[[gnu::always_inline]] inline run::result_t load_register(VX_PARAMS)
{
    uint32_t value;
    if constexpr (slow) {
        if (!run::data_read<B, bits>(cpu, token, value))
            VX_FAULT(B);
    } else if (!run::try_data_read<B, bits>(cpu, token, value)) [[unlikely]] {
        if constexpr (!B::flat)
            VX_JUMP((run::slow_twin<load_register<B, bits, reg, true>>));
    }
    run::set_reg<bits>(cpu, reg, value);
    VX_NEXT_IN_SPAN(B, in_span);
}

// What a store writes, read when the store is made.
template <unsigned bits, unsigned reg>
struct register_source {
    static uint32_t get(const i386_t* cpu) { return run::get_reg<bits>(cpu, reg); }
};

template <unsigned segment>
struct selector_source {
    static uint32_t get(const i386_t* cpu) { return cpu->seg[segment].selector; }
};

template <class B, unsigned bits, class Source, bool slow = false, bool in_span = false>
[[gnu::always_inline]] inline run::result_t store(VX_PARAMS)
{
    if constexpr (slow) {
        if (!run::data_write<B, bits>(cpu, token, Source::get(cpu)))
            VX_FAULT(B);
    } else if (!run::try_data_write<B, bits>(cpu, token, Source::get(cpu))) [[unlikely]] {
        if constexpr (!B::flat)
            VX_JUMP((run::slow_twin<store<B, bits, Source, true>>));
    }
    VX_NEXT_IN_SPAN(B, in_span);
}

// The immediate follows the operand; it is fetched once the access path
// is known, so a fault of either leaves memory unchanged.
template <class B, unsigned bits, bool slow = false>
[[gnu::always_inline]] inline run::result_t store_immediate(VX_PARAMS)
{
    uint32_t value;
    if constexpr (slow) {
        if (!run::fetch<B, bits / 8>(cpu, code, start, value) || !run::data_write<B, bits>(cpu, token, value))
            VX_FAULT(B);
    } else {
        const uint8_t* at = code;
        if (!run::try_fetch<B, bits / 8>(at, value) || !run::try_data_write<B, bits>(cpu, token, value))
            [[unlikely]] {
            if constexpr (!B::flat)
                VX_JUMP((run::slow_twin<store_immediate<B, bits, true>>));
        }
        code = at;
    }
    VX_NEXT(B);
}

} // namespace i386::moves
