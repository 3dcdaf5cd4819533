#pragma once

// DIV and IDIV (F6h/F7h /6, /7): AX, DX:AX or EDX:EAX by the operand into
// quotient and remainder. A quotient that does not fit goes to the
// machine's divide-overflow service, whose answer stands in for it when
// it fits; otherwise #DE. Neither changes a flag.

#include "cpu/handlers/group_operand.h"

namespace i386 {
namespace divide {

enum class outcome_t : uint8_t { done, divide_error, fault };

// The divisor has been read, before anything else, so a divisor register
// inside the dividend counts with its old value.
template <class B, bool is_signed, unsigned bits>
inline outcome_t divide(i386_t* cpu, uint64_t bw, const uint8_t* start, uint32_t divisor)
{
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    divisor &= mask;
    if (divisor == 0)
        return outcome_t::divide_error;
    const uint64_t dividend = bits == 8 ? run::get_reg<16>(cpu, EAX)
                                        : uint64_t(run::get_reg<bits>(cpu, EDX)) << bits | run::get_reg<bits>(cpu, EAX);
    uint64_t quotient, remainder;
    bool fits;
    if constexpr (is_signed) {
        // In 128 bits, as 80000000:00000000h / -1 would trap the host.
        __int128 n;
        if constexpr (bits == 32)
            n = int64_t(dividend);
        else
            n = group::sign_extend<2 * bits>(uint32_t(dividend));
        const __int128 d = group::sign_extend<bits>(divisor);
        const __int128 q = n / d;
        quotient = uint64_t(q);
        remainder = uint64_t(n % d);
        fits = q == group::sign_extend<bits>(uint32_t(q));
    } else {
        quotient = dividend / divisor;
        remainder = dividend % divisor;
        fits = quotient <= mask;
    }
    if (!fits) [[unlikely]] {
        run::publish_eip<B>(cpu, start);
        run::sync_count(cpu, bw);
        const uint64_t answer = cpu->op_divide_overflow(is_signed, bits, quotient);
        if (cpu->pending_vector)
            return outcome_t::fault;
        const uint64_t narrowed = is_signed ? uint64_t(group::sign_extend<bits>(uint32_t(answer))) : answer & mask;
        if (answer != narrowed)
            return outcome_t::divide_error;
        quotient = answer;
    }
    if constexpr (bits == 8) {
        run::set_reg<16>(cpu, EAX, uint32_t(quotient & 0xFF) | uint32_t(remainder & 0xFF) << 8);
    } else {
        run::set_reg<bits>(cpu, EAX, uint32_t(quotient));
        run::set_reg<bits>(cpu, EDX, uint32_t(remainder));
    }
    return outcome_t::done;
}

// The end of a division: the next instruction, #DE with nothing written,
// or the fault the service recorded.
#define VX_DIVIDE_END(B, outcome)                                   \
    do {                                                            \
        switch (outcome) {                                          \
        case outcome_t::done: VX_NEXT(B);                           \
        case outcome_t::divide_error: VX_JUMP(run::raise_divide_error<B::flat>); \
        case outcome_t::fault: VX_FAULT(B);                         \
        }                                                           \
        __builtin_unreachable();                                    \
    } while (0)

template <class B, bool is_signed, unsigned bits, unsigned rm>
run::result_t divide_register(VX_PARAMS)
{
    VX_DIVIDE_END(B, (divide<B, is_signed, bits>(cpu, bw, start, run::get_reg<bits>(cpu, rm))));
}

template <class B, bool is_signed, unsigned bits, bool slow = false>
run::result_t divide_memory(VX_PARAMS)
{
    uint32_t divisor;
    if (!run::read_operand<B, bits, slow>(cpu, token, divisor)) [[unlikely]]
        VX_GROUP_ACCESS_MISSED(B, slow, (divide_memory<B, is_signed, bits, true>));
    VX_DIVIDE_END(B, (divide<B, is_signed, bits>(cpu, bw, start, divisor)));
}

template <class B, unsigned bits>
void fill_group(token_map_t& map, uint8_t opcode)
{
    group::for_each_index<8>([&](auto rm) {
        map.set(uint16_t(opcode | (0xF0 | rm) << 8), divide_register<B, false, bits, rm>);
        map.set(uint16_t(opcode | (0xF8 | rm) << 8), divide_register<B, true, bits, rm>);
    });
    group::bind_memory_forms<B, 6, divide_memory<B, false, bits>>(map, opcode);
    group::bind_memory_forms<B, 7, divide_memory<B, true, bits>>(map, opcode);
}

#undef VX_DIVIDE_END

} // namespace divide

template <class B>
void fill_divide(token_map_t& map)
{
    divide::fill_group<B, 8>(map, 0xF6);
    divide::fill_group<B, B::op>(map, 0xF7);
}

} // namespace i386
