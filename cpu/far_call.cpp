/*
 * Performs far calls: it saves the caller's CS and eip on the stack and moves execution to a new
 * code segment. With protected mode off, the selector is loaded directly; otherwise the fetched
 * descriptor decides between a code segment, a call gate and a task transfer. A call gate into
 * more privileged code also switches to the stack named in the current TSS. Failed checks throw
 * guest faults. The public entry points differ only in the mode and operand size they pass to the
 * shared template.
 */
#include "cpu/far_transfer.h"

namespace i386 {

namespace {

template <unsigned mode, unsigned bits>
void push_return_address(i386_t& cpu, uint16_t cs, uint32_t eip)
{
    stack_push<mode, bits>(cpu, cs);
    stack_push<mode, bits>(cpu, eip);
}

// The inner stack's first slots after a call to a more privileged level:
// the caller's SS:ESP, then `count` parameters copied from its stack.
template <unsigned mode, unsigned bits>
void push_outer_stack(i386_t& cpu, uint16_t ss, uint32_t esp, uint32_t base, uint32_t mask, uint32_t count)
{
    stack_push<mode, bits>(cpu, ss);
    stack_push<mode, bits>(cpu, esp);
    // Copies from the highest slot down, so the parameters keep their order: with count 2 and 32
    // bits, esp+4 is pushed first, then esp. The mask wraps the offset before the old base is
    // added.
    for (uint32_t k = count; k-- > 0;)
        stack_push<mode, bits>(cpu, guest_read<bits, mode>(cpu, base + ((esp + k * (bits / 8)) & mask)));
}

} // namespace

template <unsigned mode, unsigned operand_bits>
void i386_t::far_call_in(unsigned selector, unsigned offset)
{
    selector &= 0xFFFF;
    const uint16_t old_cs = seg[CS].selector;
    const uint32_t old_eip = eip;
    if (!protected_mode(*this)) {
        // Pushing first means a throwing push leaves CS and eip unchanged.
        push_return_address<mode, operand_bits>(*this, old_cs, old_eip);
        load_segment_in<mode>(CS, selector);
        eip = offset & eip_mask;
        return;
    }
    segment_cache_t record = null_segment_record;
    const unsigned address = fetch_transfer_target<mode>(*this, record, selector, far_transfer_type_mask, false);

    if ((record.raw_hi & 0x1800) == 0x1800) {
        check_far_code_target(*this, record, selector);
        push_return_address<mode, operand_bits>(*this, old_cs, old_eip);
        enter_code_segment<mode>(*this, record, selector, address, cpl, offset);
        return;
    }

    check_far_gate(*this, record, selector);
    if ((record.raw_hi & 0x1700) == 0x0400) {
        const unsigned target = record.raw_lo >> 16;
        segment_cache_t code = null_segment_record;
        const unsigned code_address = fetch_transfer_target<mode>(*this, code, target, code_type_mask, false);
        const unsigned code_dpl = descriptor_dpl(code);
        // A gate can't lead to less privileged code: cpl 0 with a DPL 3 target throws. The error
        // code drops the selector's low two bits, so 2Bh reports 28h.
        if (code_dpl > cpl)
            throw GP(target & 0xFFFC);
        if (!descriptor_present(code))
            throw NP(target & 0xFFFC);
        // The entry point comes from the gate; the instruction's own offset is ignored. Slot width
        // likewise follows the gate, not operand_bits.
        const uint32_t new_offset = call_gate_offset(record);
        const bool gate32 = record.raw_hi & 0x800;

        // Conforming or equal-privilege code runs at the current cpl, so the stack stays.
        if (conforming_code(code) || code_dpl == cpl) {
            enter_code_segment<mode>(*this, code, target, code_address, cpl, new_offset);
            if (gate32)
                push_return_address<mode, 32>(*this, old_cs, old_eip);
            else
                push_return_address<mode, 16>(*this, old_cs, old_eip);
            return;
        }

        const unsigned n = code_dpl;
        const segment_cache_t& tr = seg[TR];
        const bool tss32 = (tr.raw_hi & 0x1800) == 0x0800;
        // For n = 1, a 32-bit TSS holds ESP at 12 and SS at 16; a 16-bit one holds SP at 6 and SS
        // at 8.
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
        // Room for the parameters plus old SS, ESP, CS and eip: a 32-bit gate with count 2 needs 8
        // + 16 = 24 bytes.
        if (stack.read_lo > new_esp - count * w - 4 * w || new_esp - 1 > stack.read_hi)
            throw stack_fault_t(new_ss & 0xFFFC);
        if (!within_bounds(code, new_offset))
            throw GP(0);

        // Saved before SS and ESP are replaced, because the parameters are still read from the old
        // stack.
        const uint16_t old_ss = seg[SS].selector;
        const uint32_t old_esp = regs[ESP], old_base = seg[SS].base, old_mask = stack_mask;
        commit_in<mode>(SS, stack, stack_address);
        regs[ESP] = new_esp;
        enter_code_segment<mode>(*this, code, target, code_address, n, new_offset);
        if (gate32) {
            push_outer_stack<mode, 32>(*this, old_ss, old_esp, old_base, old_mask, count);
            push_return_address<mode, 32>(*this, old_cs, old_eip);
        } else {
            push_outer_stack<mode, 16>(*this, old_ss, old_esp, old_base, old_mask, count);
            push_return_address<mode, 16>(*this, old_cs, old_eip);
        }
        return;
    }

    // Descriptors that are neither code segments nor call gates end here.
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

// The template bodies live in this .cpp, so other sources can link only against these instantiated
// widths.
template void i386_t::far_call<16>(unsigned, unsigned);
template void i386_t::far_call<32>(unsigned, unsigned);
template void i386_t::far_call_flat<16>(unsigned, unsigned);
template void i386_t::far_call_flat<32>(unsigned, unsigned);

void i386_t::far_call_o16a16(unsigned selector, unsigned offset) { far_call<16>(selector, offset); }

} // namespace i386
