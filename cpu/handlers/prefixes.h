#pragma once

// Prefixes: each records itself in the budget word's prefix state (or, for
// 66h and 67h, picks the sibling table) and dispatches the following token
// within the same instruction: no budget, EIP and instruction start kept.

#include "cpu/handlers/families.h"

namespace i386 {
namespace prefixes {

inline constexpr uint64_t override_bits = 0x1FFFFull << 32;

// The twin with `slow` set fetches a token that reaches the next page.
template <class B, unsigned slot, uint64_t set, uint64_t clear, bool slow = false>
run::result_t prefix(VX_PARAMS)
{
    uint32_t next;
    if constexpr (!slow) {
        const uint8_t* after = code - 1;
        if (!run::try_fetch<B, 2>(after, next)) [[unlikely]]
            VX_JUMP((prefix<B, slot, set, clear, true>));
        code = after;
    } else {
        code -= 1;
        if (!run::fetch<B, 2>(cpu, code, start, next))
            VX_FAULT(B);
    }
    bw = (bw & ~clear) | set;
    token = next;
    VX_JUMP(run::as_handler(cpu->tables[slot][token]));
}

template <class B, unsigned segment>
constexpr run::handler_t segment_override()
{
    // The flat blocks have no segment bases below FS.
    if constexpr (B::flat && segment < FS)
        return prefix<B, B::slot, 0, 0>;
    else
        return prefix<B, B::slot, prefix_override(segment), override_bits>;
}

// Flat accesses never look at an override, so the flat blocks give 64h and
// 65h no prefix handler: the FS forms that compilers emit (64h before 3Bh,
// 89h, 8Bh, 8Fh, FFh, A1h and A3h) have handlers of their own, which add
// the FS base themselves; every other FS or GS token is unsupported rather
// than silently skipping the segment base.
inline constexpr bool flat_fs_form(unsigned second)
{
    return second == 0x3B || second == 0x89 || second == 0x8B || second == 0x8F || second == 0xFF ||
           second == 0xA1 || second == 0xA3;
}

// The flat blocks know no 16-bit addresses.
inline run::result_t flat_address_size(VX_PARAMS)
{
    VX_JUMP(run::raise_invalid_opcode<true>);
}

} // namespace prefixes

template <class B>
void fill_prefixes(token_map_t& map)
{
    map.set_first_byte(0x26, prefixes::segment_override<B, ES>());
    map.set_first_byte(0x2E, prefixes::segment_override<B, CS>());
    map.set_first_byte(0x36, prefixes::segment_override<B, SS>());
    map.set_first_byte(0x3E, prefixes::segment_override<B, DS>());
    if constexpr (B::flat) {
        for (unsigned second = 0; second < 256; second++)
            if (!prefixes::flat_fs_form(second))
                map.set(uint16_t(0x64 | second << 8), unsupported_token<true>);
        map.set_first_byte(0x65, unsupported_token<true>);
    } else {
        map.set_first_byte(0x64, prefixes::segment_override<B, FS>());
        map.set_first_byte(0x65, prefixes::segment_override<B, GS>());
    }
    map.set_first_byte(0x66, prefixes::prefix<B, B::slot_after_66, 0, 0>);
    if constexpr (B::flat)
        map.set_first_byte(0x67, prefixes::flat_address_size);
    else
        map.set_first_byte(0x67, prefixes::prefix<B, B::slot_after_67, 0, 0>);
    map.set_first_byte(0xF0, prefixes::prefix<B, B::slot, prefix_lock, 0>);
    // F2h and F3h before a string opcode are that opcode's own tokens.
    for (unsigned second = 0; second < 256; second++) {
        const bool string_op = (second >= 0x6C && second <= 0x6F) || (second >= 0xA4 && second <= 0xA7) ||
                               (second >= 0xAA && second <= 0xAF);
        if (string_op)
            continue;
        map.set(uint16_t(0xF2 | second << 8), prefixes::prefix<B, B::slot, prefix_rep, 0>);
        map.set(uint16_t(0xF3 | second << 8), prefixes::prefix<B, B::slot, prefix_rep | prefix_repe, 0>);
    }
}

} // namespace i386
