/*
 * Runs far jumps, calls, returns, IRET, ENTER, segment loads and the selector queries, and turns
 * C++ exceptions into return values. Transfers and ENTER go through guarded_transfer, which
 * captures a fault and restores the saved registers unless a task switch has begun. Segment loads
 * only capture the exception, and the queries report a failed fetch as not visible. The template
 * argument mode is 0 for the o/a entries and 4 for the flat ones.
 */
#include "cpu/guest_access.h"
#include "cpu/transfer_guard.h"

namespace i386 {

namespace {

// The interface hears of the return only once IRET has completed. Both calls share one guard, so
// an exception from interrupt_return also rolls the registers back, unless a task switch has
// begun.
template <unsigned mode, unsigned operand_bits>
uint32_t iret_and_tell(i386_t& cpu)
{
    return guarded_transfer(cpu, [&] {
        cpu.iret_in<mode, operand_bits>();
        cpu.iface->interrupt_return();
    });
}

// Only the nesting level modulo 32 counts, as on the 80386: level 33
// builds the frame of level 1.
template <unsigned mode, unsigned operand_bits>
uint32_t enter(i386_t& cpu, unsigned size, unsigned nesting)
{
    const unsigned level = nesting % 32;
    return guarded_transfer(cpu, [&] {
        constexpr uint32_t w = operand_bits / 8;
        // The B bit of the SS descriptor, not the operand size, decides whether EBP is walked with
        // 32 or 16 bits.
        const bool wide_frame = protected_mode(cpu) && (cpu.seg[SS].raw_hi & 0x400000);
        auto push = [&](uint32_t value) { stack_push<mode, operand_bits>(cpu, value); };
        // Being a reference, this lets the walk below change the register itself; guarded_transfer
        // puts EBP back if a later access faults.
        uint32_t& ebp = cpu.regs[EBP];
        push(ebp);
        const uint32_t frame = operand_bits == 32 ? cpu.regs[ESP] : cpu.regs[ESP] & 0xFFFF;
        // Copies level - 1 frame pointers from the caller's frame: with 32-bit operands, a 32-bit
        // stack, level 3 and EBP 1000h, the dwords at FFCh and FF8h are pushed, and then frame.
        for (unsigned i = 1; i < level; i++) {
            // On a 16-bit stack only the low half moves, and it wraps: 0002h less 4 is FFFEh, with
            // the upper half kept.
            if (wide_frame)
                ebp -= w;
            else
                ebp = (ebp & 0xFFFF0000) | ((ebp - w) & 0xFFFF);
            const uint32_t pointer = wide_frame ? ebp : ebp & 0xFFFF;
            push(guest_read<operand_bits, mode>(cpu, stack_base<mode>(cpu) + pointer));
        }
        if (level >= 1)
            push(frame);
        // The locals are reserved last and only by moving ESP; their memory is not touched. With
        // level 0, size 20h and ESP 1000h, a 32-bit ENTER ends with EBP FFCh and ESP FDCh.
        if constexpr (operand_bits == 32) {
            ebp = frame;
            cpu.regs[ESP] -= size;
        } else {
            ebp = (ebp & 0xFFFF0000) | frame;
            cpu.regs[ESP] = (cpu.regs[ESP] & 0xFFFF0000) | ((cpu.regs[ESP] - size) & 0xFFFF);
        }
    });
}

// The descriptor address of a selector the queries may see, else 0.
template <unsigned mode>
unsigned visible_descriptor(i386_t& cpu, unsigned selector, uint32_t filter, segment_cache_t& record)
{
    try {
        // Outside protected mode no descriptor is fetched and nothing is visible. A fetch that
        // throws also gives 0, so the result alone does not tell a fault from a refused selector.
        return protected_mode(cpu) ? cpu.fetch_in<mode>(record, selector & 0xFFFF, filter, true) : 0;
    } catch (...) {
        capture_exception(cpu);
        return 0;
    }
}

} // namespace

// A jump pushes no return address, so far_jmp needs no operand width and the four entries share
// one body.
uint32_t i386_t::op_jmp_far_o32a32(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_jmp(s, o); });
}
uint32_t i386_t::op_jmp_far_o16a32(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_jmp(s, o); });
}
uint32_t i386_t::op_jmp_far_o32a16(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_jmp(s, o); });
}
uint32_t i386_t::op_jmp_far_o16a16(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_jmp(s, o); });
}

// A call pushes a return address, so the operand width picks the instantiation. The address width
// matters only for o16a16, which has its own routine.
uint32_t i386_t::op_call_far_o32a32(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_call<32>(s, o); });
}
uint32_t i386_t::op_call_far_o16a32(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_call<16>(s, o); });
}
uint32_t i386_t::op_call_far_o32a16(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_call<32>(s, o); });
}
uint32_t i386_t::op_call_far_o16a16(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_call_o16a16(s, o); });
}

