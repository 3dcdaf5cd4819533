/*
 * Performs far returns and interrupt returns. The frame is read in place and checked first, and
 * ESP moves only after the segments are committed, so a failed check leaves the frame where it
 * was. A return to the same level just steps ESP over the frame; a return to an outer level also
 * takes SS and ESP from it and then clears data segments. An interrupt return with NT set uses no
 * frame and switches back to the linked task instead.
 */
#include "cpu/guest_access.h"

namespace i386 {

namespace {

// The frame slot `offset` bytes above the stack pointer: on a 16-bit stack
// the offset wraps within the segment, as each pop's would.
template <unsigned mode, unsigned operand_bits>
uint32_t frame_read(i386_t& cpu, uint32_t offset)
{
    // Only the offset is masked, before the base is added: with mask 0xFFFF, ESP 0xFFFE and offset
    // 4 the slot is at base + 2.
    return guest_read<operand_bits, mode>(cpu, stack_base<mode>(cpu) + ((cpu.regs[ESP] + offset) & cpu.stack_mask));
}

// After a return to an outer level, data segments the new level may not use
// become null.
void clear_data_segments(i386_t& cpu)
{
    for (const unsigned slot : {ES, FS, GS, DS}) {
        const segment_cache_t& record = cpu.seg[slot];
        // Selectors 0 to 3 are null whatever their RPL. Conforming code stays loaded because it
        // may be used from outer levels. The test reads cpu.cpl as the new level, so the callers
        // commit CS and SS first.
        if (record.selector < 4 || (descriptor_dpl(record) < cpu.cpl && !conforming_code(record)))
            cpu.seg[slot] = null_segment_record;
    }
}

// The return's CS checks, common to far RET and IRET; the fetched record and
// its descriptor address come back through the arguments.
template <unsigned mode>
unsigned check_return_cs(i386_t& cpu, unsigned cs, segment_cache_t& code)
{
    const unsigned rpl = cs & 3;
    const unsigned address = cpu.fetch_in<mode>(code, cs, code_type_mask, false);
    // A return may only stay at its level or go outward: at CPL 3, a CS of 0x08 has RPL 0 and
    // raises #GP(8).
    if (!address || rpl < cpu.cpl)
        throw GP(cs & 0xFFFC);
    const unsigned dpl = descriptor_dpl(code);
    // RPL becomes the new level, so non-conforming code must have exactly that DPL, while
    // conforming code may be more privileged.
    if (conforming_code(code) ? dpl > rpl : dpl != rpl)
        throw GP(cs & 0xFFFC);
    if (!descriptor_present(code))
        throw NP(cs & 0xFFFC);
    return address;
}

template <unsigned mode>
unsigned check_outer_ss(i386_t& cpu, unsigned ss, unsigned rpl, segment_cache_t& stack)
{
    const unsigned address = cpu.fetch_in<mode>(stack, ss, writable_data_type_mask, false);
    // The stack must belong to the level being returned to, so both its RPL and its DPL have to
    // equal the RPL of CS.
    if (!address || (ss & 3) != rpl || descriptor_dpl(stack) != rpl)
        throw GP(ss & 0xFFFC);
    if (!descriptor_present(stack))
        throw stack_fault_t(ss & 0xFFFC);
    return address;
}

} // namespace

template <unsigned mode, unsigned operand_bits>
void i386_t::far_ret_in(unsigned imm)
{
    constexpr uint32_t w = operand_bits / 8;
    const uint32_t new_eip = frame_read<mode, operand_bits>(*this, 0);
    const unsigned cs = frame_read<mode, operand_bits>(*this, w) & 0xFFFF;
    if (!protected_mode(*this)) {
        load_segment_in<mode>(CS, cs);
        eip = new_eip & eip_mask;
        // Only the bits under the stack mask move. On a 16-bit stack with 16-bit operands and imm
        // 0, ESP 0x1FFFC becomes 0x10000: the low word wraps to 0 and the upper word is kept.
        regs[ESP] = ((regs[ESP] + 2 * w + imm) & stack_mask) | (regs[ESP] & ~stack_mask);
        return;
    }
    segment_cache_t code = null_segment_record;
    const unsigned code_address = check_return_cs<mode>(*this, cs, code);
    const unsigned rpl = cs & 3;
    if (rpl == cpl) {
        // Checked before the commit so that the fault is raised with the old CS and EIP still in
        // place. The error code is 0 because the offset is at fault, not a selector.
        if (!within_bounds(code, new_eip))
            throw GP(0);
        commit_in<mode>(CS, code, code_address);
        eip = new_eip & eip_mask;
        regs[ESP] = ((regs[ESP] + 2 * w + imm) & stack_mask) | (regs[ESP] & ~stack_mask);
        return;
    }
    // The parameters lie between CS and the outer stack pointer: with 32-bit operands and imm 8,
    // ESP is read at offset 16 and SS at 20. Both must be read before SS is replaced.
    const uint32_t outer_esp = frame_read<mode, operand_bits>(*this, 2 * w + imm);
    const unsigned ss = frame_read<mode, operand_bits>(*this, 3 * w + imm) & 0xFFFF;
    segment_cache_t stack = null_segment_record;
    const unsigned stack_address = check_outer_ss<mode>(*this, ss, rpl, stack);
    if (!within_bounds(code, new_eip))
        throw GP(0);
    commit_in<mode>(CS, code, code_address);
    eip = new_eip & eip_mask;
    commit_in<mode>(SS, stack, stack_address);
    // The parameters are released on the outer stack as well, hence imm is added again. This
    // follows the SS commit because the mask must be that of the new stack.
    if constexpr (operand_bits == 32)
        regs[ESP] = (outer_esp & ~stack_mask) | ((outer_esp + imm) & stack_mask);
    else
        regs[ESP] = (outer_esp + imm) & stack_mask;
    clear_data_segments(*this);
}

template <unsigned mode, unsigned operand_bits>
void i386_t::iret_in()
{
    constexpr uint32_t w = operand_bits / 8;
    if ((cr[0] & 1) && (flags_sys & eflags_nt)) {
        const segment_cache_t& tr = seg[TR];
        segment_cache_t outgoing = null_segment_record;
        // The outgoing descriptor is fetched before the switch, since TR no longer names this task
        // afterwards.
        const unsigned outgoing_address = fetch_in<mode>(outgoing, tr.selector, busy_tss_type_mask, false);
        if (!outgoing_address)
            throw TS(tr.selector & 0xFFFC);
        const unsigned link = guest_read<16, mode>(*this, tr.base);
        segment_cache_t incoming = null_segment_record;
        const unsigned incoming_address = fetch_in<mode>(incoming, link, any_tss_type_mask, false);
        if (!incoming_address)
            throw TS(link & 0xFFFC);
        task_switch_in<mode>(incoming, incoming_address, 5);
        // Clears the busy bit in the descriptor's upper half, turning type 11 into 9 or type 3
        // into 1, so that the task can be entered again.
        guest_write<32, mode>(*this, outgoing_address + 4, outgoing.raw_hi & ~0x200u);
        return;
    }

    const uint32_t new_eip = frame_read<mode, operand_bits>(*this, 0);
    const unsigned cs = frame_read<mode, operand_bits>(*this, w) & 0xFFFF;
    const uint32_t popped = frame_read<mode, operand_bits>(*this, 2 * w);
    if (!protected_mode(*this)) {
        // V86 returns make no IOPL test: IF and IOPL come from the stack.
        load_segment_in<mode>(CS, cs);
        eip = new_eip & eip_mask;
        // The two masks do not overlap: VM and VIF are among the bits kept from the current flags,
        // so the popped image cannot end V86 mode here.
        if constexpr (operand_bits == 32)
            set_eflags((popped & 0x00257FD5) | (get_eflags() & 0x001A0000));
        else
            set_flags16(uint16_t(popped));
        regs[ESP] = ((regs[ESP] + 3 * w) & stack_mask) | (regs[ESP] & ~stack_mask);
    } else {
        if (operand_bits == 32 && (popped & eflags_vm) && cpl == 0)
            fatal("Unsupported IRET with VM=1");
        segment_cache_t code = null_segment_record;
        const unsigned code_address = check_return_cs<mode>(*this, cs, code);
        const unsigned rpl = cs & 3;
        // IOPL may change only at CPL 0, and IF only when CPL is within IOPL, which the next test
        // adds. At CPL 3 with IOPL 0, popping 0x3202 leaves both IOPL and IF as they were. None of
        // the masks includes VM. This must be worked out before CS is committed, because it
        // depends on the level being left.
        uint32_t modifiable = operand_bits == 32 ? (cpl == 0 ? 0x003D7DD5 : 0x00254DD5) : (cpl == 0 ? 0x7DD5 : 0x4DD5);
        if (iopl(*this) >= cpl)
            modifiable |= eflags_if;
        const uint32_t new_flags = (popped & modifiable) | (get_eflags() & ~modifiable);
        if (rpl == cpl) {
            if (!within_bounds(code, new_eip))
                throw GP(0);
            set_eflags(new_flags);
            commit_in<mode>(CS, code, code_address);
            eip = new_eip & eip_mask;
            regs[ESP] = ((regs[ESP] + 3 * w) & stack_mask) | (regs[ESP] & ~stack_mask);
        } else {
            // The outer ESP and SS lie above EIP, CS and the flags: at offsets 12 and 16 with
            // 32-bit operands.
            const uint32_t outer_esp = frame_read<mode, operand_bits>(*this, 3 * w);
            const unsigned ss = frame_read<mode, operand_bits>(*this, 4 * w) & 0xFFFF;
            segment_cache_t stack = null_segment_record;
            const unsigned stack_address = check_outer_ss<mode>(*this, ss, rpl, stack);
            if (!within_bounds(code, new_eip))
                throw GP(0);
            set_eflags(new_flags);
            commit_in<mode>(CS, code, code_address);
            eip = new_eip & eip_mask;
            commit_in<mode>(SS, stack, stack_address);
            regs[ESP] = outer_esp;
            clear_data_segments(*this);
        }
    }
    // The return may have enabled interrupts while the line is already raised, so keep_running is
    // dropped to let the request be noticed.
    if ((flags_sys & eflags_if) && intr_line.load(std::memory_order_relaxed))
        keep_running.store(0, std::memory_order_relaxed);
}

template <unsigned operand_bits>
void i386_t::far_ret(unsigned imm)
{
    far_ret_in<0, operand_bits>(imm);
}

template <unsigned operand_bits>
void i386_t::far_ret_flat(unsigned imm)
{
    far_ret_in<4, operand_bits>(imm);
}

template <unsigned operand_bits>
void i386_t::iret()
{
    iret_in<0, operand_bits>();
}

template <unsigned operand_bits>
void i386_t::iret_flat()
{
    iret_in<4, operand_bits>();
}

// The templates are defined only in this source file, so the widths used elsewhere have to be
// instantiated here.
template void i386_t::far_ret<16>(unsigned);
template void i386_t::far_ret<32>(unsigned);
template void i386_t::far_ret_flat<16>(unsigned);
template void i386_t::far_ret_flat<32>(unsigned);
template void i386_t::iret<16>();
template void i386_t::iret<32>();
template void i386_t::iret_flat<16>();
template void i386_t::iret_flat<32>();

} // namespace i386
