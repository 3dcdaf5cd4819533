/*
 * Carries out a far jump according to what the selector names. Outside protected mode it simply
 * loads CS. Otherwise the fetched descriptor leads straight into a code segment, through a call
 * gate to the code segment behind it, or into a task switch. The privilege and presence checks
 * come before CS is loaded, and a code segment is entered at the present CPL. The public entries
 * differ only in the mode they fix.
 */
#include "cpu/far_transfer.h"

namespace i386 {

template <unsigned mode>
void i386_t::far_jmp_in(unsigned selector, unsigned offset)
{
    selector &= 0xFFFF;
    if (!protected_mode(*this)) {
        load_segment_in<mode>(CS, selector);
        eip = offset & eip_mask;
        return;
    }
    segment_cache_t record = null_segment_record;
    const unsigned address = fetch_transfer_target<mode>(*this, record, selector, far_transfer_type_mask, false);
    const uint32_t type = (record.raw_hi >> 8) & 31;

    if (type >= 24) {
        check_far_code_target(*this, record, selector);
        enter_code_segment<mode>(*this, record, selector, address, cpl, offset);
        return;
    }

    check_far_gate(*this, record, selector);
    if (type == 4 || type == 12) {
        const unsigned target = record.raw_lo >> 16;
        segment_cache_t code = null_segment_record;
        const unsigned code_address = fetch_transfer_target<mode>(*this, code, target, code_type_mask, true);
        const unsigned code_dpl = descriptor_dpl(code);
        // A jump through a gate cannot change privilege: at CPL 3 a non-conforming target of DPL 0
        // raises #GP.
        if (conforming_code(code) ? code_dpl > cpl : code_dpl != cpl)
            throw GP(target & 0xFFFC);
        if (!descriptor_present(code))
            throw NP(target & 0xFFFC);
        // The gate supplies the offset; the instruction's own is ignored.
        enter_code_segment<mode>(*this, code, target, code_address, cpl, call_gate_offset(record));
        return;
    }

    far_task_transfer<mode>(*this, record, address, 3);
}

template void i386_t::far_jmp_in<0>(unsigned, unsigned);
template void i386_t::far_jmp_in<4>(unsigned, unsigned);

void i386_t::far_jmp(unsigned selector, unsigned offset) { far_jmp_in<0>(selector, offset); }
void i386_t::far_jmp_flat(unsigned selector, unsigned offset) { far_jmp_in<4>(selector, offset); }

} // namespace i386
