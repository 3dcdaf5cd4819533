#pragma once

// MOV with immediates and direct offsets: register, immediate (B0h-BFh),
// r/m, immediate (C6h /0, C7h /0), the accumulator and a direct offset
// (A0h-A3h); and NOP (90h).

#include <utility>

#include "cpu/handlers/families.h"
#include "cpu/handlers/move_bodies.h"

namespace i386 {
namespace moves {

// The immediate is the token's second byte.
template <class B, unsigned r>
run::result_t mov_r8_imm(VX_PARAMS)
{
    run::set_reg<8>(cpu, r, token >> 8);
    VX_NEXT(B);
}

// The twin with `slow` set fetches an immediate that reaches the next page.
template <class B, unsigned r, bool slow = false>
run::result_t mov_r_imm(VX_PARAMS)
{
    uint32_t value;
    if constexpr (!slow) {
        const uint8_t* at = code - 1;
        if (!run::try_fetch<B, B::op / 8>(at, value)) [[unlikely]]
            VX_JUMP((mov_r_imm<B, r, true>));
        code = at;
    } else {
        code -= 1;
        if (!run::fetch<B, B::op / 8>(cpu, code, start, value))
            VX_FAULT(B);
    }
    run::set_reg<B::op>(cpu, r, value);
    VX_NEXT(B);
}

// C6h C0h-C7h and C7h C0h-C7h: the immediate follows the ModRM byte.
template <class B, unsigned bits, unsigned r, bool slow = false>
run::result_t mov_rm_imm(VX_PARAMS)
{
    uint32_t value;
    if constexpr (!slow) {
        const uint8_t* at = code;
        if (!run::try_fetch<B, bits / 8>(at, value)) [[unlikely]] {
            if constexpr (!B::flat)
                VX_JUMP((mov_rm_imm<B, bits, r, true>));
        }
        code = at;
    } else if (!run::fetch<B, bits / 8>(cpu, code, start, value)) {
        VX_FAULT(B);
    }
    run::set_reg<bits>(cpu, r, value);
    VX_NEXT(B);
}

// A0h-A3h: the offset, of the address size, starts in the token's second
// byte; DS unless overridden.
template <class B, unsigned bits, bool to_memory, bool slow = false>
run::result_t mov_offset(VX_PARAMS)
{
    uint32_t offset;
    const uint8_t* at = code - 1;
    if constexpr (slow) {
        if (!run::fetch<B, B::addr / 8>(cpu, at, start, offset))
            VX_FAULT(B);
    } else if (!run::try_fetch<B, B::addr / 8>(at, offset)) [[unlikely]] {
        if constexpr (!B::flat)
            VX_JUMP((mov_offset<B, bits, to_memory, true>));
    }
    const uint32_t linear = run::operand_linear<B>(cpu, bw, {offset, DS * 32});
    uint32_t value = run::get_reg<bits>(cpu, EAX);
    if constexpr (slow) {
        if (!(to_memory ? run::data_write<B, bits>(cpu, linear, value) : run::data_read<B, bits>(cpu, linear, value)))
            VX_FAULT(B);
    } else if (!(to_memory ? run::try_data_write<B, bits>(cpu, linear, value)
                           : run::try_data_read<B, bits>(cpu, linear, value))) [[unlikely]] {
        if constexpr (!B::flat)
            VX_JUMP((mov_offset<B, bits, to_memory, true>));
    }
    if constexpr (!to_memory)
        run::set_reg<bits>(cpu, EAX, value);
    code = at;
    VX_NEXT(B);
}

template <class B>
run::result_t nop(VX_PARAMS)
{
    VX_NEXT_1BYTE(B);
}

} // namespace moves

template <class B>
void fill_moves(token_map_t& map)
{
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set_first_byte(uint8_t(0xB0 + r), moves::mov_r8_imm<B, r>), ...);
        (map.set_first_byte(uint8_t(0xB8 + r), moves::mov_r_imm<B, r>), ...);
        (map.set(uint16_t(0xC6 | (0xC0 + r) << 8), moves::mov_rm_imm<B, 8, r>), ...);
        (map.set(uint16_t(0xC7 | (0xC0 + r) << 8), moves::mov_rm_imm<B, B::op, r>), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
    // The memory forms of C6h /0 and C7h /0.
    [&]<unsigned... i>(std::integer_sequence<unsigned, i...>) {
        constexpr auto modrm = [](unsigned n) { return (n / 8) << 6 | (n % 8); };
        (map.set(uint16_t(0xC6 | modrm(i) << 8), run::memory_operand<B, modrm(i), moves::store_immediate<B, 8>>), ...);
        (map.set(uint16_t(0xC7 | modrm(i) << 8), run::memory_operand<B, modrm(i), moves::store_immediate<B, B::op>>),
         ...);
    }(std::make_integer_sequence<unsigned, 24>{});
    map.set_first_byte(0xA0, moves::mov_offset<B, 8, false>);
    map.set_first_byte(0xA1, moves::mov_offset<B, B::op, false>);
    map.set_first_byte(0xA2, moves::mov_offset<B, 8, true>);
    map.set_first_byte(0xA3, moves::mov_offset<B, B::op, true>);
    map.set_first_byte(0x90, moves::nop<B>);
}

} // namespace i386