uint32_t i386_t::op_retf_o32a32(unsigned imm)
{
    return guarded_transfer(*this, [&] { far_ret<32>(imm); });
}
uint32_t i386_t::op_retf_o16a32(unsigned imm)
{
    return guarded_transfer(*this, [&] { far_ret<16>(imm); });
}
uint32_t i386_t::op_retf_o32a16(unsigned imm)
{
    return guarded_transfer(*this, [&] { far_ret<32>(imm); });
}
uint32_t i386_t::op_retf_o16a16(unsigned imm)
{
    return guarded_transfer(*this, [&] { far_ret<16>(imm); });
}

uint32_t i386_t::op_iret_o32a32() { return iret_and_tell<0, 32>(*this); }
uint32_t i386_t::op_iret_o16a32() { return iret_and_tell<0, 16>(*this); }
uint32_t i386_t::op_iret_o32a16() { return iret_and_tell<0, 32>(*this); }
uint32_t i386_t::op_iret_o16a16() { return iret_and_tell<0, 16>(*this); }

// Unlike the transfers, this takes no snapshot: whatever load_segment changes before it throws
// stays changed.
uint32_t i386_t::op_load_segment(unsigned slot, unsigned selector)
{
    try {
        load_segment(slot, selector);
        return 0;
    } catch (...) {
        capture_exception(*this);
        return 0xFFFFFFFF;
    }
}

uint32_t i386_t::op_enter_o32a32(unsigned size, unsigned level) { return enter<0, 32>(*this, size, level); }
uint32_t i386_t::op_enter_o16a32(unsigned size, unsigned level) { return enter<0, 16>(*this, size, level); }
uint32_t i386_t::op_enter_o32a16(unsigned size, unsigned level) { return enter<0, 32>(*this, size, level); }
uint32_t i386_t::op_enter_o16a16(unsigned size, unsigned level) { return enter<0, 16>(*this, size, level); }

namespace {

// Keeps the access-rights bytes: a high dword of 12CF9B34h gives 00CF9B00h. The low byte of a real
// result is 0, so FFFFFFFFh can only mean not visible.
template <unsigned mode>
uint32_t lar(i386_t& cpu, unsigned selector)
{
    segment_cache_t record = null_segment_record;
    return visible_descriptor<mode>(cpu, selector, 0xFFFF1A3E, record) ? record.raw_hi & 0x00FFFF00 : 0xFFFFFFFF;
}

template <unsigned mode>
uint32_t lsl(i386_t& cpu, unsigned selector)
{
    // A limit of 0 reads as "not visible".
    segment_cache_t record = null_segment_record;
    return visible_descriptor<mode>(cpu, selector, 0xFFFF0A0E, record) ? descriptor_limit(record) : 0;
}

template <unsigned mode>
uint32_t verr_verw(i386_t& cpu, unsigned selector, unsigned write)
{
    segment_cache_t record = null_segment_record;
    return visible_descriptor<mode>(cpu, selector, write ? 0x00CC0000 : 0xCCFF0000, record) ? 1 : 0;
}

} // namespace

uint32_t i386_t::op_lar(unsigned selector) { return lar<0>(*this, selector); }
uint32_t i386_t::op_lsl(unsigned selector) { return lsl<0>(*this, selector); }
uint32_t i386_t::op_verr_verw(unsigned selector, unsigned write) { return verr_verw<0>(*this, selector, write); }
uint32_t i386_t::op_lar_flat(unsigned selector) { return lar<4>(*this, selector); }
uint32_t i386_t::op_lsl_flat(unsigned selector) { return lsl<4>(*this, selector); }
uint32_t i386_t::op_verr_verw_flat(unsigned selector, unsigned write) { return verr_verw<4>(*this, selector, write); }

uint32_t i386_t::op_jmp_far_flat32(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_jmp_flat(s, o); });
}
uint32_t i386_t::op_jmp_far_flat16(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_jmp_flat(s, o); });
}
uint32_t i386_t::op_call_far_flat32(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_call_flat<32>(s, o); });
}
uint32_t i386_t::op_call_far_flat16(unsigned s, unsigned o)
{
    return guarded_transfer(*this, [&] { far_call_flat<16>(s, o); });
}
uint32_t i386_t::op_retf_flat32(unsigned imm)
{
    return guarded_transfer(*this, [&] { far_ret_flat<32>(imm); });
}
uint32_t i386_t::op_retf_flat16(unsigned imm)
{
    return guarded_transfer(*this, [&] { far_ret_flat<16>(imm); });
}
uint32_t i386_t::op_iret_flat32() { return iret_and_tell<4, 32>(*this); }
uint32_t i386_t::op_iret_flat16() { return iret_and_tell<4, 16>(*this); }
uint32_t i386_t::op_enter_flat32(unsigned size, unsigned level) { return enter<4, 32>(*this, size, level); }
uint32_t i386_t::op_enter_flat16(unsigned size, unsigned level) { return enter<4, 16>(*this, size, level); }

// As in op_load_segment, a fault is captured but no register is rolled back here.
uint32_t i386_t::op_load_segment_flat(unsigned slot, unsigned selector)
{
    try {
        load_segment_flat(slot, selector);
        return 0;
    } catch (...) {
        capture_exception(*this);
        return 0xFFFFFFFF;
    }
}

} // namespace i386
