#pragma once

// The string instructions MOVS, CMPS, STOS, LODS, SCAS (A4h-A7h, AAh-AFh),
// INS and OUTS (6Ch-6Fh), plain and repeated. F2h and F3h directly before
// the opcode are tokens of their own; a repeat prefix further away reaches
// the plain handler as the prefix state's repeat bits.
//
// A repeated instruction restarts at its first prefix while elements
// remain, so that its progress lives in ECX, ESI and EDI alone. Each
// element is charged as one instruction; several may go in one dispatch
// where nothing between them could be seen: the flat blocks move MOVS and
// STOS in batches as large as the budget allows, the paged ones MOVS, STOS
// and LODS in runs that stay on one RAM page of each string.

#include <algorithm>
#include <atomic>
#include <cstring>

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
constexpr bool paged_runs(op_t op) { return batched(op) || op == op_t::lods; }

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

// The elements of a paged string that stay on the page of the one at
// `linear` (offset `offset`) and, with 16-bit addresses, inside the
// offset's 64 KiB, stepping forward or backward.
template <class B, unsigned bits>
inline uint32_t elements_on_page(uint32_t linear, uint32_t offset, bool forward)
{
    constexpr uint32_t size = bits / 8;
    const uint32_t on_page = linear & 0xFFF;
    if (forward) {
        const uint32_t room = (0x1000 - on_page) / size;
        return B::addr == 16 ? std::min(room, (0x10000 - (offset & 0xFFFF)) / size) : room;
    }
    if (on_page > 0x1000 - size)
        return 0;
    const uint32_t room = on_page / size + 1;
    return B::addr == 16 ? std::min(room, (offset & 0xFFFF) / size + 1) : room;
}

// The host bytes of the first element of a paged string and the elements
// that follow it on the same RAM page; null on any other page. The first
// byte's probe serves the run: the elements stay on its page.
template <class B, unsigned bits>
inline uint8_t* page_run(const i386_t* cpu, uint32_t linear, uint32_t offset, bool forward, uint32_t& n)
{
    uint8_t* at;
    if (!run::detail::ram_page<1>(cpu, linear, at))
        return nullptr;
    n = std::min(n, elements_on_page<B, bits>(linear, offset, forward));
    return at;
}

// The paged MOVS, STOS and LODS in one step, for as many of `count`
// elements as the budget holds and stay on the current RAM page of the
// source and of the destination: no record, fault or device can come
// between them, and a stop or interrupt waits for the slice's end as
// between single elements. Element order is kept where the strings
// overlap; a destination over the instruction's own bytes, an instruction
// across two code pages and a debugging table take the single element.
// The elements done, ECX left to the caller; 0 when the run is no longer
// than one element.
template <class B, op_t op, unsigned bits>
inline uint32_t paged_run(i386_t* cpu, uint64_t bw, uint32_t count, const uint8_t* start, const uint8_t* code)
{
    constexpr uint32_t size = bits / 8;
    if (cpu->debug_mode || ((reinterpret_cast<uintptr_t>(start) ^ reinterpret_cast<uintptr_t>(code - 1)) >> 12))
        return 0;
    const bool forward = cpu->flags_dir > 0;
    const uint32_t esi = run::get_reg<B::addr>(cpu, ESI), edi = run::get_reg<B::addr>(cpu, EDI);
    uint32_t n = std::min(count, uint32_t(int32_t(bw)) + 1);
    const uint8_t* source = nullptr;
    uint8_t* target = nullptr;
    if constexpr (reads_source(op)) {
        source = page_run<B, bits>(cpu, source_linear<B>(cpu, bw, esi), esi, forward, n);
        if (!source)
            return 0;
    }
    if constexpr (uses_destination(op)) {
        target = page_run<B, bits>(cpu, destination_linear<B>(cpu, edi), edi, forward, n);
        if (!target)
            return 0;
    }
    if (n < 2)
        return 0;
    const uint32_t bytes = n * size;
    // The lowest bytes of each string (a string the instruction lacks has
    // no pointer to move).
    const auto lowest = [&](auto* at) { return forward ? at : at - (bytes - size); };
    const uint8_t* source_low = nullptr;
    uint8_t* target_low = nullptr;
    if constexpr (reads_source(op))
        source_low = lowest(source);
    if constexpr (uses_destination(op)) {
        target_low = lowest(target);
        if (target_low < code && target_low + bytes > start)
            return 0;
    }
    if constexpr (op == op_t::movs) {
        // Each element reads before the next is written: the copy of a
        // whole block unless the destination runs into the source ahead.
        const bool ahead = forward ? target > source : target < source;
        if (!ahead || target_low >= source_low + bytes || source_low >= target_low + bytes) {
            std::memmove(target_low, source_low, bytes);
        } else if (forward) {
            for (uint32_t k = 0; k < bytes; k += size)
                store_host<bits>(target + k, load_host<bits>(source + k));
        } else {
            for (uint32_t k = 0; k < bytes; k += size)
                store_host<bits>(target - k, load_host<bits>(source - k));
        }
    } else if constexpr (op == op_t::stos) {
        const uint32_t value = run::get_reg<bits>(cpu, EAX);
        if constexpr (bits == 8) {
            std::memset(target_low, int(value), bytes);
        } else {
            for (uint32_t k = 0; k < bytes; k += size)
                store_host<bits>(target_low + k, value);
        }
    } else {
        // Only the last element reaches the accumulator.
        run::set_reg<bits>(cpu, EAX, load_host<bits>(forward ? source_low + (bytes - size) : source_low));
    }
    const uint32_t moved = forward ? bytes : uint32_t(0) - bytes;
    if constexpr (reads_source(op))
        run::set_reg<B::addr>(cpu, ESI, esi + moved);
    if constexpr (uses_destination(op))
        run::set_reg<B::addr>(cpu, EDI, edi + moved);
    return n;
}

// `repe`: 1 REPE, 0 REPNE; the other instructions ignore it.
template <class B, op_t op, unsigned bits, bool repe>
run::result_t repeated(VX_PARAMS)
{
    const uint32_t count = run::get_reg<B::addr>(cpu, ECX);
    if (!count)
        VX_NEXT(B);
    uint32_t done = 0;
    if constexpr (!B::flat && paged_runs(op))
        done = paged_run<B, op, bits>(cpu, bw, count, start, code);
    if (done) {
        // The advance below charges the last element.
        bw = (bw & ~0xFFFFFFFFull) | (uint32_t(bw) - (done - 1));
    } else {
        if (!element<B, op, bits>(cpu, bw, start))
            VX_FAULT(B);
        done = 1;
    }
    run::set_reg<B::addr>(cpu, ECX, count - done);
    bool again = count != done;
    if constexpr (compares(op))
        again = again && cpu->flag_pair_any<0x4000>() == repe;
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
