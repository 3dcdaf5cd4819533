#pragma once

// Instructions that hand over to the machine or the core: HLT (F4h), the
// hook instruction (0F 0B iw), the idle trap (F1h), CLI and STI, CPUID and
// RDTSC.

#include "cpu/handlers/families.h"

namespace i386 {
namespace system {

// The machine sees EIP on the F4h byte, behind any prefixes, and moves it
// on once the halt ends; a fault puts it back on the first prefix.
template <class B>
run::result_t hlt(VX_PARAMS)
{
    cpu->eip = run::eip_at<B>(cpu, code - 2);
    run::sync_count(cpu, bw);
    cpu->op_hlt();
    if (cpu->pending_vector)
        VX_FAULT(B);
    table = cpu->handler_table;
    VX_FROM_EIP(B);
}

// EIP goes past all four bytes (and any prefixes) for the service; a fault
// puts it back on the first prefix.
template <class B>
run::result_t hook(VX_PARAMS)
{
    uint32_t operation;
    if (!run::fetch<B, 2>(cpu, code, start, operation))
        VX_FAULT(B);
    cpu->eip = run::eip_at<B>(cpu, code);
    run::sync_count(cpu, bw);
    cpu->op_custom(uint16_t(operation));
    if (cpu->pending_vector)
        VX_FAULT(B);
    table = cpu->handler_table;
    VX_FROM_EIP(B);
}

// The machine sees EIP on the F1h byte, behind any prefixes, and answers
// the token to run there instead; that token then runs through this
// block's own table with the prefixes kept and no further budget.
template <class B>
run::result_t idle_trap(VX_PARAMS)
{
    const uint32_t trap_eip = run::eip_at<B>(cpu, code - 2);
    cpu->eip = trap_eip;
    run::sync_count(cpu, bw);
    uint16_t answer = cpu->op_icebp(uint16_t(token));
    // An unchanged answer is asked once more: a stopping machine answers
    // its own patch that way first.
    if (!cpu->pending_vector && (answer & 0xFF) == 0xF1)
        answer = cpu->op_icebp(answer);
    if (!cpu->pending_vector && (answer & 0xFF) == 0xF1) {
        // No patch here: the byte is the processor's ICEBP.
        cpu->eip = trap_eip + 1;
        cpu->op_debug_trap();
        if (!cpu->pending_vector) {
            table = cpu->handler_table;
            VX_FROM_EIP(B);
        }
    }
    if (cpu->pending_vector)
        VX_FAULT(B);
    token = answer;
    VX_JUMP(run::as_handler(cpu->tables[B::slot][token]));
}

inline bool interrupt_flag_allowed(const i386_t* cpu)
{
    if (!(cpu->cr[0] & 1))
        return true;
    const unsigned iopl = (cpu->flags_sys >> 12) & 3;
    if (cpu->flags_sys & 0x20000)
        return iopl == 3;
    return cpu->cpl <= iopl;
}

template <class B>
run::result_t cli(VX_PARAMS)
{
    if (!interrupt_flag_allowed(cpu))
        VX_JUMP(run::raise_gp0<B::flat>);
    cpu->flags_sys &= ~0x200u;
    VX_NEXT_1BYTE(B);
}

// With a request already up the run stops here; the shadow keeps the
// interrupt back for one more instruction.
template <class B>
run::result_t sti(VX_PARAMS)
{
    if (!interrupt_flag_allowed(cpu))
        VX_JUMP(run::raise_gp0<B::flat>);
    cpu->flags_sys |= 0x200;
    if (cpu->intr_line.load(std::memory_order_relaxed))
        cpu->keep_running.store(0, std::memory_order_relaxed);
    code -= 1;
    VX_NEXT_SHADOWED(B);
}

template <class B>
run::result_t cpuid(VX_PARAMS)
{
    cpu->op_cpuid();
    VX_NEXT(B);
}

// The time-stamp counter counts instructions, this one included.
template <class B>
run::result_t rdtsc(VX_PARAMS)
{
    const uint64_t now = cpu->instruction_count + uint32_t(int32_t(cpu->budget) - int32_t(bw));
    cpu->regs[EAX] = uint32_t(now);
    cpu->regs[EDX] = uint32_t(now >> 32);
    VX_NEXT(B);
}

} // namespace system

template <class B>
void fill_system(token_map_t& map)
{
    map.set_first_byte(0xF4, system::hlt<B>);
    map.set_first_byte(0xF1, system::idle_trap<B>);
    map.set_first_byte(0xFA, system::cli<B>);
    map.set_first_byte(0xFB, system::sti<B>);
    map.set(0x0B0F, system::hook<B>);
    map.set(0xA20F, system::cpuid<B>);
    map.set(0x310F, system::rdtsc<B>);
}

} // namespace i386
