/*
 * Far return and IRET handlers are called directly on a CPU from the protected_mode_t fixture,
 * without running any guest code. A test writes a return frame into guest memory, points ESP at it
 * and calls one handler. A result of 0 means the transfer was done, and the registers are then
 * compared. 0xFFFFFFFF means a fault, which take_fault hands back as a vector and error code,
 * while the rest of the state must match a snapshot taken before the attempt. Table tests call
 * restart before each row so that no row sees the last one's changes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpu/fault_rows.h"

namespace i386 {
namespace {

using namespace testing;

// width is the size of a stack slot in bytes and release the operand of RETF. ip_at and cs_at are
// linear addresses, so they already include the stack base of 20000h.
struct real_return_case_t {
    const char* name;
    uint32_t (i386_t::*retf)(unsigned);
    unsigned width, release;
    uint32_t esp, ip_at, ip, cs_at, cs, final_esp;
};

// Every frame returns to 1234h:0042h or 4321h:0042h on the stack at 2000h.
TEST(far_return, real_mode_frames)
{
    // In the first row SP is FFF8h: two words popped and 4 bytes released add 8, which wraps to 0,
    // while the upper half 5555h stays, giving 55550000h. In the second, FFFEh + 4 wraps to 0002h.
    const real_return_case_t cases[] = {
        {"RETF 4 at FFF8h wraps inside the stack mask", &i386_t::op_retf_o16a16, 2, 4, 0x5555FFF8, 0x2FFF8, 0x0042,
            0x2FFFA, 0x1234, 0x55550000},
        {"at FFFEh the CS word comes from offset 0, as a second POP's", &i386_t::op_retf_o16a32, 2, 0, 0xFFFE, 0x2FFFE,
            0x0042, 0x20000, 0x4321, 0x0002},
        {"o32 takes the low words of both slots", &i386_t::op_retf_o32a16, 4, 0, 0x0000, 0x20000, 0x00010042, 0x20004,
            0x00051234, 0x0008},
    };
    protected_mode_t p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.restart();
        p.to_real_mode(0x2000, c.esp);
        // The 4-byte slots carry nonzero upper halves, 00010042h and 00051234h, which must not
        // reach EIP or the selector.
        if (c.width == 4) {
            p.write32(c.ip_at, c.ip);
            p.write32(c.cs_at, c.cs);
        } else {
            p.write16(c.ip_at, uint16_t(c.ip));
            p.write16(c.cs_at, uint16_t(c.cs));
        }
        ASSERT_EQ((p.cpu.*c.retf)(c.release), 0u);
        EXPECT_EQ(p.cpu.eip, 0x42u);
        EXPECT_EQ(p.cpu.seg[CS].selector, uint16_t(c.cs));
        // A real-mode base is the selector times 16, so 1234h gives 12340h.
        EXPECT_EQ(p.cpu.seg[CS].base, uint32_t(uint16_t(c.cs)) << 4);
        EXPECT_EQ(p.cpu.regs[ESP], c.final_esp);
    }
}

// RETF 8 (o32) from CPL 0 to CPL 3: outer ESP at F + 16, SS at F + 20.
TEST(far_return, outer_level_clears_data_segments)
{
    protected_mode_t p;
    constexpr unsigned conforming = 0x58;
    // Conforming code with DPL 0 stays usable at CPL 3, so FS must survive the return. DS, which
    // the test leaves as the fixture set it, must come back null.
    p.set(conforming, segment_descriptor(0, 0xFFFF, type_code_conforming, 0));
    p.cpu.load_segment(FS, conforming);
    p.cpu.load_segment(ES, p.data3);
    p.cpu.seg[GS] = null_segment_record;
    // The frame takes 24 bytes: EIP, CS, 8 released bytes, then the outer ESP and SS, ending at
    // 80000h.
    const uint32_t f = 0x80000 - 24;
    p.cpu.regs[ESP] = f;
    p.write32(f, 0x2000);
    p.write32(f + 4, p.code3);
    p.write32(f + 16, 0x7000);
    p.write32(f + 20, p.data3);
    ASSERT_EQ(p.cpu.op_retf_o32a32(8), 0u);
    EXPECT_EQ(p.cpu.cpl, 3);
    EXPECT_EQ(p.cpu.eip, 0x2000u);
    // The release count applies to the outer stack as well: 7000h + 8.
    EXPECT_EQ(p.cpu.regs[ESP], 0x7008u);
    EXPECT_EQ(p.cpu.seg[SS].selector, p.data3);
    EXPECT_EQ(p.cpu.seg[DS], null_segment_record);
    EXPECT_EQ(p.cpu.seg[ES].selector, p.data3);
    EXPECT_EQ(p.cpu.seg[FS].selector, conforming);
    EXPECT_EQ(p.cpu.seg[GS], null_segment_record);
}

// mutate runs after the good frame is in place, so a row changes just what it needs to break.
struct return_fault_case_t {
    const char* name;
    std::function<void(protected_mode_t&)> mutate;
    uint32_t vector, error;
};

// The frame returns from CPL 0 to 1000:CS 1Bh, SS 23h unless a row changes it.
TEST(far_return, faults_leave_everything_unchanged)
{
    constexpr uint32_t f = 0x80000 - 16;
    // Selector faults report the selector with its RPL bits cleared: 23h gives 20h and 5Bh gives
    // 58h. Limit faults report 0.
    const return_fault_case_t cases[] = {
        {"CS not code", [](auto& p) { p.write32(f + 4, p.data3); }, 13, 0x20},
        {"CS RPL below CPL",
            [](auto& p) {
                // At CPL 3 a return to RPL 0 would go inward, which a far return may not do. The
                // stack is put at f again so that the same frame is read.
                p.enter(p.code3, p.data3, f);
                p.write32(f + 4, p.code0);
            },
            13, 0x08},
        {"non-conforming DPL not RPL", [](auto& p) { p.write32(f + 4, 0x0B); }, 13, 0x08},
        {"CS not present",
            [](auto& p) {
                p.set(0x58, segment_descriptor(0, 0xFFFFF, type_code, 3, true, false));
                p.write32(f + 4, 0x5B);
            },
            11, 0x58},
        {"outer SS not writable", [](auto& p) { p.write32(f + 12, p.code3); }, 13, 0x18},
        {"outer SS RPL not RPL", [](auto& p) { p.write32(f + 12, 0x22); }, 13, 0x20},
        {"outer SS not present",
            [](auto& p) {
                // A stack segment that is not present raises vector 12, where the code segment
                // above raises 11.
                p.set(0x58, segment_descriptor(0, 0xFFFFF, type_data_rw, 3, true, false));
                p.write32(f + 12, 0x5B);
            },
            12, 0x58},
        {"EIP beyond CS",
            [](auto& p) {
                // With a limit of FFFh, the frame's EIP of 1000h is the first offset outside the
                // segment.
                p.set(0x58, segment_descriptor(0, 0xFFF, type_code, 3));
                p.write32(f + 4, 0x5B);
            },
            13, 0},
        {"same level EIP beyond CS",
            [](auto& p) {
                p.write32(f, 0x10000);
                p.write32(f + 4, p.code16);
            },
            13, 0},
    };
    const auto frame = [](protected_mode_t& p) {
        p.cpu.regs[ESP] = f;
        p.write32(f, 0x1000);
        p.write32(f + 4, p.code3);
        p.write32(f + 8, 0x7000);
        p.write32(f + 12, p.data3);
    };
    // The paged and the flat configuration have separate handlers, so p.cpu.flat picks the one to
    // call.
    expect_faults_change_nothing(cases, frame, [](protected_mode_t& p, const return_fault_case_t&) {
        EXPECT_EQ(p.cpu.flat ? p.cpu.op_retf_flat32(0) : p.cpu.op_retf_o32a32(0), 0xFFFFFFFFu);
        return p.take_fault();
    });
}

TEST(iret, flags_follow_privilege_and_iopl)
{
    // In the second row the image 7002h holds NT and IOPL 3 with IF clear. NT is taken, but IF
    // stays set and IOPL stays 0, giving 4202h.
    struct {
        unsigned cs;
        uint32_t old_flags, popped, expected;
    } cases[] = {
        // CPL 0: IF and IOPL come from the stack.
        {0x08, 0x0202, 0x3002, 0x3002},
        // CPL 3, IOPL 0: IF and IOPL keep their old values.
        {0x1B, 0x0202, 0x3002 | 0x4000, 0x4202},
        // CPL 3, IOPL 3: IF from the stack, IOPL kept.
        {0x1B, 0x3202, 0x0002, 0x3002},
    };
    protected_mode_t p;
    for (const auto& c : cases) {
        p.restart();
        // Entering CPL 3 first makes this a return to the same level. From CPL 0, selector 1Bh
        // would also pop ESP and SS, and ESP would not end at f + 12.
        if (c.cs == 0x1B)
            p.enter(p.code3, p.data3, 0x8000);
        p.cpu.set_eflags(c.old_flags);
        const uint32_t f = p.cpu.regs[ESP];
        p.write32(f, 0x1234);
        p.write32(f + 4, c.cs);
        p.write32(f + 8, c.popped);
        ASSERT_EQ(p.cpu.op_iret_o32a32(), 0u);
        EXPECT_EQ(p.cpu.get_eflags(), c.expected);
        EXPECT_EQ(p.cpu.eip, 0x1234u);
        EXPECT_EQ(p.cpu.regs[ESP], f + 12);
    }
}

TEST(iret, o16_to_an_outer_32_bit_stack_zero_extends_sp)
{
    protected_mode_t p;
    // Five words make up the frame: IP, CS, FLAGS, SP and SS. The popped FFF0h must fill all of
    // ESP, because the new stack's mask uses all 32 bits.
    p.cpu.regs[ESP] = 0x8000;
    p.write16(0x8000, 0x1234);
    p.write16(0x8002, p.code3);
    p.write16(0x8004, 0x0002);
    p.write16(0x8006, 0xFFF0);
    p.write16(0x8008, p.data3);
    ASSERT_EQ(p.cpu.op_iret_o16a32(), 0u);
    EXPECT_EQ(p.cpu.regs[ESP], 0xFFF0u);
    EXPECT_EQ(p.cpu.stack_mask, 0xFFFFFFFFu);
    EXPECT_EQ(p.cpu.cpl, 3);
    EXPECT_EQ(p.machine.calls.back(), "interrupt_return");
}

TEST(iret, v86_form_takes_if_and_iopl_from_the_stack)
{
    protected_mode_t p;
    // Only VM and the fixed bit 1 are set, so IF and IOPL 3 in the result can come only from the
    // popped 3202h. VM is bit 17, which a 16-bit image cannot hold, so it must be kept: 23202h.
    p.cpu.set_eflags(0x20002);
    p.cpu.select_handler_table();
    p.cpu.seg[SS].load_real(0x2000);
    p.cpu.regs[ESP] = 0x10;
    p.write16(0x20010, 0x0100);
    p.write16(0x20012, 0x3000);
    p.write16(0x20014, 0x3202);
    ASSERT_EQ(p.cpu.op_iret_o16a16(), 0u);
    EXPECT_EQ(p.cpu.get_eflags(), 0x23202u);
    EXPECT_EQ(p.cpu.seg[CS].base, 0x30000u);
    EXPECT_EQ(p.cpu.regs[ESP], 0x16u);
}

TEST(iret, wakes_the_run_loop_when_an_interrupt_waits)
{
    protected_mode_t p;
    p.cpu.intr_line = 0xFF;
    // The popped flags 0202h have IF set while an interrupt is waiting, so the handler must clear
    // keep_running for the loop to stop and take it.
    p.cpu.keep_running = 1;
    p.write32(0x80000, 0x1234);
    p.write32(0x80004, p.code0);
    p.write32(0x80008, 0x0202);
    p.cpu.regs[ESP] = 0x80000;
    ASSERT_EQ(p.cpu.op_iret_o32a32(), 0u);
    EXPECT_EQ(p.cpu.keep_running, 0);
}

TEST(iret, vm_image_at_cpl_0_is_unsupported)
{
    protected_mode_t p;
    p.write32(0x80000, 0x1234);
    p.write32(0x80004, p.code0);
    p.write32(0x80008, 0x20002);
    p.cpu.regs[ESP] = 0x80000;
    // The snapshot comes after the frame and ESP are set up, so a difference can only come from
    // the IRET itself.
    const auto before = p.state();
    EXPECT_EQ(p.cpu.op_iret_o32a32(), 0xFFFFFFFFu);
    EXPECT_EQ(p.take_fault(), std::make_pair(2u, 0u));
    EXPECT_STREQ(p.cpu.error_text.c_str(), "Unsupported IRET with VM=1");
    EXPECT_EQ(p.state(), before);
    // A failed IRET does not tell the machine.
    EXPECT_EQ(std::count(p.machine.calls.begin(), p.machine.calls.end(), "interrupt_return"), 0);
}

} // namespace
} // namespace i386
