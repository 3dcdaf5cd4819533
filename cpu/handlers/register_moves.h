/*
 * Copies a value between two general registers, or between one and memory, without touching the
 * flags. Each opcode's 256 tokens are split by ModRM byte: the upper 64 get mov_register, the
 * lower 192 an entry stub around the shared load or store body. The register numbers are template
 * arguments, so no handler decodes them at run time.
 */
#pragma once

// MOV between a general register and r/m (88h-8Bh): a complete handler per
// register form, an entry stub per memory form.

#include <utility>

#include "cpu/handlers/families.h"
#include "cpu/handlers/move_bodies.h"

namespace i386 {
namespace moves {

template <class B, unsigned bits, unsigned destination, unsigned source>
run::result_t mov_register(VX_PARAMS)
{
    run::set_reg<bits>(cpu, destination, run::get_reg<bits>(cpu, source));
    VX_NEXT(B);
}

// The 256 tokens of opcode `base + width` (88h/89h stores, 8Ah/8Bh loads).
template <class B, uint8_t opcode, unsigned bits>
void fill_register_move(token_map_t& map)
{
    constexpr bool to_memory = opcode < 0x8A;
    // The direction swaps the fields: with m = 0x0A, 89h copies register 1 to register 2, while
    // 8Bh copies register 2 to register 1.
    [&]<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        (map.set(uint16_t(opcode | (0xC0 + m) << 8),
                 to_memory ? mov_register<B, bits, (m & 7), (m >> 3)> : mov_register<B, bits, (m >> 3), (m & 7)>),
         ...);
    }(std::make_integer_sequence<unsigned, 64>{});
    // ModRM bytes below C0h are the memory forms, with the register in bits 3 to 5.
    [&]<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        // Each stub gets two bodies, the second with `in_span` set.
        if constexpr (to_memory)
            (map.set(uint16_t(opcode | m << 8),
                     run::memory_operand<B, m, store<B, bits, register_source<bits, ((m >> 3) & 7)>>, false,
                                         store<B, bits, register_source<bits, ((m >> 3) & 7)>, false, true>>),
             ...);
        else
            (map.set(uint16_t(opcode | m << 8),
                     run::memory_operand<B, m, load_register<B, bits, ((m >> 3) & 7)>, false,
                                         load_register<B, bits, ((m >> 3) & 7), false, true>>),
             ...);
    }(std::make_integer_sequence<unsigned, 0xC0>{});
}

} // namespace moves

template <class B>
void fill_register_moves(token_map_t& map)
{
    moves::fill_register_move<B, 0x88, 8>(map);
    moves::fill_register_move<B, 0x89, B::op>(map);
    moves::fill_register_move<B, 0x8A, 8>(map);
    moves::fill_register_move<B, 0x8B, B::op>(map);
}

} // namespace i386
