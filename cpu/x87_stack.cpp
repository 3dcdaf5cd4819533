// Stack routines of the x87 operations computed out of line: they fetch
// the operands' slots, run the kernel and merge its status contribution.
// None tests the valid bits for stack faults, as the guest code relies on.
#pragma clang fp contract(off)
#pragma STDC FENV_ACCESS ON

#include <cmath>

#include "cpu/i386.h"
#include "cpu/x87_kernels.h"

namespace i386 {

namespace {

namespace st = fpu_status;

double& st_slot(i386_registers_t& r, unsigned i) { return r.fpu_st[(r.fpu_top + i) & 7]; }

void merge_status(i386_registers_t& r, uint16_t status, uint16_t cleared)
{
    r.fpu_sw = uint16_t(((r.fpu_sw & ~cleared) | status) & 0xC7FF);
}

// A kernel whose outputs C2 withholds: push its second output unless set.
void push_unless_incomplete(i386_registers_t& r, uint16_t status, double value)
{
    if (!(status & st::c2))
        r.fpu_push(value);
}

} // namespace

void i386_t::op_f2xm1() { merge_status(*this, fpu_f2xm1(&st_slot(*this, 0), &st_slot(*this, 0)), 0); }

void i386_t::op_fyl2x()
{
    merge_status(*this, fpu_fyl2x(&st_slot(*this, 0), &st_slot(*this, 1), &st_slot(*this, 1)), 0);
    fpu_pop();
}

void i386_t::op_fyl2xp1()
{
    merge_status(*this, fpu_fyl2xp1(&st_slot(*this, 0), &st_slot(*this, 1), &st_slot(*this, 1)), 0);
    fpu_pop();
}

void i386_t::op_fscale()
{
    merge_status(*this, fpu_fscale(&st_slot(*this, 0), &st_slot(*this, 1), &st_slot(*this, 0)), 0);
}

void i386_t::op_fxtract()
{
    fpu_push(0.0);
    merge_status(*this, fpu_fxtract(&st_slot(*this, 1), &st_slot(*this, 0), &st_slot(*this, 1)), 0);
}

void i386_t::op_frndint()
{
    double& top = st_slot(*this, 0);
    top = std::nearbyint(top);
    fpu_valid |= uint8_t(1u << (fpu_top & 7));
}

void i386_t::op_fprem()
{
    merge_status(*this, fpu_fprem(&st_slot(*this, 0), &st_slot(*this, 1), &st_slot(*this, 0)), st::condition_codes);
}

void i386_t::op_fprem1()
{
    merge_status(*this, fpu_fprem1(&st_slot(*this, 0), &st_slot(*this, 1), &st_slot(*this, 0)),
                 st::condition_codes);
}

void i386_t::op_fsin() { merge_status(*this, fpu_fsin(&st_slot(*this, 0), &st_slot(*this, 0)), st::c2); }

void i386_t::op_fcos() { merge_status(*this, fpu_fcos(&st_slot(*this, 0), &st_slot(*this, 0)), st::c2); }

void i386_t::op_fsincos()
{
    double cosine;
    const uint16_t status = fpu_fsincos(&st_slot(*this, 0), &st_slot(*this, 0), &cosine);
    merge_status(*this, status, st::c2);
    push_unless_incomplete(*this, status, cosine);
}

void i386_t::op_fptan()
{
    double one;
    const uint16_t status = fpu_fptan(&st_slot(*this, 0), &st_slot(*this, 0), &one);
    merge_status(*this, status, st::c2);
    push_unless_incomplete(*this, status, one);
}

void i386_t::op_fpatan()
{
    merge_status(*this, fpu_fpatan(&st_slot(*this, 0), &st_slot(*this, 1), &st_slot(*this, 1)), 0);
    fpu_pop();
}

} // namespace i386
