#pragma once

// The memory forms (mod 00-10) of the eight operations: r/m as destination
// (opcodes +0, +1: one read and one write through one lookup; CMP only
// reads) and the register as destination (+2, +3: one read). Each body is
// entered from `run::memory_operand` with the access address in `token`
// and taken inline there; the slow twins take the record path. The flags
// are stored only once the last access went through, so that a faulting
// instruction restarts with the flags it began with.

#include <utility>

#include "cpu/handlers/alu.h"

namespace i386::alu {

// One read and one write, even when the value stays: a read-modify-write
// of the operand with `source`, the result image handed back.
template <class B, kind_t kind, unsigned bits, bool slow>
[[gnu::always_inline]] inline bool modify_operand(i386_t* cpu, uint32_t linear, uint32_t source,
                                                  arith_result_t& result)
{
    // The carry-in is read by the rule, right before the operation.
    const auto rule = [cpu, source](uint32_t d) { return image<kind, bits>(cpu, d, source); };
    return run::modify_operand<B, bits, slow>(cpu, linear, rule, result);
}

// The operand with `source` into the operand (CMP: the flags alone).
template <class B, kind_t kind, unsigned bits, bool slow>
[[gnu::always_inline]] inline bool operate_on_memory(i386_t* cpu, uint32_t linear, uint32_t source,
                                                     arith_result_t& result)
{
    if constexpr (writes<kind>)
        return modify_operand<B, kind, bits, slow>(cpu, linear, source, result);
    uint32_t d;
    if (!run::read_operand<B, bits, slow>(cpu, linear, d))
        return false;
    result = image<kind, bits>(cpu, d, source);
    return true;
}

// r/m op= reg (opcodes +0 and +1).
//
// On a paged block's RAM page no access can fail once the page is known,
// so the host instruction works on the guest bytes in place. The flat
// blocks keep the plain read before the write, so that a hole faults as a
// read and a read-only page as the write.
// The twins with `in_span` set end without the dispatch's code page test
// (run::memory_operand).
template <class B, kind_t kind, unsigned bits, unsigned reg, bool slow = false, bool in_span = false>
[[gnu::always_inline]] inline run::result_t memory_destination(VX_PARAMS)
{
    if constexpr (!B::flat && !slow) {
        uint8_t* at;
        if (!run::detail::ram_page<bits / 8, true>(cpu, uint32_t(token), at)) [[unlikely]]
            VX_JUMP((run::slow_twin<memory_destination<B, kind, bits, reg, true>>));
        arith_in_place<operation<kind>, bits, writes<kind>>(cpu, at, run::get_reg<bits>(cpu, reg));
        VX_NEXT_IN_SPAN(B, in_span);
    }
    arith_result_t result;
    if (!operate_on_memory<B, kind, bits, slow>(cpu, token, run::get_reg<bits>(cpu, reg), result)) [[unlikely]] {
        if constexpr (slow)
            VX_FAULT(B);
        else if constexpr (!B::flat)
            VX_JUMP((run::slow_twin<memory_destination<B, kind, bits, reg, true>>));
    }
    store_flags(cpu, result);
    VX_NEXT(B);
}

// reg op= r/m (opcodes +2 and +3).
template <class B, kind_t kind, unsigned bits, unsigned reg, bool slow = false, bool in_span = false>
[[gnu::always_inline]] inline run::result_t register_destination(VX_PARAMS)
{
    uint32_t s;
    if (!run::read_operand<B, bits, slow>(cpu, token, s)) [[unlikely]] {
        if constexpr (slow)
            VX_FAULT(B);
        else if constexpr (!B::flat)
            VX_JUMP((run::slow_twin<register_destination<B, kind, bits, reg, true>>));
    }
    arith_in_place<operation<kind>, bits, writes<kind>>(cpu, run::register_bytes<bits>(cpu, reg), s);
    VX_NEXT_IN_SPAN(B, in_span);
}

// The memory forms of opcodes base+0 ... +3.
template <class B, kind_t kind>
void fill_memory_operation(token_map_t& map)
{
    constexpr uint8_t base = uint8_t(unsigned(kind) * 8);
    [&]<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        (map.set(uint16_t(base | m << 8),
                 run::memory_operand<B, m, memory_destination<B, kind, 8, (m >> 3 & 7)>, false,
                                     memory_destination<B, kind, 8, (m >> 3 & 7), false, true>>),
         ...);
        (map.set(uint16_t((base + 1) | m << 8),
                 run::memory_operand<B, m, memory_destination<B, kind, B::op, (m >> 3 & 7)>, false,
                                     memory_destination<B, kind, B::op, (m >> 3 & 7), false, true>>),
         ...);
        (map.set(uint16_t((base + 2) | m << 8),
                 run::memory_operand<B, m, register_destination<B, kind, 8, (m >> 3 & 7)>, false,
                                     register_destination<B, kind, 8, (m >> 3 & 7), false, true>>),
         ...);
        (map.set(uint16_t((base + 3) | m << 8),
                 run::memory_operand<B, m, register_destination<B, kind, B::op, (m >> 3 & 7)>, false,
                                     register_destination<B, kind, B::op, (m >> 3 & 7), false, true>>),
         ...);
    }(std::make_integer_sequence<unsigned, 0xC0>{});
}

} // namespace i386::alu

namespace i386 {

// Four families of two operations each, so that each block's memory forms
// build in several translation units.
template <class B>
void fill_alu_memory_add_or(token_map_t& map)
{
    alu::fill_memory_operation<B, alu::kind_t::add>(map);
    alu::fill_memory_operation<B, alu::kind_t::or_>(map);
}

template <class B>
void fill_alu_memory_adc_sbb(token_map_t& map)
{
    alu::fill_memory_operation<B, alu::kind_t::adc>(map);
    alu::fill_memory_operation<B, alu::kind_t::sbb>(map);
}

template <class B>
void fill_alu_memory_and_sub(token_map_t& map)
{
    alu::fill_memory_operation<B, alu::kind_t::and_>(map);
    alu::fill_memory_operation<B, alu::kind_t::sub>(map);
}

template <class B>
void fill_alu_memory_xor_cmp(token_map_t& map)
{
    alu::fill_memory_operation<B, alu::kind_t::xor_>(map);
    alu::fill_memory_operation<B, alu::kind_t::cmp>(map);
}

} // namespace i386
