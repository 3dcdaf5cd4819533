/*
 * Calls the x87 routines directly as members of a CPU object and checks the register stack they
 * leave. The table test seeds two registers and the status word through prepare, runs one routine
 * by member pointer on a new machine, then compares TOP, the valid mask, the status word and the
 * results. The rounding test instead drives op_frndint under the host's four rounding modes, which
 * are state outside the CPU object and so have to be put back after each call.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "cpu/x87_kernels.h"
#include "tests/cpu/test_machine.h"

namespace i386 {
namespace {

using testing::make_paged_cpu;
using testing::test_machine_t;
namespace st = fpu_status;

// ST0 = x, ST1 = y at TOP 6, every condition code set beforehand.
void prepare(i386_t& cpu, double x, double y)
{
    // With TOP at 6, ST0 and ST1 are physical slots 6 and 7, hence the mask C0h. A push then
    // leaves TOP 5 and E0h, a pop TOP 7 and 80h.
    cpu.fpu_top = 6;
    cpu.fpu_valid = 0xC0;
    cpu.fpu_st[6] = x;
    cpu.fpu_st[7] = y;
    cpu.fpu_sw = st::condition_codes | st::pe;
}

TEST(x87_stack, routines_move_top_and_clear_their_condition_codes)
{
    struct case_t {
        const char* name;
        void (i386_t::*routine)();
        double x, y;
        uint8_t top;
        uint8_t valid;
        uint16_t sw;    // after the routine
        double st0, st1;
    };
    // The status word as prepare left it. A row takes away the codes its routine clears; PE stays
    // in every row, so a routine that wiped the whole word would fail.
    constexpr uint16_t all = st::condition_codes | st::pe;
    // The remainder rows encode the low quotient bits as C0, C3, C1. For 7 and 2, fprem truncates
    // 3.5 to 3 (011b), setting C3 and C1 with remainder 1; fprem1 rounds to the even 4 (100b),
    // setting C0 with remainder -1. An operand of 2^63 or more leaves C2 set, the value unchanged
    // and nothing pushed.
    const case_t cases[] = {
        {"f2xm1", &i386_t::op_f2xm1, -1.0, 0, 6, 0xC0, all, -0.5, 0},
        {"fyl2x", &i386_t::op_fyl2x, 8.0, 1.0, 7, 0x80, all, 3.0, 0},
        {"fyl2xp1", &i386_t::op_fyl2xp1, -1.0, 2.0, 7, 0x80, all, -INFINITY, 0},
        {"fscale", &i386_t::op_fscale, 1.0, 3.0, 6, 0xC0, all, 8.0, 3.0},
        {"fxtract", &i386_t::op_fxtract, 10.0, 0, 5, 0xE0, all & ~st::c1, 1.25, 3.0},
        {"fprem", &i386_t::op_fprem, 7.0, 2.0, 6, 0xC0, st::pe | st::c3 | st::c1, 1.0, 2.0},
        {"fprem1", &i386_t::op_fprem1, 7.0, 2.0, 6, 0xC0, st::pe | st::c0, -1.0, 2.0},
        {"fsin", &i386_t::op_fsin, 0.0, 5.0, 6, 0xC0, all & ~st::c2, 0.0, 5.0},
        {"fsin 2^63", &i386_t::op_fsin, 0x1p63, 5.0, 6, 0xC0, all, 0x1p63, 5.0},
        {"fcos", &i386_t::op_fcos, 0.0, 5.0, 6, 0xC0, all & ~st::c2, 1.0, 5.0},
        {"fsincos", &i386_t::op_fsincos, 0.0, 5.0, 5, 0xE0, all & ~(st::c2 | st::c1), 1.0, 0.0},
        {"fsincos 2^64", &i386_t::op_fsincos, 0x1p64, 5.0, 6, 0xC0, all, 0x1p64, 5.0},
        {"fptan", &i386_t::op_fptan, 0.0, 5.0, 5, 0xE0, all & ~(st::c2 | st::c1), 1.0, 0.0},
        {"fpatan", &i386_t::op_fpatan, -1.0, 0.0, 7, 0x80, all, M_PI, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        test_machine_t machine;
        auto cpu = make_paged_cpu(machine);
        prepare(*cpu, c.x, c.y);
        ((*cpu).*c.routine)();
        EXPECT_EQ(cpu->fpu_top, c.top);
        EXPECT_EQ(cpu->fpu_valid, c.valid);
        EXPECT_EQ(cpu->fpu_sw, c.sw);
        EXPECT_EQ(cpu->fpu_st[c.top], c.st0);
        // After a pop to TOP 7, ST1 would be slot 0, which mask 80h marks empty, so the row's st1
        // is not compared.
        if (c.valid & (1u << ((c.top + 1) & 7)))
            EXPECT_EQ(cpu->fpu_st[(c.top + 1) & 7], c.st1);
    }
}

TEST(x87_stack, frndint_follows_the_rounding_mode)
{
    struct case_t {
        int mode;
        double in, out;
    };
    // Halfway inputs of both signs separate the modes: nearest takes 2.5 to the even 2, and the
    // negative values tell downward from toward zero.
    const case_t cases[] = {
        {FE_TONEAREST, 2.5, 2.0},  {FE_TONEAREST, -2.5, -2.0}, {FE_UPWARD, 2.5, 3.0},    {FE_UPWARD, -2.5, -2.0},
        {FE_DOWNWARD, 2.5, 2.0},   {FE_DOWNWARD, -2.5, -3.0},  {FE_TOWARDZERO, 2.5, 2.0}, {FE_TOWARDZERO, -2.5, -2.0},
    };
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    const int saved = std::fegetround();
    for (const case_t& c : cases) {
        cpu->fpu_top = 3;
        // The slot starts out marked empty; the expected mask 08h (1 << 3) shows that the routine
        // marks its result valid.
        cpu->fpu_valid = 0;
        cpu->fpu_sw = 0;
        cpu->fpu_st[3] = c.in;
        std::fesetround(c.mode);
        cpu->op_frndint();
        // Restored before the expectations, so that neither they nor later tests run in the row's
        // mode.
        std::fesetround(saved);
        EXPECT_EQ(cpu->fpu_st[3], c.out) << c.mode << " " << c.in;
        EXPECT_EQ(cpu->fpu_valid, 0x08);
        EXPECT_EQ(cpu->fpu_sw, 0);
    }
}

} // namespace
} // namespace i386
