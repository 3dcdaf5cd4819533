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
    cr[n] = value;
    if (n == 0) {
        // Setting PE keeps the current table until a far transfer loads CS.
        if (((old ^ value) & 1) && !(value & 1))
            select_handler_table();
        if ((old ^ value) & 0x80000000)
            flush_tlb();
    } else if (n == 3 && (cr[0] & 0x80000000)) {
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
// inline, with the other flags, and do not call these.
void i386_t::op_daa()
{
    uint8_t& al = reinterpret_cast<uint8_t&>(regs[EAX]);
    const bool low = (al & 0x0F) > 9 || (flags_arith & 0x10);
    const bool high = al > 0x99 || (flags_arith & 0x01);
    if (low)
        al += 6;
    if (high)
        al += 0x60;
    flags_arith = uint8_t((flags_arith & ~0x11) | (low ? 0x10 : 0) | (high ? 0x01 : 0));
}

void i386_t::op_das()
{
    uint8_t& al = reinterpret_cast<uint8_t&>(regs[EAX]);
    const bool low = (al & 0x0F) > 9 || (flags_arith & 0x10);
    const bool high = al > 0x99 || (flags_arith & 0x01);
    const bool borrow = high || (low && al < 6);
    if (low)
        al -= 6;
    if (high)
        al -= 0x60;
    flags_arith = uint8_t((flags_arith & ~0x11) | (low ? 0x10 : 0) | (borrow ? 0x01 : 0));
}

void i386_t::op_aaa()
{
    const bool low = (regs[EAX] & 0x0F) > 9 || (flags_arith & 0x10);
    uint32_t ax = regs[EAX] & 0xFFFF;
    if (low)
        ax = (ax + 0x106) & 0xFFFF;
    ax &= 0xFF0F;
    regs[EAX] = (regs[EAX] & 0xFFFF0000) | ax;
    flags_arith = uint8_t((flags_arith & ~0x11) | (low ? 0x11 : 0));
}

void i386_t::op_aas()
{
    const bool low = (regs[EAX] & 0x0F) > 9 || (flags_arith & 0x10);
    uint32_t ax = regs[EAX] & 0xFFFF;
    if (low)
        ax = (ax - 0x106) & 0xFFFF;
    ax &= 0xFF0F;
    regs[EAX] = (regs[EAX] & 0xFFFF0000) | ax;
    flags_arith = uint8_t((flags_arith & ~0x11) | (low ? 0x11 : 0));
}

uint32_t i386_t::fill_tlb_guarded(uint32_t linear)
{
    try {
        return page_walk(linear) ? 1 : 0;
    } catch (...) {
        capture_exception(*this);
        return 0;
    }
}

void i386_registers_t::fpu_push(double value)
{
    fpu_top = (fpu_top - 1) & 7;
    fpu_sw &= ~0x200;
    fpu_st[fpu_top] = value;
    fpu_valid |= uint8_t(1u << fpu_top);
}

void i386_registers_t::fpu_pop()
{
    fpu_valid &= uint8_t(~(1u << fpu_top));
    fpu_top = (fpu_top + 1) & 7;
}

} // namespace i386
