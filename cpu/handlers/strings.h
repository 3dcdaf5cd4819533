#pragma once

// The string instructions MOVS, CMPS, STOS, LODS, SCAS (A4h-A7h, AAh-AFh),
// INS and OUTS (6Ch-6Fh), plain and repeated. F2h and F3h directly before
// the opcode are tokens of their own; a repeat prefix further away reaches
// the plain handler as the prefix state's repeat bits.
//
// A repeated instruction does one element per dispatch and restarts at
// its first prefix while elements remain, so that its progress lives in
// ECX, ESI and EDI alone. The flat blocks move MOVS and STOS in batches
// as large as the budget allows.

#include <atomic>

#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/families.h"
#include "cpu/handlers/routines.h"

namespace i386 {
namespace strings {

enum class op_t : uint8_t { movs, cmps, stos, lods, scas, ins, outs };

constexpr bool reads_source(op_t op) { return op == op_t::movs || op == op_t::cmps || op == op_t::lods || op == op_t::outs; }
constexpr bool uses_destination(op_t op) { return op != op_t::lods && op != op_t::outs; }
constexpr bool compares(op_t op) { return op == op_t::cmps || op == op_t::scas; }
constexpr bool batched(op_t op) { return op == op_t::movs || op == op_t::stos; }

// The source takes the override, DS by default; the destination is
// always ES. Offsets wrap at the address size, the element's bytes do not.
template <class B>
inline uint32_t source_linear(const i386_t* cpu, uint64_t bw, uint32_t offset)
{
    if constexpr (B::flat)
        return offset;
    else
        return run::segment_linear(cpu, bw, offset & B::addr_mask, DS * 32);
}

template <class B>
inline uint32_t destination_linear(const i386_t* cpu, uint32_t offset)
{
    if constexpr (B::flat)
        return offset;
    else
        return cpu->seg[ES].base + (offset & B::addr_mask);
}

// One element: every access first, then the flags and registers; false
// with the fault pending and nothing changed.
template <class B, op_t op, unsigned bits>
inline bool element(i386_t* cpu, uint64_t bw, const uint8_t* start)
{
    const uint32_t esi = run::get_reg<B::addr>(cpu, ESI), edi = run::get_reg<B::addr>(cpu, EDI);
    uint32_t source = 0, target = 0;
    if constexpr (op == op_t::ins || op == op_t::outs) {
        run::publish_eip<B>(cpu, start);
        run::sync_count(cpu, bw);
    }
    if constexpr (reads_source(op)) {
        if (!run::data_read<B, bits>(cpu, source_linear<B>(cpu, bw, esi), source))
            return false;
    }
    const uint32_t destination = destination_linear<B>(cpu, edi);
    if constexpr (op == op_t::movs) {
        if (!run::data_write<B, bits>(cpu, destination, source))
            return false;
    } else if constexpr (op == op_t::stos) {
        if (!run::data_write<B, bits>(cpu, destination, run::get_reg<bits>(cpu, EAX)))
            return false;
    } else if constexpr (op == op_t::cmps || op == op_t::scas) {
        if (!run::data_read<B, bits>(cpu, destination, target))
            return false;
        const uint32_t first = op == op_t::cmps ? source : run::get_reg<bits>(cpu, EAX);
        alu::arith<alu::op_t::sub, bits>(cpu, first, target);
    } else if constexpr (op == op_t::lods) {
        run::set_reg<bits>(cpu, EAX, source);
    } else if constexpr (op == op_t::ins) {
        const uint32_t value = routines::port_in<B::flat, bits>(cpu, uint16_t(cpu->regs[EDX]));
        if (cpu->pending_vector || !run::data_write<B, bits>(cpu, destination, value))
            return false;
    } else {
        if (routines::port_out<B::flat, bits>(cpu, uint16_t(cpu->regs[EDX]), source) || cpu->pending_vector)
            return false;
    }
    const uint32_t step = uint32_t(int32_t(cpu->flags_dir) * int32_t(bits / 8));
    if constexpr (reads_source(op))
        run::set_reg<B::addr>(cpu, ESI, esi + step);
    if constexpr (uses_destination(op))
        run::set_reg<B::addr>(cpu, EDI, edi + step);
    return true;
}

// `repe`: 1 REPE, 0 REPNE; the other instructions ignore it.
template <class B, op_t op, unsigned bits, bool repe>
run::result_t repeated(VX_PARAMS)
{
    const uint32_t count = run::get_reg<B::addr>(cpu, ECX);
    if (!count)
        VX_NEXT(B);
    if (!element<B, op, bits>(cpu, bw, start))
        VX_FAULT(B);
    run::set_reg<B::addr>(cpu, ECX, count - 1);
    bool again = count != 1;
    if constexpr (compares(op))
        again = again && bool(cpu->flags_arith & 0x40) == repe;
    if (again) {
        // An instruction that straddles two code pages has its start rebased
        // onto the second page's host bytes, which need not follow the
        // first's: the next element goes through a translated fetch at EIP.
        if constexpr (!B::flat) {
            if ((reinterpret_cast<uintptr_t>(start) ^ reinterpret_cast<uintptr_t>(code - 1)) >> 12) [[unlikely]] {
                run::publish_eip<B>(cpu, start);
                VX_JUMP(run::dispatch_from_eip);
            }
        }
        code = start;
    }
    VX_NEXT(B);
}

// The flat MOVS and STOS batch: the unit charged for this instruction
// goes back, and each element moved is charged instead. ECX, ESI and EDI
// reach the register block before every access, so that a fault leaves
// them on the elements done (the budget word stored at dispatch gives the
// batch's units back); element order is kept, so an overlap replicates.
template <class B, op_t op, unsigned bits>
[[clang::no_builtin]] run::result_t batch(VX_PARAMS)
{
    uint32_t count = cpu->regs[ECX];
    const uint32_t budget = uint32_t(int32_t(bw) + 1);
    const uint32_t n = count < budget ? count : budget;
    const uint32_t step = uint32_t(int32_t(cpu->flags_dir) * int32_t(bits / 8));
    const uint32_t value = run::get_reg<bits>(cpu, EAX);
    uint8_t* const space = cpu->guest_space();
    for (uint32_t k = 0; k < n; k++) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        const uint32_t edi = cpu->regs[EDI];
        if constexpr (op == op_t::movs) {
            const uint32_t esi = cpu->regs[ESI];
            store_host<bits>(space + edi, load_host<bits>(space + esi));
            cpu->regs[ESI] = esi + step;
        } else {
            store_host<bits>(space + edi, value);
        }
        cpu->regs[EDI] = edi + step;
        cpu->regs[ECX] = --count;
    }
    bw = (bw & ~0xFFFFFFFFull) | uint32_t(budget - n);
    if (count)
        code = start;
    VX_NEXT(B);
}

template <class B, op_t op, unsigned bits, bool repe>
constexpr run::handler_t repeat_handler()
{
    if constexpr (B::flat && batched(op))
        return batch<B, op, bits>;
    else
        return repeated<B, op, bits, compares(op) ? repe : true>;
}

// A repeat prefix met earlier among the prefixes: F3h's REPE bit picks
// REPE for the compares.
template <class B, op_t op, unsigned bits>
run::result_t plain(VX_PARAMS)
{
    code -= 1;
    if (bw & prefix_rep) [[unlikely]] {
        if (!compares(op) || (bw & prefix_repe))
            VX_JUMP((repeat_handler<B, op, bits, true>()));
        VX_JUMP((repeat_handler<B, op, bits, false>()));
    }
    if (!element<B, op, bits>(cpu, bw, start))
        VX_FAULT(B);
    VX_NEXT(B);
}

template <class B, op_t op, uint8_t opcode, unsigned bits>
void bind(token_map_t& map)
{
    map.set_first_byte(opcode, plain<B, op, bits>);
    map.set(uint16_t(0xF2 | opcode << 8), repeat_handler<B, op, bits, false>());
    map.set(uint16_t(0xF3 | opcode << 8), repeat_handler<B, op, bits, true>());
}

} // namespace strings

template <class B>
void fill_strings(token_map_t& map)
{
    using strings::op_t;
    strings::bind<B, op_t::ins, 0x6C, 8>(map);
    strings::bind<B, op_t::ins, 0x6D, B::op>(map);
    strings::bind<B, op_t::outs, 0x6E, 8>(map);
    strings::bind<B, op_t::outs, 0x6F, B::op>(map);
    strings::bind<B, op_t::movs, 0xA4, 8>(map);
    strings::bind<B, op_t::movs, 0xA5, B::op>(map);
    strings::bind<B, op_t::cmps, 0xA6, 8>(map);
    strings::bind<B, op_t::cmps, 0xA7, B::op>(map);
    strings::bind<B, op_t::stos, 0xAA, 8>(map);
    strings::bind<B, op_t::stos, 0xAB, B::op>(map);
    strings::bind<B, op_t::lods, 0xAC, 8>(map);
    strings::bind<B, op_t::lods, 0xAD, B::op>(map);
    strings::bind<B, op_t::scas, 0xAE, 8>(map);
    strings::bind<B, op_t::scas, 0xAF, B::op>(map);
}

} // namespace i386
