/*
 * Switches tasks through the TSS: the outgoing registers are written to the old TSS, the incoming
 * descriptor is marked busy, and the new registers, LDT and segments are loaded. Direct switches
 * enter at task_switch or task_switch_flat, which pick mode 0 or 4; task gates first validate
 * their selector in task_gate_switch_in. Both paths meet in task_switch_in, whose steps depend on
 * their order, because later reads go through the TR, page tables and LDT set earlier.
 */
#include "cpu/guest_access.h"

namespace i386 {

namespace {

constexpr unsigned reason_jmp = 3;
constexpr unsigned reason_iret = 5;

bool is_tss32(const segment_cache_t& record) { return record.raw_hi & 0x800; }
// A limit is the last valid offset, so 103 stands for the 104 bytes of a 32-bit TSS and 43 for the
// 44 bytes of a 16-bit one.
uint32_t minimum_limit(const segment_cache_t& record) { return is_tss32(record) ? 103 : 43; }

// A task entered with VM set gets V86 segments: base selector x 16 and the
// 64 KiB ranges of a real-mode data segment.
segment_cache_t v86_segment(unsigned selector)
{
    segment_cache_t record = reset_data_segment_record;
    record.selector = uint16_t(selector);
    // Selector 0x1234 gives base 0x12340.
    record.base = uint32_t(selector & 0xFFFF) << 4;
    return record;
}

// LDTR follows the protected-mode rules of a segment load, checked as at
// CPL 0 and outside V86 mode: the outgoing task's level must not keep a task
// of CPL 3 or a V86 task from entering one with an LDT of DPL 0, or with none.
template <unsigned mode>
void load_task_ldt(i386_t& cpu, unsigned selector)
{
    const uint8_t cpl = cpu.cpl;
    const uint32_t vm = cpu.flags_sys & eflags_vm;
    cpu.cpl = 0;
    cpu.flags_sys &= ~eflags_vm;
    try {
        cpu.load_segment_in<mode>(LDTR, selector);
    } catch (...) {
        // CPL and VM are put back on this path too, so the fault leaves with the task's own
        // privilege state and not the borrowed CPL 0.
        cpu.cpl = cpl;
        cpu.flags_sys |= vm;
        throw;
    }
    cpu.cpl = cpl;
    cpu.flags_sys |= vm;
}

} // namespace

template <unsigned mode>
void i386_t::task_switch_in(const segment_cache_t& incoming, unsigned descriptor_address, unsigned reason)
{
    const uint16_t old_selector = seg[TR].selector;
    segment_cache_t old_record = null_segment_record;
    // The outgoing descriptor is read again and must still be a busy TSS of sufficient size. Its
    // address is kept because the busy bit may have to be cleared through it later.
    const unsigned old_address = fetch_in<mode>(old_record, old_selector, busy_tss_type_mask, false);
    if (!old_address || descriptor_limit(old_record) < minimum_limit(old_record))
        throw TS(old_selector & 0xFFFC);

    // From here on a fault keeps whatever the switch has done so far.
    task_switch_begun = true;
    const uint32_t old_base = seg[TR].base;
    uint32_t flags = get_eflags();
    // Only the saved image loses NT: a task left by IRET has finished its nesting and must not
    // seem nested when it is next entered.
    if (reason == reason_iret)
        flags &= ~eflags_nt;
    if (is_tss32(old_record)) {
        guest_write<32, mode>(*this, old_base + 32, eip);
        guest_write<32, mode>(*this, old_base + 36, flags);
        for (unsigned i = 0; i < 8; i++)
            guest_write<32, mode>(*this, old_base + 40 + 4 * i, regs[i]);
        // Slots follow the order of the TSS fields, so ES goes to offset 72 and GS, slot 5, to 92.
        for (unsigned slot = ES; slot <= GS; slot++)
            guest_write<32, mode>(*this, old_base + 72 + 4 * slot, seg[slot].selector);
        guest_write<32, mode>(*this, old_base + 96, seg[LDTR].selector);
    } else {
        guest_write<16, mode>(*this, old_base + 14, eip);
        guest_write<16, mode>(*this, old_base + 16, flags);
        for (unsigned i = 0; i < 8; i++)
            guest_write<16, mode>(*this, old_base + 18 + 2 * i, regs[i]);
        for (unsigned slot = ES; slot <= DS; slot++)
            guest_write<16, mode>(*this, old_base + 34 + 2 * slot, seg[slot].selector);
        guest_write<16, mode>(*this, old_base + 42, seg[LDTR].selector);
    }

    seg[TR] = incoming;
    // Bit 9 of the high dword is the busy bit. It is set in the cached record and in the
    // descriptor in memory, so that the two agree.
    seg[TR].raw_hi |= 0x200;
    guest_write<32, mode>(*this, descriptor_address + 4, seg[TR].raw_hi);
    // Checked only after TR has changed, so this fault is raised with the old state already saved
    // and the incoming task current.
    if (descriptor_limit(incoming) < minimum_limit(incoming))
        throw TS(incoming.selector & 0xFFFC);

    const uint32_t base = incoming.base;
    uint32_t new_eip;
    unsigned selectors[7]; // ES CS SS DS FS GS, then the LDT
    if (is_tss32(incoming)) {
        if (mode == 0 && (cr[0] & 0x80000000)) {
            // Everything after CR3 is read through the new page tables; the
            // flat guest space has none, so there the field is ignored.
            cr[3] = guest_read<32, mode>(*this, base + 28);
            flush_tlb();
        }
        new_eip = guest_read<32, mode>(*this, base + 32);
        set_eflags(guest_read<32, mode>(*this, base + 36));
        for (unsigned i = 0; i < 8; i++)
            regs[i] = guest_read<32, mode>(*this, base + 40 + 4 * i);
        // The seventh read, at 72 + 24 = 96, is the LDT selector.
        for (unsigned i = 0; i < 7; i++)
            selectors[i] = guest_read<16, mode>(*this, base + 72 + 4 * i);
    } else {
        new_eip = guest_read<16, mode>(*this, base + 14);
        set_flags16(uint16_t(guest_read<16, mode>(*this, base + 16)));
        // A 16-bit TSS holds low halves only, so the upper halves carry over: 0x12345678 with a
        // saved 0xABCD becomes 0x1234ABCD.
        for (unsigned i = 0; i < 8; i++)
            regs[i] = (regs[i] & 0xFFFF0000) | guest_read<16, mode>(*this, base + 18 + 2 * i);
        for (unsigned i = 0; i < 4; i++)
            selectors[i] = guest_read<16, mode>(*this, base + 34 + 2 * i);
        // A 16-bit TSS has no FS or GS fields. The current selectors fill the gap because the V86
        // loop below reads all six entries.
        selectors[FS] = seg[FS].selector;
        selectors[GS] = seg[GS].selector;
        selectors[6] = guest_read<16, mode>(*this, base + 42);
    }

    // JMP and IRET abandon the outgoing task, so its descriptor becomes available again. For other
    // reasons it stays busy, and the new task gets NT and a back link to it at offset 0. NT has to
    // be set after the incoming flags are loaded, which would otherwise overwrite it.
    if (reason == reason_jmp || reason == reason_iret) {
        guest_write<32, mode>(*this, old_address + 4, old_record.raw_hi & ~0x200u);
    } else {
        flags_sys |= eflags_nt;
        guest_write<16, mode>(*this, base, old_selector);
    }
    // Sets CR0.TS, which marks the x87 state as possibly belonging to another task.
    cr[0] |= 8;

    // The LDT comes first because the selectors loaded below may refer to it.
    load_task_ldt<mode>(*this, selectors[6]);
    if (flags_sys & eflags_vm) {
        for (unsigned slot = ES; slot <= GS; slot++)
            seg[slot] = v86_segment(selectors[slot]);
        select_handler_table();
        eip = new_eip & eip_mask;
        return;
    }

    segment_cache_t code = null_segment_record;
    const unsigned code_address = fetch_in<mode>(code, selectors[CS], code_type_mask, false);
    if (!code_address)
        throw TS(selectors[CS] & 0xFFFC);
    commit_in<mode>(CS, code, code_address);
    eip = new_eip & eip_mask;
    load_segment_in<mode>(SS, selectors[SS]);
    load_segment_in<mode>(ES, selectors[ES]);
    load_segment_in<mode>(DS, selectors[DS]);
    if (is_tss32(incoming)) {
        load_segment_in<mode>(FS, selectors[FS]);
        load_segment_in<mode>(GS, selectors[GS]);
    }
}

template void i386_t::task_switch_in<0>(const segment_cache_t&, unsigned, unsigned);
template void i386_t::task_switch_in<4>(const segment_cache_t&, unsigned, unsigned);

template <unsigned mode>
void i386_t::task_gate_switch_in(unsigned selector, unsigned reason, unsigned ext)
{
    // The error code drops the RPL and adds ext: selector 0x2B with ext 1 gives 0x29.
    const unsigned code = (selector & 0xFFFC) + ext;
    // A TSS lives in the GDT only.
    if (selector & 4)
        throw GP(code);
    segment_cache_t task = null_segment_record;
    const unsigned task_address = fetch_in<mode>(task, selector, available_tss_type_mask, false);
    if (!task_address)
        throw GP(code);
    if (!descriptor_present(task))
        throw NP(code);
    task_switch_in<mode>(task, task_address, reason);
}

template void i386_t::task_gate_switch_in<0>(unsigned, unsigned, unsigned);
template void i386_t::task_gate_switch_in<4>(unsigned, unsigned, unsigned);

void i386_t::task_switch(const segment_cache_t& incoming, unsigned descriptor_address, unsigned reason)
{
    task_switch_in<0>(incoming, descriptor_address, reason);
}

void i386_t::task_switch_flat(const segment_cache_t& incoming, unsigned descriptor_address, unsigned reason)
{
    task_switch_in<4>(incoming, descriptor_address, reason);
}

} // namespace i386
