#pragma once

// Runs a protected-mode transfer inside the exception capture and undoes it
// when it fails, so that a fault found halfway (a page fault on the new
// stack, say) is delivered with the registers of the faulting instruction.
// Guest memory written before the fault stays written, and a task switch
// that has begun keeps its partial state.

#include <cstdint>

#include "cpu/i386.h"

namespace i386 {

class transfer_snapshot_t {
public:
    explicit transfer_snapshot_t(const i386_t& cpu)
        : esp(cpu.regs[ESP]), ebp(cpu.regs[EBP]), eip(cpu.eip), eflags(cpu.get_eflags()), eip_mask(cpu.eip_mask),
          stack_mask(cpu.stack_mask), handler_table(cpu.handler_table), base_table(cpu.base_table), cpl(cpu.cpl)
    {
        for (unsigned slot = ES; slot <= GS; slot++)
            segments[slot] = cpu.seg[slot];
    }

    void restore(i386_t& cpu) const
    {
        for (unsigned slot = ES; slot <= GS; slot++)
            cpu.seg[slot] = segments[slot];
        cpu.regs[ESP] = esp;
        cpu.regs[EBP] = ebp;
        cpu.eip = eip;
        cpu.set_eflags(eflags);
        cpu.eip_mask = eip_mask;
        cpu.stack_mask = stack_mask;
        cpu.handler_table = handler_table;
        cpu.base_table = base_table;
        cpu.cpl = cpl;
    }

private:
    segment_cache_t segments[6];
    uint32_t esp, ebp, eip, eflags, eip_mask, stack_mask;
    handler_address_t* handler_table;
    handler_address_t* base_table;
    uint8_t cpl;
};

// 0 when the routine ran to its end, FFFFFFFFh with the fault pending.
template <class routine_t>
uint32_t guarded_transfer(i386_t& cpu, routine_t&& routine)
{
    const transfer_snapshot_t saved(cpu);
    cpu.task_switch_begun = false;
    try {
        routine();
        return 0;
    } catch (...) {
        capture_exception(cpu);
        if (!cpu.task_switch_begun)
            saved.restore(cpu);
        return 0xFFFFFFFF;
    }
}

} // namespace i386
