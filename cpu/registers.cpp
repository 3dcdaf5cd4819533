/*
 * Puts the register block into its reset state, copies it, and derives two answers from it:
 * whether a condition code holds and which tag an x87 slot has. The header's constructors and
 * assignment rely on the first two, so a new field needs a line in both.
 */
#include "cpu/registers.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace i386 {

void i386_registers_t::reset()
{
    std::fill(std::begin(regs), std::end(regs), 0);
    zero_reg = 0;
    // With the CS base of F0000h set below, the first fetch is at linear FFFF0h.
    eip = 0xFFF0;
    set_flag_pair(0x0200);
    flags_dir = 1;
    flags_sys = 2;
    // The slots keep their old contents; the clear mask makes fpu_tag report 3 for each.
    fpu_valid = 0;
    fpu_top = 0;
    fpu_sw = 0;
    fpu_cw = 0x027F;
    for (unsigned i : {ES, SS, DS, FS, GS})
        seg[i] = reset_data_segment_record;
    seg[CS] = reset_code_segment_record;
    seg[LDTR] = null_segment_record;
    seg[TR] = reset_task_record;
    gdt_base = 0;
    gdt_limit = 0;
    idt_base = 0;
    idt_limit = 0x3FF;
    std::fill(std::begin(cr), std::end(cr), 0);
    cr[0] = 4;
    std::fill(std::begin(dr), std::end(dr), 0);
}

void i386_registers_t::copy_from(const i386_registers_t& other)
{
    // zero_reg is left out: the copy constructor zeroes it, and an assignment target already holds
    // 0.
    std::copy(std::begin(other.regs), std::end(other.regs), regs);
    eip = other.eip;
    set_flag_pair(other.flag_pair());
    flags_dir = other.flags_dir;
    flags_sys = other.flags_sys;
    std::copy(std::begin(other.fpu_st), std::end(other.fpu_st), fpu_st);
    fpu_valid = other.fpu_valid;
    fpu_top = other.fpu_top;
    fpu_sw = other.fpu_sw;
    fpu_cw = other.fpu_cw;
    std::copy(std::begin(other.seg), std::end(other.seg), seg);
    gdt_base = other.gdt_base;
    idt_base = other.idt_base;
    gdt_limit = other.gdt_limit;
    idt_limit = other.idt_limit;
    std::copy(std::begin(other.cr), std::end(other.cr), cr);
    std::copy(std::begin(other.dr), std::end(other.dr), dr);
}

bool i386_registers_t::test_condition(unsigned code) const
{
    const uint32_t pair = flag_pair();
    const uint8_t arith = uint8_t(pair >> 8);
    const bool cf = arith & 0x01, pf = arith & 0x04, zf = arith & 0x40;
    const bool sf = arith & 0x80, of = (pair & 1) != 0;
    code &= 0xFF;
    // Codes 16-255 fall back to case 0, so 10h tests OF.
    switch (code < 16 ? code : 0) {
    case 0: return of;
    case 1: return !of;
    case 2: return cf;
    case 3: return !cf;
    case 4: return zf;
    case 5: return !zf;
    case 6: return cf || zf;
    case 7: return !cf && !zf;
    case 8: return sf;
    case 9: return !sf;
    case 10: return pf;
    case 11: return !pf;
    // Signed less: 80000000h - 1 gives SF 0 and OF 1, which differ, so it holds.
    case 12: return sf != of;
    case 13: return sf == of;
    case 14: return zf || sf != of;
    default: return !zf && sf == of;
    }
}

// Takes a physical slot, not one relative to fpu_top.
unsigned i386_registers_t::fpu_tag(unsigned slot) const
{
    slot &= 7;
    if (!(fpu_valid & (1u << slot)))
        return 3;
    const uint64_t bits = std::bit_cast<uint64_t>(fpu_st[slot]);
    // The mask drops the sign, so -0.0 also counts as zero.
    if ((bits & 0x7FFFFFFFFFFFFFFF) == 0)
        return 1;
    // An all-ones exponent means infinity or NaN.
    if (((bits >> 52) & 0x7FF) == 0x7FF)
        return 2;
    return 0;
}

} // namespace i386
