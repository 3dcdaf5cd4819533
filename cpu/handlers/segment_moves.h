#pragma once

// MOV between r/m and a segment register (8Ch, 8Eh). The store writes the
// selector: two bytes to memory, and to a register zero-extended under a
// 32-bit operand size or into the low half under a 16-bit one. The load
// goes through the core's segment load; MOV SS holds interrupts off for
// the next instruction.

#include <utility>

#include "cpu/handlers/families.h"
#include "cpu/handlers/move_bodies.h"

namespace i386 {
namespace moves {

template <class B, unsigned segment, unsigned r>
run::result_t mov_from_segment(VX_PARAMS)
{
    run::set_reg<B::op>(cpu, r, cpu->seg[segment].selector);
    VX_NEXT(B);
}

// False with the fault pending when the load is refused.
template <class B>
inline bool load_segment(i386_t* cpu, unsigned segment, uint32_t selector)
{
    if constexpr (B::flat)
        return cpu->op_load_segment_flat(segment, selector) == 0;
    else
        return cpu->op_load_segment(segment, selector) == 0;
}

// The register form hands the whole register; the load takes its low word.
template <class B, unsigned segment, unsigned r>
run::result_t mov_to_segment(VX_PARAMS)
{
    if (!load_segment<B>(cpu, segment, cpu->regs[r]))
        VX_FAULT(B);
    if constexpr (segment == SS)
        VX_NEXT_SHADOWED(B);
    else
        VX_NEXT(B);
}

template <class B, unsigned segment, bool slow = false>
run::result_t mov_to_segment_memory(VX_PARAMS)
{
    uint32_t selector;
    if constexpr (slow) {
        if (!run::data_read<B, 16>(cpu, token, selector))
            VX_FAULT(B);
    } else if (!run::try_data_read<B, 16>(cpu, token, selector)) [[unlikely]] {
        if constexpr (!B::flat)
            VX_JUMP((mov_to_segment_memory<B, segment, true>));
    }
    if (!load_segment<B>(cpu, segment, selector))
        VX_FAULT(B);
    if constexpr (segment == SS)
        VX_NEXT_SHADOWED(B);
    else
        VX_NEXT(B);
}

template <class B, unsigned segment>
void fill_segment_move(token_map_t& map)
{
    constexpr auto modrm = [](unsigned mod, unsigned rm) { return mod << 6 | segment << 3 | rm; };
    [&]<unsigned... i>(std::integer_sequence<unsigned, i...>) {
        (map.set(uint16_t(0x8C | modrm(i / 8, i % 8) << 8),
                 run::memory_operand<B, modrm(i / 8, i % 8), store<B, 16, selector_source<segment>>>),
         ...);
        if constexpr (segment != CS)
            (map.set(uint16_t(0x8E | modrm(i / 8, i % 8) << 8),
                     run::memory_operand<B, modrm(i / 8, i % 8), mov_to_segment_memory<B, segment>>),
             ...);
    }(std::make_integer_sequence<unsigned, 24>{});
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set(uint16_t(0x8C | modrm(3, r) << 8), mov_from_segment<B, segment, r>), ...);
        if constexpr (segment != CS)
            (map.set(uint16_t(0x8E | modrm(3, r) << 8), mov_to_segment<B, segment, r>), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
}

} // namespace moves

template <class B>
void fill_segment_moves(token_map_t& map)
{
    [&]<unsigned... s>(std::integer_sequence<unsigned, s...>) {
        (moves::fill_segment_move<B, s>(map), ...);
    }(std::make_integer_sequence<unsigned, 6>{});
}

} // namespace i386
