/*
 * Calls the CPU's flat transfer helpers directly, with no instruction decoded, on descriptors,
 * gates and task state segments that each test writes to guest memory. flat_t starts in ring 3
 * with ESP 8000h and gives ring 0 a stack segment with a nonzero base; frames are then looked for
 * at ESP alone, so a helper that added the base would be caught. A refused transfer returns
 * FFFFFFFFh and leaves a pending fault, which the tests take before comparing the state with a
 * copy made earlier.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lib/exception.h"
#include "tests/cpu/protected_mode.h"

namespace i386 {
namespace {

using namespace testing;

constexpr unsigned gate = 0x58, stack = 0x68, tss_d_sel = 0x70;
constexpr uint32_t tss_d = 0x7000;

// The flat configuration: pushes land at ESP itself, whatever SS's base.
struct flat_t : protected_mode_t {
    flat_t() : protected_mode_t(true)
    {
        set(stack, segment_descriptor(0x100000, 0xFFFFFFFF, type_data_rw, 0));
        // SS has base 100000h, so a push that added it would land just under 190000h instead of
        // 90000h.
        set_tss_stack(tss_a, true, 0, stack, 0x90000);
        enter(code3, data3, 0x8000);
    }
};

TEST(flat_transfers, segment_loads)
{
    flat_t p;
    ASSERT_TRUE(p.cpu.flat);
    p.set(0x60, segment_descriptor(0x20000, 0xFFFF, type_data_rw_fresh, 3));
    EXPECT_EQ(p.cpu.op_load_segment_flat(DS, 0x63), 0u);
    EXPECT_EQ(p.cpu.seg[DS].base, 0x20000u);
    // Loading marks the descriptor accessed in memory, which turns the fresh type into the plain
    // one.
    EXPECT_EQ(p.type_of(0x60), unsigned(type_data_rw));
    const auto before = p.state();
    EXPECT_EQ(p.cpu.op_load_segment_flat(SS, 0), 0xFFFFFFFFu);
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0u));
    EXPECT_EQ(p.state(), before);
}

TEST(flat_transfers, inner_call_and_outer_return)
{
    flat_t p;
    p.set(gate, gate_descriptor(type_call_gate32, p.code0, 0x4000, 3, 1));
    p.write32(0x8000, 0x5555AAAA);
    ASSERT_EQ(p.cpu.op_call_far_flat32(gate | 3, 0), 0u);
    // Five dwords: return EIP and CS, the gate's one parameter copied from 8000h, then the
    // caller's ESP and SS.
    EXPECT_EQ(p.cpu.regs[ESP], 0x90000u - 20);
    EXPECT_EQ(p.slots(0x90000 - 20, 5, 4), (std::vector<uint32_t>{0x1000, p.code3, 0x5555AAAA, 0x8000, p.data3}));
    EXPECT_EQ(p.cpu.cpl, 0);
    EXPECT_EQ(p.cpu.seg[SS].selector, stack);

    // RETF 4 reads the frame at ESP, not at SS base + ESP.
    ASSERT_EQ(p.cpu.op_retf_flat32(4), 0u);
    EXPECT_EQ(p.cpu.cpl, 3);
    EXPECT_EQ(p.cpu.eip, 0x1000u);
    // The 4 bytes are dropped from the outer stack as well, so the saved 8000h becomes 8004h.
    EXPECT_EQ(p.cpu.regs[ESP], 0x8004u);
    EXPECT_EQ(p.cpu.seg[SS].selector, p.data3);
}

TEST(flat_transfers, delivery_and_iret)
{
    flat_t p;
    p.set_gate(14, gate_descriptor(type_int_gate32, p.code0, 0x4000, 0));
    p.cpu.set_eflags(0x202);
    p.cpu.deliver_interrupt_protected_flat(0, 14, 6);
    EXPECT_EQ(p.slots(0x90000 - 24, 6, 4), (std::vector<uint32_t>{6, 0x1000, p.code3, 0x202, 0x8000, p.data3}));
    EXPECT_EQ(p.cpu.get_eflags(), 0x2u);
    // IRET does not pop the error code, so the handler's part is played here by skipping it.
    p.cpu.regs[ESP] += 4;
    ASSERT_EQ(p.cpu.op_iret_flat32(), 0u);
    EXPECT_EQ(p.cpu.get_eflags(), 0x202u);
    EXPECT_EQ(p.cpu.regs[ESP], 0x8000u);
    EXPECT_EQ(p.cpu.cpl, 3);

    // A fault while delivering an exception ends the run.
    p.cpu.idt_limit = 0;
    EXPECT_THROW(p.cpu.deliver_interrupt_protected_flat(0, 13, 0), zul::string_exception_t);
    // A failed INT is pending and undone.
    p.cpu.idt_limit = 0x7FF;
    const auto before = p.state();
    EXPECT_EQ(p.cpu.op_int_flat(14), 0xFFFFFFFFu);
    // Gate 14 has DPL 0 and the caller is in ring 3. The error code names the gate: 14 * 8 + 2 =
    // 72h.
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0x72u));
    EXPECT_EQ(p.state(), before);
}

TEST(flat_transfers, task_switch_ignores_cr3)
{
    flat_t p;
    p.enter(p.code0, p.data0, 0x80000);
    p.set(tss_d_sel, segment_descriptor(tss_d, 0x67, type_tss32, 0, false));
    p.write_tss32(tss_d, 0x6000, 0x60000);
    // Offset 28 holds the new task's CR3. With paging switched on as well, a switch that loaded it
    // would show in cr[3].
    p.write32(tss_d + 28, 0x123000);
    p.cpu.cr[0] |= 0x80000000;
    const uint32_t cr3 = p.cpu.cr[3];
    ASSERT_EQ(p.cpu.op_call_far_flat32(tss_d_sel, 0), 0u);
    EXPECT_EQ(p.cpu.cr[3], cr3);
    EXPECT_EQ(p.cpu.eip, 0x6000u);
    EXPECT_EQ(p.read16(tss_d), p.tss_a_sel);
    // Returns through the back link just checked, and clears the busy mark of the task it leaves.
    ASSERT_EQ(p.cpu.op_iret_flat32(), 0u);
    EXPECT_EQ(p.cpu.seg[TR].selector, p.tss_a_sel);
    EXPECT_EQ(p.type_of(tss_d_sel), unsigned(type_tss32));
}

TEST(flat_transfers, enter_reads_frame_pointers_without_a_base)
{
    flat_t p;
    p.enter(p.code0, stack, 0x10000);
    p.cpu.regs[EBP] = 0x20000;
    p.write32(0x20000 - 4, 0xFEEDF00D);
    ASSERT_EQ(p.cpu.op_enter_flat32(8, 2), 0u);
    // Level 2 pushes the old EBP at FFFCh, copies one frame pointer from EBP - 4, then pushes the
    // new frame's address FFFCh. The 8 bytes of locals bring ESP to 10000h - 20.
    EXPECT_EQ(p.slots(0x10000 - 12, 3, 4), (std::vector<uint32_t>{0x10000 - 4, 0xFEEDF00D, 0x20000}));
    EXPECT_EQ(p.cpu.regs[EBP], 0x10000u - 4);
    EXPECT_EQ(p.cpu.regs[ESP], 0x10000u - 20);
}

TEST(flat_transfers, queries_and_ports)
{
    flat_t p;
    p.set(0x60, segment_descriptor(0, 0xFFFF, type_data_rw, 3, false));
    EXPECT_EQ(p.cpu.op_lar_flat(0x63), 0x0000F300u);
    EXPECT_EQ(p.cpu.op_lsl_flat(0x63), 0xFFFFu);
    EXPECT_EQ(p.cpu.op_verr_verw_flat(0x63, 1), 1u);
    EXPECT_EQ(p.cpu.op_lar_flat(p.data0), 0xFFFFFFFFu);

    probe_device_t device;
    p.cpu.map_io(0, 0x10000, device.bind(p.cpu));
    p.write16(p.tss_a + 102, 0x68);
    // The limit has to grow to take in the 2000h-byte port map at 68h and one byte after it; TR is
    // then reloaded to see it.
    p.set(p.tss_a_sel, segment_descriptor(p.tss_a, 0x68 + 0x2000, type_tss32_busy, 0, false));
    p.cpu.seg[TR] = p.record(p.tss_a_sel);
    // Port 60h is bit 0 of map byte 60h / 8 = 0Ch, and a set bit denies the port. The 16-bit read
    // at 61h needs bits 1 and 2 clear.
    p.write8(p.tss_a + 0x68 + 0x0C, 0x01);
    EXPECT_EQ(p.cpu.op_out8_flat(0x60, 1), 0xFFFFFFFFu);
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0u));
    EXPECT_EQ(p.cpu.op_out8_flat(0x61, 1), 0u);
    EXPECT_EQ(p.cpu.op_in16_flat(0x61), 1u);
    EXPECT_EQ(device.accesses.size(), 2u);
}

} // namespace
} // namespace i386
