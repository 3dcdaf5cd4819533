#include "cpu/guest_access.h"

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
    const unsigned rpl = selector & 3, sel = selector & 0xFFFC;
    segment_cache_t record = null_segment_record;
    const unsigned address = fetch_in<mode>(record, selector, far_transfer_type_mask, false);
    if (!address)
        throw GP(sel);
    const unsigned dpl = descriptor_dpl(record);
    const uint32_t type = (record.raw_hi >> 8) & 31;

    if (type >= 24) {
        if (conforming_code(record) ? dpl > cpl : (rpl > cpl || dpl != cpl))
            throw GP(sel);
        if (!descriptor_present(record))
            throw NP(sel);
        record.selector = uint16_t(sel | cpl);
        commit_in<mode>(CS, record, address);
        eip = offset & eip_mask;
        return;
    }

    if (type == 4 || type == 12) {
        if (rpl > dpl || dpl < cpl)
            throw GP(sel);
        if (!descriptor_present(record))
            throw NP(sel);
        const unsigned target = record.raw_lo >> 16;
        segment_cache_t code = null_segment_record;
        const unsigned code_address = fetch_in<mode>(code, target, code_type_mask, true);
        if (!code_address)
            throw GP(target & 0xFFFC);
        const unsigned code_dpl = descriptor_dpl(code);
        if (conforming_code(code) ? code_dpl > cpl : code_dpl != cpl)
            throw GP(target & 0xFFFC);
        if (!descriptor_present(code))
            throw NP(target & 0xFFFC);
        // A jump takes only the low word of a 16-bit gate's offset.
        const uint32_t new_offset =
            type == 12 ? (record.raw_hi & 0xFFFF0000) | (record.raw_lo & 0xFFFF) : record.raw_lo & 0xFFFF;
        code.selector = uint16_t((target & 0xFFFC) | cpl);
        commit_in<mode>(CS, code, code_address);
        eip = new_offset & eip_mask;
        return;
    }

    if (dpl < rpl || dpl < cpl)
        throw GP(sel);
    if (!descriptor_present(record))
        throw NP(sel);
    if (type == 5) {
        task_gate_switch_in<mode>(record.raw_lo >> 16, 3);
        return;
    }
    task_switch_in<mode>(record, address, 3);
}

template void i386_t::far_jmp_in<0>(unsigned, unsigned);
template void i386_t::far_jmp_in<4>(unsigned, unsigned);

void i386_t::far_jmp(unsigned selector, unsigned offset) { far_jmp_in<0>(selector, offset); }
void i386_t::far_jmp_flat(unsigned selector, unsigned offset) { far_jmp_in<4>(selector, offset); }

} // namespace i386
