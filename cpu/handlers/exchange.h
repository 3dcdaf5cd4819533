#pragma once

// XCHG: r/m with a register (86h, 87h) and eAX with a register (91h-97h).
// With memory the exchange is one indivisible access (cpu/data_access.h)
// and the register is written only once it has gone through, so a fault
// leaves both as they were.

#include <utility>

#include "cpu/handlers/families.h"

namespace i386 {
namespace exchange {

template <class B, unsigned bits, unsigned a, unsigned b>
run::result_t registers(VX_PARAMS)
{
    const uint32_t first = run::get_reg<bits>(cpu, a);
    run::set_reg<bits>(cpu, a, run::get_reg<bits>(cpu, b));
    run::set_reg<bits>(cpu, b, first);
    VX_NEXT(B);
}

template <class B, unsigned r>
run::result_t accumulator(VX_PARAMS)
{
    const uint32_t first = run::get_reg<B::op>(cpu, EAX);
    run::set_reg<B::op>(cpu, EAX, run::get_reg<B::op>(cpu, r));
    run::set_reg<B::op>(cpu, r, first);
    VX_NEXT_1BYTE(B);
}

template <class B, unsigned bits, unsigned reg, bool slow = false>
run::result_t memory(VX_PARAMS)
{
    uint32_t old;
    const uint32_t value = run::get_reg<bits>(cpu, reg);
    if constexpr (slow) {
        if (!run::data_exchange<B, bits>(cpu, token, value, old))
            VX_FAULT(B);
    } else if (!run::try_data_exchange<B, bits>(cpu, token, value, old)) [[unlikely]] {
        if constexpr (!B::flat)
            VX_JUMP((memory<B, bits, reg, true>));
    }
    run::set_reg<bits>(cpu, reg, old);
    VX_NEXT(B);
}

template <class B, uint8_t opcode, unsigned bits>
void fill_opcode(token_map_t& map)
{
    [&]<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        (map.set(uint16_t(opcode | m << 8), run::memory_operand<B, m, memory<B, bits, ((m >> 3) & 7)>>), ...);
    }(std::make_integer_sequence<unsigned, 0xC0>{});
    [&]<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        (map.set(uint16_t(opcode | (0xC0 + m) << 8), registers<B, bits, (m & 7), (m >> 3)>), ...);
    }(std::make_integer_sequence<unsigned, 64>{});
}

} // namespace exchange

template <class B>
void fill_exchange(token_map_t& map)
{
    exchange::fill_opcode<B, 0x86, 8>(map);
    exchange::fill_opcode<B, 0x87, B::op>(map);
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set_first_byte(uint8_t(0x91 + r), exchange::accumulator<B, r + 1>), ...);
    }(std::make_integer_sequence<unsigned, 7>{});
}

} // namespace i386
