/*
 * Delivers interrupts and exceptions through the protected-mode IDT, and INT n from virtual-8086
 * code through the low-memory vector table when the TSS bitmap allows it. The entry points at the
 * end pick a template mode and go through deliver_protected_in, which guards deliver_in. Kind 2 is
 * a software INT and kind 0 an exception. For interrupt and trap gates, the gate, code segment and
 * stack are checked before registers change and the return frame is pushed.
 */
#include "cpu/guest_access.h"

namespace i386 {

namespace {

// The vector alone is not enough: INT 14 and an external interrupt on vector 14 push no error
// code, while a page fault does.
bool pushes_error_code(unsigned kind, unsigned vector)
{
    return kind == 0 && (vector == 8 || (vector >= 10 && vector <= 14) || vector == 17 || vector == 21);
}

} // namespace

// True sends the INT on to the protected-mode path, which is also the answer when the bitmap lies
// outside the TSS limit. The 32-byte bitmap ends at the I/O map, whose offset is the TSS word at
// 102: vector 33 tests bit 1 of byte 4.
template <unsigned mode>
bool i386_t::vme_redirection_in(unsigned vector)
{
    const segment_cache_t& tr = seg[TR];
    if (tr.read_lo > 102 || tr.read_hi < 103)
        return true;
    const uint32_t offset = guest_read<16, mode>(*this, tr.base + 102) - 32 + vector / 8;
    if (offset < tr.read_lo || offset > tr.read_hi)
        return true;
    return (guest_read<8, mode>(*this, tr.base + offset) >> (vector % 8)) & 1;
}

template <unsigned mode>
void i386_t::deliver_protected_in(unsigned kind, unsigned vector, unsigned error_code)
{
    if (kind == 2)
        return deliver_in<mode>(kind, vector, error_code);
    // There is no double fault: a fault while delivering an exception or an
    // external interrupt would otherwise escape the run loop as a bare guest
    // fault, or start an endless deliver-fault-deliver loop.
    const uint16_t cs = seg[CS].selector;
    const uint32_t at = eip;
    try {
        deliver_in<mode>(kind, vector, error_code);
    } catch (const i386_exception_t& fault) {
        fatal("Fault %02Xh (error %Xh) while delivering vector %02Xh at %04X:%08X\n", fault.vector, fault.error_code,
            vector, cs, at);
    }
}

template <unsigned mode>
void i386_t::deliver_in(unsigned kind, unsigned vector, unsigned error_code)
{
    // The frame and the final flags need the values from before the switch, so they are captured
    // before any state changes.
    const uint32_t flags = get_eflags();
    const uint32_t old_flags_sys = flags_sys;
    const uint16_t old_cs = seg[CS].selector;
    const uint32_t old_eip = eip;
    const bool from_v86 = flags_sys & eflags_vm;

    if (kind == 2 && from_v86) {
        if ((cr[4] & 1) && !vme_redirection_in<mode>(vector)) {
            if (vector * 4 + 3 > idt_limit)
                throw GP(0);
            const bool virtual_if = iopl(*this) < 3;
            uint32_t pushed = flags;
            // With IOPL below 3 the guest sees its virtual flag as IF: IF=1 with VIF=0 is pushed
            // as IF=0, with IOPL shown as 3. The real IF is then left alone and VIF cleared
            // instead.
            if (virtual_if)
                pushed = (pushed & ~eflags_if) | ((pushed & eflags_vif) ? eflags_if : 0) | eflags_iopl;
            const uint32_t new_ip = guest_read<16, mode>(*this, vector * 4);
            const uint32_t new_cs = guest_read<16, mode>(*this, vector * 4 + 2);
            stack_push<mode, 16>(*this, pushed);
            stack_push<mode, 16>(*this, old_cs);
            stack_push<mode, 16>(*this, old_eip);
            seg[CS].load_real(uint16_t(new_cs));
            eip = new_ip;
            flags_sys &= virtual_if ? ~(eflags_tf | eflags_vif) : ~(eflags_tf | eflags_if);
            return;
        }
        // INT n here becomes a general protection fault with error code 0; changing kind as well
        // skips the gate's DPL test and makes the error code get pushed.
        if (iopl(*this) < 3) {
            kind = 0;
            vector = 13;
            error_code = 0;
        }
    }
    // Bit 0 of an error code marks an event other than INT n, bit 1 an IDT index: an exception on
    // vector 14 gives 14 * 8 + 2 + 1 = 115.
    const unsigned ext = kind != 2;
    const bool error_due = pushes_error_code(kind, vector);
    const unsigned gate_code = vector * 8 + 2 + ext;

    if (vector * 8 + 7 > idt_limit)
        throw GP(gate_code);
    const uint32_t gate_lo = guest_read<32, mode>(*this, idt_base + vector * 8);
    const uint32_t gate_hi = guest_read<32, mode>(*this, idt_base + vector * 8 + 4);
    const unsigned type = (gate_hi >> 8) & 31;
    if (type != 5 && type != 6 && type != 7 && type != 14 && type != 15)
        throw GP(gate_code);
    if (kind == 2 && ((gate_hi >> 13) & 3) < cpl)
        throw GP(vector * 8 + 2);
    if (!(gate_hi & 0x8000))
        throw NP(gate_code);
    const unsigned sel = gate_lo >> 16;

    if (type == 5) {
        task_gate_switch_in<mode>(sel, kind, ext);
        if (error_due) {
            const uint32_t size = (seg[TR].raw_hi & 0x800) ? 4 : 2;
            const uint32_t top = (regs[ESP] - size) & stack_mask;
            if (top < seg[SS].read_lo || top + size - 1 > seg[SS].read_hi)
                throw stack_fault_t((seg[SS].selector & 0xFFFC) + ext);
            stack_push<mode>(*this, size == 4, error_code);
        }
        return;
    }

    const bool gate32 = type >= 14;
    const uint32_t offset = gate32 ? (gate_hi & 0xFFFF0000) | (gate_lo & 0xFFFF) : gate_lo & 0xFFFF;
    segment_cache_t code = null_segment_record;
    const unsigned code_address = fetch_in<mode>(code, sel, code_type_mask, false);
    const unsigned dpl = descriptor_dpl(code);
    if (!code_address || dpl > cpl)
        throw GP((sel & 0xFFFC) + ext);
    if (!descriptor_present(code))
        throw NP((sel & 0xFFFC) + ext);
    const uint32_t w = gate32 ? 4 : 2;

    if (!conforming_code(code) && dpl < cpl) {
        if (from_v86 && dpl != 0)
            throw GP((sel & 0xFFFC) + ext);
        const segment_cache_t& tr = seg[TR];
        const bool tss32 = tr.raw_hi & 0x800;
        // The ring 0 stack pointer sits at offset 4 in a 32-bit TSS and 2 in a 16-bit one, with SS
        // right after it.
        const uint32_t first = tss32 ? dpl * 8 + 4 : dpl * 4 + 2;
        if (tr.read_lo > first || first + 5 > tr.read_hi)
            throw TS((tr.selector & 0xFFFC) + ext);
        const uint32_t new_esp =
            tss32 ? guest_read<32, mode>(*this, tr.base + first) : guest_read<16, mode>(*this, tr.base + first);
        const unsigned new_ss = guest_read<16, mode>(*this, tr.base + first + (tss32 ? 4 : 2));
        segment_cache_t stack = null_segment_record;
        const unsigned stack_address = fetch_in<mode>(stack, new_ss, writable_data_type_mask, false);
        if (!stack_address || (new_ss & 3) != dpl || descriptor_dpl(stack) != dpl)
            throw TS((new_ss & 0xFFFC) + ext);
        if (!descriptor_present(stack))
            throw stack_fault_t((new_ss & 0xFFFC) + ext);
        // Room for the whole frame is tested before registers change. A 32-bit gate leaving
        // virtual-8086 mode with an error code needs 20 + 4 + 16 = 40 bytes.
        const uint32_t frame = w * 5 + (error_due ? w : 0) + (from_v86 ? 4 * w : 0);
        if (stack.read_lo > new_esp - frame || new_esp - 1 > stack.read_hi)
            throw stack_fault_t((new_ss & 0xFFFC) + ext);
        if (!within_bounds(code, offset))
            throw GP(ext);

        const uint16_t old_ss = seg[SS].selector;
        const uint32_t old_esp = regs[ESP];
        flags_sys &= ~eflags_vm;
        commit_in<mode>(SS, stack, stack_address);
        regs[ESP] = new_esp;
        code.selector = uint16_t((sel & 0xFFFC) | dpl);
        commit_in<mode>(CS, code, code_address);
        eip = gate32 ? offset & eip_mask : offset;
        if (from_v86) {
            // Virtual-8086 segment values are not protected-mode selectors, so they are saved and
            // the registers emptied before the handler runs.
            for (const unsigned slot : {GS, FS, DS, ES}) {
                stack_push<mode>(*this, gate32, seg[slot].selector);
                seg[slot] = null_segment_record;
            }
        }
        stack_push<mode>(*this, gate32, old_ss);
        stack_push<mode>(*this, gate32, old_esp);
    } else {
        // Leaving virtual-8086 mode requires a switch to ring 0, which this same-stack path does
        // not do.
        if (from_v86)
            throw GP((sel & 0xFFFC) + ext);
        const uint32_t frame = w * 3 + (error_due ? w : 0);
        const uint32_t top = (regs[ESP] - frame) & stack_mask;
        if (top < seg[SS].read_lo || top + frame - 1 > seg[SS].read_hi)
            throw stack_fault_t((seg[SS].selector & 0xFFFC) + ext);
        if (!within_bounds(code, offset))
            throw GP(ext);
        code.selector = uint16_t((sel & 0xFFFC) | cpl);
        commit_in<mode>(CS, code, code_address);
        eip = offset & eip_mask;
    }
    stack_push<mode>(*this, gate32, flags);
    stack_push<mode>(*this, gate32, old_cs);
    stack_push<mode>(*this, gate32, old_eip);
    if (error_due)
        stack_push<mode>(*this, gate32, error_code);
    // Odd types are trap gates and keep IF; even ones clear it. Old flags 0x3202 become 0x3002
    // through type 14 but stay 0x3202 through type 15. TF and VM are dropped either way.
    flags_sys = (old_flags_sys & ((type & 1) ? 0x3C3200 : 0x3C3000)) | 2;
}

template void i386_t::deliver_in<0>(unsigned, unsigned, unsigned);
template void i386_t::deliver_in<4>(unsigned, unsigned, unsigned);

bool i386_t::vme_redirection_bit(unsigned vector) { return vme_redirection_in<0>(vector); }

void i386_t::deliver_interrupt_protected(unsigned kind, unsigned vector, unsigned error_code)
{
    deliver_protected_in<0>(kind, vector, error_code);
}

void i386_t::deliver_interrupt_protected_flat(unsigned kind, unsigned vector, unsigned error_code)
{
    deliver_protected_in<4>(kind, vector, error_code);
}

} // namespace i386
