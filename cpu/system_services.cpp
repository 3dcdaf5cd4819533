/*
 * Services that handlers call out of line: software interrupts, divide overflow, control register
 * writes, decimal adjusts, page walks and the x87 stack. Where a throwing call is caught here, the
 * exception is captured in the machine and the caller gets a plain return value.
 */
#include "cpu/decimal_adjust.h"
#include "cpu/guest_access.h"
#include "cpu/transfer_guard.h"

namespace i386 {

uint32_t i386_t::op_int(uint32_t vector)
{
    return guarded_transfer(*this, [&] {
        if (cr[0] & 1)
            deliver_interrupt_protected(2, vector, 0);
        else
            deliver_interrupt_paged(2, vector, 0);
    });
}

uint32_t i386_t::op_int_flat(uint32_t vector)
{
    return guarded_transfer(*this, [&] { deliver_interrupt_protected_flat(2, vector, 0); });
}

uint64_t i386_t::op_divide_overflow(bool is_signed, uint32_t width, uint64_t quotient)
{
    try {
        return iface->divide_overflow(is_signed, width, quotient);
    } catch (...) {
        capture_exception(*this);
        return ~uint64_t(0);
    }
}

void i386_t::set_control_register(uint32_t n, uint32_t value)
{
    const uint32_t old = cr[n];
    // Stored before the side effects, so they run with the new value in place. Going from
    // 0x80000001 to 1 changes only bit 31, so the TLB is flushed and the handler table stays.
    cr[n] = value;
    if (n == 0) {
        // Setting PE keeps the current table until a far transfer loads CS.
        if (((old ^ value) & 1) && !(value & 1))
            select_handler_table();
        if ((old ^ value) & 0x80000000) {
            flush_tlb();
            refresh_direct_ranges();
        }
    } else if (n == 3 && (cr[0] & 0x80000000)) {
        // With paging off a new CR3 needs no flush here, since turning paging on flushes anyway.
        flush_tlb();
    }
}

void i386_t::op_unsupported(uint16_t token)
{
    try {
        fatal("Unsupported opcode %Xh", token);
    } catch (...) {
        capture_exception(*this);
    }
}

// The decimal adjusts change only CF and AF; the handler families adjust
// inline, with the other flags, through the same helpers.
namespace {

void store_adjust(i386_t& cpu, const decimal_adjust_t& adjust, uint32_t mask)
{
    cpu.regs[EAX] = (cpu.regs[EAX] & ~mask) | adjust.value;
    // 0x11 is CF (bit 0) and AF (bit 4).
    cpu.set_flag_byte(uint8_t((cpu.flag_byte() & ~0x11) | adjust.carries));
}

} // namespace

void i386_t::op_daa() { store_adjust(*this, decimal_adjust(false, uint8_t(regs[EAX]), flag_byte()), 0xFF); }
void i386_t::op_das() { store_adjust(*this, decimal_adjust(true, uint8_t(regs[EAX]), flag_byte()), 0xFF); }
void i386_t::op_aaa() { store_adjust(*this, ascii_adjust(false, uint16_t(regs[EAX]), flag_byte()), 0xFFFF); }
void i386_t::op_aas() { store_adjust(*this, ascii_adjust(true, uint16_t(regs[EAX]), flag_byte()), 0xFFFF); }

uint32_t i386_t::fill_tlb_guarded(uint32_t linear)
{
    try {
        return page_walk(linear) ? 1 : 0;
    } catch (...) {
        capture_exception(*this);
        // Zero also means a walk that found nothing without throwing.
        return 0;
    }
}

void i386_registers_t::fpu_push(double value)
{
    // The stack grows downwards and wraps, so a push at top 0 lands in register 7 and sets valid
    // bit 0x80.
    fpu_top = (fpu_top - 1) & 7;
    fpu_sw &= ~0x200;
    fpu_st[fpu_top] = value;
    fpu_valid |= uint8_t(1u << fpu_top);
}

void i386_registers_t::fpu_pop()
{
    // The valid bit is indexed by the old top, so it must be cleared before the top moves.
    fpu_valid &= uint8_t(~(1u << fpu_top));
    fpu_top = (fpu_top + 1) & 7;
}

} // namespace i386
