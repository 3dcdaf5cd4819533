#pragma once

// The privilege checks of far jumps and far calls, and their way into a
// task switch.

#include "cpu/guest_access.h"

namespace i386 {

// The descriptor a far transfer names; #GP(selector) where there is none.
template <unsigned mode>
unsigned fetch_transfer_target(i386_t& cpu, segment_cache_t& record, unsigned selector, unsigned type_filter,
                               bool privilege_test)
{
    const unsigned address = cpu.fetch_in<mode>(record, selector, type_filter, privilege_test);
    if (!address)
        throw GP(selector & 0xFFFC);
    return address;
}

// Loads a checked code segment with its RPL set to `level` and continues
// at `offset`.
template <unsigned mode>
void enter_code_segment(i386_t& cpu, segment_cache_t& code, unsigned selector, unsigned address, unsigned level,
                        uint32_t offset)
{
    code.selector = uint16_t((selector & 0xFFFC) | level);
    cpu.commit_in<mode>(CS, code, address);
    cpu.eip = offset & cpu.eip_mask;
}

// Straight to a code segment: a conforming one of CPL's privilege or above,
// a non-conforming one only at CPL and with RPL no weaker than CPL.
inline void check_far_code_target(const i386_t& cpu, const segment_cache_t& record, unsigned selector)
{
    const unsigned dpl = descriptor_dpl(record), rpl = selector & 3;
    if (conforming_code(record) ? dpl > cpu.cpl : (rpl > cpu.cpl || dpl != cpu.cpl))
        throw GP(selector & 0xFFFC);
    if (!descriptor_present(record))
        throw NP(selector & 0xFFFC);
}

// Through a call gate, a task gate or to a TSS: its DPL may be no more
// privileged than CPL or RPL.
inline void check_far_gate(const i386_t& cpu, const segment_cache_t& record, unsigned selector)
{
    const unsigned dpl = descriptor_dpl(record), rpl = selector & 3;
    if (dpl < rpl || dpl < cpu.cpl)
        throw GP(selector & 0xFFFC);
    if (!descriptor_present(record))
        throw NP(selector & 0xFFFC);
}

// A call gate's target offset. The upper offset word of a 16-bit gate is
// reserved: the 80386 ignores it.
inline uint32_t call_gate_offset(const segment_cache_t& gate)
{
    const bool gate32 = gate.raw_hi & 0x800;
    return (gate32 ? gate.raw_hi & 0xFFFF0000 : 0) | (gate.raw_lo & 0xFFFF);
}

// A checked task gate or TSS; the reason tells the switch a jump (3) from a
// call (4).
template <unsigned mode>
void far_task_transfer(i386_t& cpu, const segment_cache_t& record, unsigned descriptor_address, unsigned reason)
{
    if (((record.raw_hi >> 8) & 31) == 5)
        cpu.task_gate_switch_in<mode>(record.raw_lo >> 16, reason);
    else
        cpu.task_switch_in<mode>(record, descriptor_address, reason);
}

} // namespace i386
