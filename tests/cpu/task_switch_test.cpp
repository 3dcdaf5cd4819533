/*
 * Drives hardware task switches by far call, far jump and IRET and checks both sides: the state
 * saved in the old TSS and the state loaded from the new one. Calls nest through the back link and
 * NT, and IRET follows that link; a jump frees the task it leaves. The busy types in the
 * descriptors have to agree with this chain. The fault tests pin down how far a switch has got
 * when it fails, since TR and the saved state may already have changed.
 */
#include <gtest/gtest.h>

#include "tests/cpu/protected_mode.h"

namespace i386 {
namespace {

using namespace testing;

constexpr unsigned task_gate = 0x58, tss_d_sel = 0x70;
constexpr uint32_t tss_d = 0x7000;

// Adds a task D and a task gate to it to the tasks of the base fixture. B and D get different
// entry points and stacks, so EIP and ESP show which task was loaded, and the EAX pattern marks
// the registers of A.
struct tasks_t : protected_mode_t {
    tasks_t()
    {
        set(tss_d_sel, segment_descriptor(tss_d, 0x67, type_tss32, 0, false));
        set(task_gate, gate_descriptor(type_task_gate, tss_d_sel, 0, 0));
        write_tss32(tss_b, 0x2000, 0x70000);
        write_tss32(tss_d, 0x3000, 0x60000);
        cpu.regs[EAX] = 0xA0A0A0A0;
    }
    uint16_t back_link(uint32_t tss) const { return read16(tss); }
    // Bit 14 of EFLAGS is NT, which makes IRET return through the back link.
    bool nested() const { return cpu.get_eflags() & 0x4000; }
};

TEST(task_switch, nested_calls_and_returns)
{
    tasks_t t;
    // A calls B through its TSS descriptor.
    ASSERT_EQ(t.cpu.op_call_far_o32a32(t.tss_b_sel, 0), 0u);
    EXPECT_EQ(t.cpu.seg[TR].selector, t.tss_b_sel);
    EXPECT_EQ(t.type_of(t.tss_a_sel), unsigned(type_tss32_busy));
    // A stays busy while B runs, because it is still part of the chain; this keeps a task from
    // being entered twice.
    EXPECT_EQ(t.type_of(t.tss_b_sel), unsigned(type_tss32_busy));
    EXPECT_EQ(t.back_link(t.tss_b), t.tss_a_sel);
    EXPECT_TRUE(t.nested());
    // Offsets 32, 40, 56 and 76 of a 32-bit TSS hold EIP, EAX, ESP and CS.
    EXPECT_EQ(t.read32(t.tss_a + 32), 0x1000u);
    EXPECT_EQ(t.read32(t.tss_a + 40), 0xA0A0A0A0u);
    EXPECT_EQ(t.read32(t.tss_a + 56), 0x80000u);
    EXPECT_EQ(t.read32(t.tss_a + 76), t.code0);
    EXPECT_EQ(t.cpu.eip, 0x2000u);
    EXPECT_EQ(t.cpu.regs[EAX], 0x11110000u);
    EXPECT_EQ(t.cpu.regs[ESP], 0x70000u);
    EXPECT_TRUE(t.cpu.cr[0] & 8);

    // B calls D through a task gate.
    t.cpu.eip = 0x2005;
    ASSERT_EQ(t.cpu.op_call_far_o32a32(task_gate, 0), 0u);
    EXPECT_EQ(t.cpu.seg[TR].selector, tss_d_sel);
    EXPECT_EQ(t.back_link(tss_d), t.tss_b_sel);
    EXPECT_EQ(t.type_of(t.tss_b_sel), unsigned(type_tss32_busy));
    // B's saved EIP is the changed 2005h, not its entry point 2000h, so the later return resumes B
    // where it left off.
    EXPECT_EQ(t.read32(t.tss_b + 32), 0x2005u);
    EXPECT_EQ(t.cpu.eip, 0x3000u);

    // D returns to B: D is available again and saved without NT.
    t.cpu.eip = 0x3001;
    ASSERT_EQ(t.cpu.op_iret_o32a32(), 0u);
    EXPECT_EQ(t.cpu.seg[TR].selector, t.tss_b_sel);
    EXPECT_EQ(t.type_of(tss_d_sel), unsigned(type_tss32));
    EXPECT_EQ(t.read32(tss_d + 36) & 0x4000, 0u);
    EXPECT_EQ(t.cpu.eip, 0x2005u);
    // NT comes back from B's own TSS, and the next IRET needs it to find A.
    EXPECT_TRUE(t.nested());

    // B returns to A.
    ASSERT_EQ(t.cpu.op_iret_o32a32(), 0u);
    EXPECT_EQ(t.cpu.seg[TR].selector, t.tss_a_sel);
    EXPECT_EQ(t.cpu.eip, 0x1000u);
    EXPECT_EQ(t.cpu.regs[EAX], 0xA0A0A0A0u);
    EXPECT_FALSE(t.nested());
    EXPECT_EQ(t.type_of(t.tss_a_sel), unsigned(type_tss32_busy));
    EXPECT_EQ(t.type_of(t.tss_b_sel), unsigned(type_tss32));
    EXPECT_EQ(t.type_of(tss_d_sel), unsigned(type_tss32));
    EXPECT_EQ(std::count(t.machine.calls.begin(), t.machine.calls.end(), "interrupt_return"), 2);
}

TEST(task_switch, jump_frees_the_old_task)
{
    tasks_t t;
    ASSERT_EQ(t.cpu.op_jmp_far_o32a32(t.tss_b_sel, 0), 0u);
    EXPECT_EQ(t.type_of(t.tss_a_sel), unsigned(type_tss32));
    EXPECT_EQ(t.type_of(t.tss_b_sel), unsigned(type_tss32_busy));
    EXPECT_EQ(t.back_link(t.tss_b), 0);
    EXPECT_FALSE(t.nested());
}

TEST(task_switch, a_16_bit_task_keeps_upper_halves_and_fs_gs)
{
    tasks_t t;
    const uint32_t c = t.tss_c;
    // The 16-bit TSS has IP at 14, FLAGS at 16, eight registers from 18, then ES, CS, SS, DS and
    // the LDT selector from 34 to 42. It has no room for FS, GS or upper halves, which therefore
    // carry over from the old task.
    t.write16(c + 14, 0x4444);
    t.write16(c + 16, 0x0046);
    for (unsigned i = 0; i < 8; i++)
        t.write16(c + 18 + 2 * i, uint16_t(0x100 + i));
    t.write16(c + 34, t.data0);
    t.write16(c + 36, t.code16);
    t.write16(c + 38, t.data0);
    t.write16(c + 40, t.data16);
    t.write16(c + 42, 0);
    t.cpu.load_segment(FS, t.data3);
    t.cpu.set_eflags(0x00240002);
    ASSERT_EQ(t.cpu.op_jmp_far_o32a32(t.tss_c_sel, 0), 0u);
    EXPECT_EQ(t.cpu.regs[EAX], 0xA0A00100u);
    EXPECT_EQ(t.cpu.eip, 0x4444u);
    // The low word 0046h comes from the TSS, and the upper 0024h is what the old task had.
    EXPECT_EQ(t.cpu.get_eflags(), 0x00240046u);
    EXPECT_EQ(t.cpu.seg[FS].selector, t.data3);
    EXPECT_EQ(t.cpu.seg[DS].base, 0x20000u);
    EXPECT_EQ(t.cpu.eip_mask, 0xFFFFu);
    EXPECT_EQ(t.cpu.seg[LDTR], empty_ldt_record);
}

TEST(task_switch, short_new_tss_leaves_the_partial_state)
{
    tasks_t t;
    // A 32-bit TSS needs a limit of at least 103 (67h), so 102 is one byte short.
    t.set(t.tss_b_sel, segment_descriptor(t.tss_b, 102, type_tss32, 0, false));
    const uint32_t eax = t.cpu.regs[EAX];
    t.cpu.eip = 0x1007;
    EXPECT_EQ(t.cpu.op_jmp_far_o32a32(t.tss_b_sel, 0), 0xFFFFFFFFu);
    EXPECT_EQ(t.take_fault(), std::make_pair(10u, uint32_t(t.tss_b_sel)));
    // The old state is saved and TR moved before the fault, but no register of B is loaded; A also
    // stays busy, although a completed jump would have freed it.
    EXPECT_EQ(t.read32(t.tss_a + 32), 0x1007u);
    EXPECT_EQ(t.cpu.seg[TR].selector, t.tss_b_sel);
    EXPECT_EQ(t.type_of(t.tss_a_sel), unsigned(type_tss32_busy));
    EXPECT_EQ(t.type_of(t.tss_b_sel), unsigned(type_tss32_busy));
    EXPECT_EQ(t.cpu.regs[EAX], eax);
    EXPECT_EQ(t.cpu.eip, 0x1007u);
}

TEST(task_switch, an_available_current_task_faults_before_any_write)
{
    tasks_t t;
    t.set(t.tss_a_sel, segment_descriptor(t.tss_a, 0x67, type_tss32, 0, false));
    // Taken after the descriptor is changed, so the comparison covers only what the failed jump
    // does.
    const auto before = t.state();
    EXPECT_EQ(t.cpu.op_jmp_far_o32a32(t.tss_b_sel, 0), 0xFFFFFFFFu);
    EXPECT_EQ(t.take_fault(), std::make_pair(10u, uint32_t(t.tss_a_sel)));
    EXPECT_EQ(t.state(), before);
}

TEST(task_switch, new_cs_rpl_sets_cpl_for_the_segment_loads)
{
    tasks_t t;
    t.write_tss32(t.tss_b, 0x2000, 0x70000, 2, t.code3, t.data3);
    ASSERT_EQ(t.cpu.op_jmp_far_o32a32(t.tss_b_sel, 0), 0u);
    // SS must match the CPL, so data3 loads only if the RPL of the new CS has already made it 3.
    EXPECT_EQ(t.cpu.cpl, 3);
    EXPECT_EQ(t.cpu.seg[SS].selector, t.data3);
    // Leaving a CPL 3 task, a null LDT selector or an LDT of DPL 0 is still
    // accepted, and DS is then checked at the new CPL.
    t.write_tss32(tss_d, 0x3000, 0x60000, 2, t.code3, t.data3);
    t.write32(tss_d + 96, t.ldt_sel);
    // The jump now starts at CPL 3, which a TSS descriptor of DPL 0 would refuse.
    t.set(tss_d_sel, segment_descriptor(tss_d, 0x67, type_tss32, 3, false));
    ASSERT_EQ(t.cpu.op_jmp_far_o32a32(tss_d_sel | 3, 0), 0u);
    EXPECT_EQ(t.cpu.seg[LDTR].base, t.ldt);
    // Offset 84 is DS; a DPL 0 segment there cannot be loaded at CPL 3.
    t.write32(t.tss_b + 84, t.data0);
    t.set(t.tss_b_sel, segment_descriptor(t.tss_b, 0x67, type_tss32, 3, false));
    EXPECT_EQ(t.cpu.op_jmp_far_o32a32(t.tss_b_sel | 3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(t.take_fault(), std::make_pair(13u, uint32_t(t.data0)));
    EXPECT_EQ(t.cpu.seg[TR].selector, t.tss_b_sel | 3);
    EXPECT_EQ(t.cpu.seg[LDTR], empty_ldt_record);
}

TEST(task_switch, cr3_is_loaded_first_with_paging_on)
{
    tasks_t t;
    page_tables_t tables(t.cpu, 0x100000, 0x101000);
    tables.map_identity(0x100000);
    tables.enable();
    // The new directory maps linear 5000h (TSS B's page) onto 9000h.
    page_tables_t other(t.cpu, 0x110000, 0x111000);
    for (uint32_t page = 0; page < 0x100000; page += 0x1000)
        other.map(page, page == t.tss_b ? 0x9000 : page);
    t.write32(t.tss_b + 28, 0x110000);
    // Copies all 68h bytes of the TSS, then changes only EIP in the copy. Ending at 7777h instead
    // of 2000h proves that the state was read through the new directory.
    std::memcpy(t.cpu.ram + 0x9000, t.cpu.ram + t.tss_b, 0x68);
    t.write32(0x9000 + 32, 0x7777);
    ASSERT_EQ(t.cpu.op_jmp_far_o32a32(t.tss_b_sel, 0), 0u);
    EXPECT_EQ(t.cpu.cr[3], 0x110000u);
    EXPECT_EQ(t.cpu.eip, 0x7777u);
}

} // namespace
} // namespace i386
