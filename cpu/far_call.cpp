#include "cpu/far_transfer.h"

namespace i386 {

template <unsigned mode, unsigned operand_bits>
void i386_t::far_call_in(unsigned selector, unsigned offset)
{
    selector &= 0xFFFF;
    const uint16_t old_cs = seg[CS].selector;
    const uint32_t old_eip = eip;
    if (!protected_mode(*this)) {
        stack_push<mode, operand_bits>(*this, old_cs);
        stack_push<mode, operand_bits>(*this, old_eip);
        load_segment_in<mode>(CS, selector);
        eip = offset & eip_mask;
        return;
    }
    segment_cache_t record = null_segment_record;
    const unsigned address = fetch_in<mode>(record, selector, far_transfer_type_mask, false);
    if (!address)
        throw GP(selector & 0xFFFC);

    if ((record.raw_hi & 0x1800) == 0x1800) {
        check_far_code_target(*this, record, selector);
        stack_push<mode, operand_bits>(*this, old_cs);
        stack_push<mode, operand_bits>(*this, old_eip);
        record.selector = uint16_t((selector & 0xFFFC) | cpl);
        commit_in<mode>(CS, record, address);
        eip = offset & eip_mask;
        return;
    }

    check_far_gate(*this, record, selector);
    if ((record.raw_hi & 0x1700) == 0x0400) {
        const unsigned target = record.raw_lo >> 16;
        segment_cache_t code = null_segment_record;
        const unsigned code_address = fetch_in<mode>(code, target, code_type_mask, false);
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
            commit_in<mode>(CS, code, code_address);
            eip = new_offset & eip_mask;
            if (gate32) {
                stack_push<mode, 32>(*this, old_cs);
                stack_push<mode, 32>(*this, old_eip);
            } else {
                stack_push<mode, 16>(*this, old_cs);
                stack_push<mode, 16>(*this, old_eip);
            }
            return;
        }

        const unsigned n = code_dpl;
        const segment_cache_t& tr = seg[TR];
        const bool tss32 = (tr.raw_hi & 0x1800) == 0x0800;
        const uint32_t first = tss32 ? 4 + 8 * n : 2 + 4 * n;
        if (tr.read_lo > first || first + 5 > tr.read_hi)
            throw TS(tr.selector & 0xFFFC);
        const unsigned new_ss = guest_read<16, mode>(*this, tr.base + first + (tss32 ? 4 : 2));
        const uint32_t new_esp =
            tss32 ? guest_read<32, mode>(*this, tr.base + first) : guest_read<16, mode>(*this, tr.base + first);
        segment_cache_t stack = null_segment_record;
        const unsigned stack_address = fetch_in<mode>(stack, new_ss, writable_data_type_mask, false);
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
        commit_in<mode>(SS, stack, stack_address);
        regs[ESP] = new_esp;
        code.selector = uint16_t((target & 0xFFFC) | n);
        commit_in<mode>(CS, code, code_address);
        eip = new_offset & eip_mask;
        if (gate32) {
            stack_push<mode, 32>(*this, old_ss);
            stack_push<mode, 32>(*this, old_esp);
            for (uint32_t k = count; k-- > 0;)
                stack_push<mode, 32>(*this, guest_read<32, mode>(*this, old_base + ((old_esp + k * 4) & old_mask)));
            stack_push<mode, 32>(*this, old_cs);
            stack_push<mode, 32>(*this, old_eip);
        } else {
            stack_push<mode, 16>(*this, old_ss);
            stack_push<mode, 16>(*this, old_esp);
            for (uint32_t k = count; k-- > 0;)
                stack_push<mode, 16>(*this, guest_read<16, mode>(*this, old_base + ((old_esp + k * 2) & old_mask)));
            stack_push<mode, 16>(*this, old_cs);
            stack_push<mode, 16>(*this, old_eip);
        }
        return;
    }

    far_task_transfer<mode>(*this, record, address, 4);
}

template <unsigned operand_bits>
void i386_t::far_call(unsigned selector, unsigned offset)
{
    far_call_in<0, operand_bits>(selector, offset);
}

template <unsigned operand_bits>
void i386_t::far_call_flat(unsigned selector, unsigned offset)
{
    far_call_in<4, operand_bits>(selector, offset);
}

template void i386_t::far_call<16>(unsigned, unsigned);
template void i386_t::far_call<32>(unsigned, unsigned);
template void i386_t::far_call_flat<16>(unsigned, unsigned);
template void i386_t::far_call_flat<32>(unsigned, unsigned);

void i386_t::far_call_o16a16(unsigned selector, unsigned offset) { far_call<16>(selector, offset); }

} // namespace i386
