/*
 * Binds a handler to each INC and DEC token of a block, and runs them by adding or subtracting 1.
 * Register forms go straight to the shared ALU step, while memory forms run a read-modify-write
 * whose rule yields the new value and its flags together. A memory form whose fast access misses
 * starts over in its slow twin, which either completes or faults.
 */
#pragma once

// INC and DEC of a register (40h-4Fh) and of r/m (FE /0 /1, FF /0 /1).

#include <utility>

#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/families.h"
#include "cpu/handlers/modrm_forms.h"

namespace i386 {
namespace inc_dec {

template <class B, bool increment, unsigned r>
run::result_t step_register(VX_PARAMS)
{
    alu::step_on_register<increment, B::op>(cpu, r);
    // The token spans two bytes but this instruction is one, hence the one-byte ending; the ModRM
    // forms use both and end with VX_NEXT.
    VX_NEXT_1BYTE(B);
}

template <class B, bool increment, unsigned bits, unsigned r>
run::result_t step_rm_register(VX_PARAMS)
{
    alu::step_on_register<increment, bits>(cpu, r);
    VX_NEXT(B);
}

// ADD or SUB of 1 gives the flags of INC or DEC but for CF, which stays;
// they are stored once the write has gone through.
template <class B, bool increment, unsigned bits, bool slow = false>
run::result_t step_memory(VX_PARAMS)
{
    const uint32_t carry = cpu->flag_pair() & 0x100;
    auto rule = [carry](uint32_t old) {
        alu::arith_result_t result = alu::arith_image<increment ? alu::op_t::add : alu::op_t::sub, bits>(old, 1);
        // Bit 8 of the pair carries CF: INC of a byte FFh gives 00h with a carry out of the
        // addition, which is dropped here for the CF saved beforehand.
        result.pair = (result.pair & ~0x100u) | carry;
        return result;
    };
    uint32_t old;
    alu::arith_result_t result;
    if constexpr (!slow) {
        // Nothing has been stored in the flags yet, so the twin can repeat the whole step from the
        // same token.
        if (!run::try_data_modify<B, bits>(cpu, token, rule, old, result)) [[unlikely]]
            VX_JUMP((step_memory<B, increment, bits, true>));
    } else if (!run::data_modify<B, bits>(cpu, token, rule, old, result)) {
        VX_FAULT(B);
    }
    alu::store_flags(cpu, result);
    VX_NEXT(B);
}

template <class B, uint8_t opcode, unsigned bits>
void fill_group(token_map_t& map)
{
    // Only reg fields 0 and 1 are bound, since a token bound twice stops the table build.
    forms::bind_memory_forms<B, opcode, 0, step_memory<B, true, bits>>(map);
    forms::bind_memory_forms<B, opcode, 1, step_memory<B, false, bits>>(map);
    forms::bind_register_forms<opcode, 0>(map, [](auto r) { return step_rm_register<B, true, bits, r>; });
    forms::bind_register_forms<opcode, 1>(map, [](auto r) { return step_rm_register<B, false, bits, r>; });
}

} // namespace inc_dec

template <class B>
void fill_inc_dec(token_map_t& map)
{
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set_first_byte(uint8_t(0x40 + r), inc_dec::step_register<B, true, r>), ...);
        (map.set_first_byte(uint8_t(0x48 + r), inc_dec::step_register<B, false, r>), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
    inc_dec::fill_group<B, 0xFE, 8>(map);
    inc_dec::fill_group<B, 0xFF, B::op>(map);
}

} // namespace i386
