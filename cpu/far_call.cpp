#include "cpu/guest_access.h"

namespace i386 {

namespace {

template <unsigned width_bits>
void push(i386_t& cpu, uint32_t value)
{
    if constexpr (width_bits == 32)
        cpu.stack_push32(value);
    else
        cpu.stack_push16(value);
}

} // namespace

template <unsigned operand_bits>
void i386_t::far_call(unsigned selector, unsigned offset)
{
    selector &= 0xFFFF;
    const uint16_t old_cs = seg[CS].selector;
    const uint32_t old_eip = eip;
    if (!protected_mode(*this)) {
        push<operand_bits>(*this, old_cs);
        push<operand_bits>(*this, old_eip);
        load_segment(CS, selector);
        eip = offset & eip_mask;
        return;
    }
    const unsigned rpl = selector & 3, sel = selector & 0xFFFC;
    segment_cache_t record = null_segment_record;
    const unsigned address = fetch_descriptor(record, selector, far_transfer_type_mask, false);
    if (!address)
        throw GP(sel);
    const unsigned dpl = descriptor_dpl(record);

    if ((record.raw_hi & 0x1800) == 0x1800) {
        if (conforming_code(record) ? dpl > cpl : (rpl > cpl || dpl != cpl))
            throw GP(sel);
        if (!descriptor_present(record))
            throw NP(sel);
        push<operand_bits>(*this, old_cs);
        push<operand_bits>(*this, old_eip);
        record.selector = uint16_t(sel | cpl);
        commit_segment(CS, record, address);
        eip = offset & eip_mask;
        return;
    }

    if ((record.raw_hi & 0x1700) == 0x0400) {
        if (rpl > dpl || dpl < cpl)
            throw GP(sel);
        if (!descriptor_present(record))
            throw NP(sel);
        const unsigned target = record.raw_lo >> 16;
        segment_cache_t code = null_segment_record;
        const unsigned code_address = fetch_descriptor(code, target, code_type_mask, false);
        if (!code_address)
            throw GP(target & 0xFFFC);
        const unsigned code_dpl = descriptor_dpl(code);
        if (code_dpl > cpl)
            throw GP(target & 0xFFFC);
        if (!descriptor_present(code))
            throw NP(target & 0xFFFC);
        // Both gate sizes take the high word, so a 16-bit gate into a 32-bit
        // segment can reach past FFFFh.
        const uint32_t new_offset = (record.raw_hi & 0xFFFF0000) | (record.raw_lo & 0xFFFF);
        const bool gate32 = record.raw_hi & 0x800;

        if (conforming_code(code) || code_dpl == cpl) {
            code.selector = uint16_t((target & 0xFFFC) | cpl);
            commit_segment(CS, code, code_address);
            eip = new_offset & eip_mask;
            if (gate32) {
                stack_push32(old_cs);
                stack_push32(old_eip);
            } else {
                stack_push16(old_cs);
                stack_push16(old_eip);
            }
            return;
        }

        const unsigned n = code_dpl;
        const segment_cache_t& tr = seg[TR];
        const bool tss32 = (tr.raw_hi & 0x1800) == 0x0800;
        const uint32_t first = tss32 ? 4 + 8 * n : 2 + 4 * n;
        if (tr.read_lo > first || first + 5 > tr.read_hi)
            throw TS(tr.selector & 0xFFFC);
        const unsigned new_ss = guest_read<16>(*this, tr.base + first + (tss32 ? 4 : 2));
        const uint32_t new_esp = tss32 ? guest_read<32>(*this, tr.base + first) : guest_read<16>(*this, tr.base + first);
        segment_cache_t stack = null_segment_record;
        const unsigned stack_address = fetch_descriptor(stack, new_ss, writable_data_type_mask, false);
        if (!stack_address || (new_ss & 3) != n)
            throw TS(new_ss & 0xFFFC);
        if (descriptor_dpl(stack) != n)
            throw TS(new_ss & 0xFFFC);
        if (!descriptor_present(stack))
            throw stack_fault_t(new_ss & 0xFFFC);
        const uint32_t count = record.raw_hi & 0x1F, w = gate32 ? 4 : 2;
        if (stack.read_lo > new_esp - count * w - 4 * w || new_esp - 1 > stack.read_hi)
            throw stack_fault_t(new_ss & 0xFFFC);
        const uint32_t checked_offset = gate32 ? new_offset : new_offset & 0xFFFF;
        if (checked_offset < code.read_lo || checked_offset > code.read_hi)
            throw GP(0);

        const uint16_t old_ss = seg[SS].selector;
        const uint32_t old_esp = regs[ESP], old_base = seg[SS].base, old_mask = stack_mask;
        commit_segment(SS, stack, stack_address);
        regs[ESP] = new_esp;
        code.selector = uint16_t((target & 0xFFFC) | n);
        commit_segment(CS, code, code_address);
        eip = new_offset & eip_mask;
        if (gate32) {
            stack_push32(old_ss);
            stack_push32(old_esp);
            for (uint32_t k = count; k-- > 0;)
                stack_push32(guest_read<32>(*this, old_base + ((old_esp + k * 4) & old_mask)));
            stack_push32(old_cs);
            stack_push32(old_eip);
        } else {
            stack_push16(old_ss);
            stack_push16(old_esp);
            for (uint32_t k = count; k-- > 0;)
                stack_push16(guest_read<16>(*this, old_base + ((old_esp + k * 2) & old_mask)));
            stack_push16(old_cs);
            stack_push16(old_eip);
        }
        return;
    }

    if ((record.raw_hi & 0x1F00) == 0x0500) {
        if (dpl < rpl || dpl < cpl)
            throw GP(sel);
        if (!descriptor_present(record))
            throw NP(sel);
        const unsigned tss = record.raw_lo >> 16;
        if (tss & 4)
            throw GP(tss & 0xFFFC);
        segment_cache_t task = null_segment_record;
        const unsigned task_address = fetch_descriptor(task, tss, available_tss_type_mask, false);
        if (!task_address)
            throw GP(tss & 0xFFFC);
        if (!descriptor_present(task))
            throw NP(tss & 0xFFFC);
        task_switch(task, task_address, 4);
        return;
    }

    if (dpl < cpl || dpl < rpl)
        throw GP(sel);
    if (!descriptor_present(record))
        throw NP(sel);
    task_switch(record, address, 4);
}

template void i386_t::far_call<16>(unsigned, unsigned);
template void i386_t::far_call<32>(unsigned, unsigned);

void i386_t::far_call_o16a16(unsigned selector, unsigned offset) { far_call<16>(selector, offset); }

} // namespace i386
