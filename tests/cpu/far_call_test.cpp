/*
 * Checks far CALL by invoking the CPU's handlers directly, from real mode through code segments
 * and call gates to calls into an inner privilege level. A test sets up descriptors, a privilege
 * level and a stack in the fixture, makes the call, then reads the pushed frame back from memory,
 * lowest slot first. A handler returns 0 when the transfer is done and FFFFFFFFh when it faults,
 * in which case the fault is collected with take_fault. The fault tests also require that the
 * failed call leaves the machine's state as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/cpu/fault_rows.h"

namespace i386 {
namespace {

using namespace testing;

// Selectors with RPL 0 whose descriptors the tests write as they need them. A caller at CPL 3
// passes gate | 3, while fault error codes show the selector without those two bits.
constexpr unsigned gate = 0x58, target = 0x60, stack = 0x68;

// Real-address mode at 0100:0205 on the stack SS:ESP.
void to_real_mode(protected_mode_t& p, uint16_t ss, uint32_t esp)
{
    // CS:EIP is the return address of the call, so 0205h and 0100h are what the frames must hold.
    p.cpu.seg[CS].load_real(0x0100);
    p.cpu.eip = 0x0205;
    p.to_real_mode(ss, esp);
}

TEST(far_call, real_mode_frames)
{
    {
        protected_mode_t p;
        // SP starts at 0, so two word pushes wrap to FFFCh while the upper half of ESP stays. The
        // frame lies at 20000h + FFFCh = 2FFFCh.
        to_real_mode(p, 0x2000, 0xABCD0000);
        ASSERT_EQ(p.cpu.op_call_far_o16a16(0x1234, 0x0010), 0u);
        EXPECT_EQ(p.slots(0x2FFFC, 2, 2), (std::vector<uint32_t>{0x0205, 0x0100}));
        EXPECT_EQ(p.cpu.regs[ESP], 0xABCDFFFCu);
        EXPECT_EQ(p.cpu.seg[CS].base, 0x12340u);
        EXPECT_EQ(p.cpu.eip, 0x0010u);
    }
    {
        protected_mode_t p;
        to_real_mode(p, 0x2000, 0xFFFE);
        // The 32-bit operand size pushes two dwords, FFFEh - 8 = FFF6h, but real mode still cuts
        // the target offset to 16 bits.
        ASSERT_EQ(p.cpu.op_call_far_o32a16(0x1234, 0x00015678), 0u);
        EXPECT_EQ(p.slots(0x2FFF6, 2, 4), (std::vector<uint32_t>{0x0205, 0x0100}));
        EXPECT_EQ(p.cpu.regs[ESP], 0xFFF6u);
        EXPECT_EQ(p.cpu.eip, 0x5678u);
    }
}

TEST(far_call, direct_use_returns_behind_the_hook)
{
    protected_mode_t p;
    to_real_mode(p, 0x2000, 0x100);
    p.cpu.seg[CS].load_real(0xF000);
    p.cpu.eip = 0x1234;
    // Called from outside an instruction, this pushes the current CS:EIP unchanged, so the far
    // return lands exactly on F000:1234 with the stack level again.
    p.cpu.far_call_o16a16(0x5000, 0x0042);
    EXPECT_EQ(p.cpu.seg[CS].base, 0x50000u);
    EXPECT_EQ(p.cpu.eip, 0x42u);
    ASSERT_EQ(p.cpu.op_retf_o16a16(0), 0u);
    EXPECT_EQ(p.cpu.seg[CS].selector, 0xF000);
    EXPECT_EQ(p.cpu.eip, 0x1234u);
    EXPECT_EQ(p.cpu.regs[ESP], 0x100u);
}

TEST(far_call, code_segment_and_same_privilege_gates)
{
    protected_mode_t p;
    // The descriptor starts with its accessed bit clear; the call must set it in the table in
    // memory, which type_of reads back at the end.
    p.set(target, segment_descriptor(0, 0xFFFFFFFF, type_code_fresh, 0));
    p.cpu.eip = 0x00012345;
    ASSERT_EQ(p.cpu.op_call_far_o32a32(target, 0x777), 0u);
    EXPECT_EQ(p.slots(0x80000 - 8, 2, 4), (std::vector<uint32_t>{0x12345, p.code0}));
    EXPECT_EQ(p.cpu.eip, 0x777u);
    EXPECT_EQ(p.type_of(target), unsigned(type_code));

    // A 16-bit gate pushes words, whatever the block, and ignores the
    // gate's reserved high offset word.
    p.enter(p.code0, p.data0, 0x80000);
    // EIP has bits above 16, so the word push must lose them: the frame holds 2345h.
    p.cpu.eip = 0x00012345;
    p.set(gate, gate_descriptor(type_call_gate16, target, 0x00056789, 0));
    // The operand's offset 0 is ignored, since EIP comes from the gate.
    ASSERT_EQ(p.cpu.op_call_far_o32a32(gate, 0), 0u);
    EXPECT_EQ(p.slots(0x80000 - 4, 2, 2), (std::vector<uint32_t>{0x2345, p.code0}));
    EXPECT_EQ(p.cpu.regs[ESP], 0x80000u - 4);
    EXPECT_EQ(p.cpu.eip, 0x6789u);

    // Conforming DPL 0 code from CPL 3 stays at CPL 3 on the same stack.
    p.set(target, segment_descriptor(0, 0xFFFFFFFF, type_code_conforming, 0));
    // The gate needs DPL 3 to admit a caller at CPL 3. Being a 32-bit gate it pushes dwords even
    // through the 16-bit handler.
    p.set(gate, gate_descriptor(type_call_gate32, target, 0x4000, 3));
    p.enter(p.code3, p.data3, 0x8000);
    ASSERT_EQ(p.cpu.op_call_far_o16a16(gate | 3, 0), 0u);
    EXPECT_EQ(p.cpu.cpl, 3);
    // CS gets the current privilege level as its RPL, so 60h is loaded as 63h.
    EXPECT_EQ(p.cpu.seg[CS].selector, target | 3);
    EXPECT_EQ(p.slots(0x8000 - 8, 2, 4), (std::vector<uint32_t>{0x1000, p.code3}));
}

// The parameter count is in units of the gate's size. With a 16-bit gate a count of 2 copies two
// words, both from the first dword 11111111h, so the frame shows 1111h twice and nothing of the
// second parameter.
struct inner_case_t {
    const char* name;
    unsigned gate_type, count;
    bool tss32;
    std::vector<uint32_t> frame; // from the final ESP upwards
};

// CPL 3 calls DPL 0 code through a DPL 3 gate; the caller's parameters sit
// at 8000h as 11111111h, 22222222h.
TEST(far_call, inner_privilege_frames)
{
    const inner_case_t cases[] = {
        {"32-bit gate, 2 parameters, 32-bit TSS", type_call_gate32, 2, true,
            {0x1000, 0x1B, 0x11111111, 0x22222222, 0x8000, 0x23}},
        {"32-bit gate, 2 parameters, 16-bit TSS", type_call_gate32, 2, false,
            {0x1000, 0x1B, 0x11111111, 0x22222222, 0x8000, 0x23}},
        {"16-bit gate, 2 parameters, 32-bit TSS", type_call_gate16, 2, true,
            {0x1000, 0x1B, 0x1111, 0x1111, 0x8000, 0x23}},
        {"16-bit gate, no parameters, 16-bit TSS", type_call_gate16, 0, false, {0x1000, 0x1B, 0x8000, 0x23}},
    };
    protected_mode_t p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start keeps the TSS, gate and stack of one case out of the next.
        p.restart();
        const uint32_t tss = c.tss32 ? p.tss_a : p.tss_c;
        p.cpu.seg[TR] = p.record(c.tss32 ? p.tss_a_sel : p.tss_c_sel);
        // The inner stack comes from the level 0 entry of the current TSS, written in the layout
        // of that TSS.
        p.set_tss_stack(tss, c.tss32, 0, p.data0, 0x9000);
        p.set(gate, gate_descriptor(c.gate_type, p.code0, 0x4000, 3, c.count));
        p.enter(p.code3, p.data3, 0x8000);
        p.write32(0x8000, 0x11111111);
        p.write32(0x8004, 0x22222222);
        ASSERT_EQ(p.cpu.op_call_far_o32a32(gate | 3, 0), 0u);
        // The gate alone sets the slot size; the TSS width has no influence. Six dwords end at
        // 9000h - 18h = 8FE8h, six words at 8FF4h.
        const uint32_t w = c.gate_type == type_call_gate32 ? 4 : 2;
        const uint32_t final_esp = 0x9000 - w * uint32_t(c.frame.size());
        EXPECT_EQ(p.cpu.regs[ESP], final_esp);
        EXPECT_EQ(p.slots(final_esp, unsigned(c.frame.size()), w), c.frame);
        EXPECT_EQ(p.cpu.cpl, 0);
        EXPECT_EQ(p.cpu.seg[CS].selector, p.code0);
        EXPECT_EQ(p.cpu.seg[SS].selector, p.data0);
        EXPECT_EQ(p.cpu.eip, 0x4000u);
    }
}

// Each row's mutate spoils one condition of an inner call that would otherwise succeed.
struct call_fault_case_t {
    const char* name;
    std::function<void(protected_mode_t&)> mutate;
    uint32_t vector, error;
};

TEST(far_call, inner_privilege_faults_leave_everything_unchanged)
{
    // The vector tells which part failed: 13 for the gate or the target, 10 for an unusable TSS or
    // stack selector, 12 for a stack segment that is absent or has no room for the frame.
    const call_fault_case_t cases[] = {
        {"gate DPL below CPL", [](auto& p) { p.set(gate, gate_descriptor(type_call_gate32, p.code0, 0x4000, 0)); }, 13,
            gate},
        {"target above CPL", [](auto& p) { p.set(gate, gate_descriptor(type_call_gate32, 0x10, 0x4000, 3)); }, 13,
            0x10},
        {"TSS too short", [](auto& p) { p.cpu.seg[TR].read_hi = 8; }, 10, protected_mode_t::tss_a_sel},
        {"new SS with RPL not the level", [](auto& p) { p.set_tss_stack(p.tss_a, true, 0, p.data0 | 1, 0x9000); }, 10,
            0x10},
        {"read-only new SS",
            [](auto& p) {
                // The stack must be writable, so this present, level 0 segment is refused as an
                // invalid stack selector.
                p.set(stack, segment_descriptor(0, 0xFFFFFFFF, type_data_ro, 0));
                p.set_tss_stack(p.tss_a, true, 0, stack, 0x9000);
            },
            10, stack},
        {"new SS of another level", [](auto& p) { p.set_tss_stack(p.tss_a, true, 0, p.data3 & ~3u, 0x9000); }, 10,
            0x20},
        {"new SS not present",
            [](auto& p) {
                p.set(stack, segment_descriptor(0, 0xFFFFFFFF, type_data_rw, 0, true, false));
                p.set_tss_stack(p.tss_a, true, 0, stack, 0x9000);
            },
            12, stack},
        {"new ESP beyond the limit",
            [](auto& p) {
                p.set(stack, segment_descriptor(0, 0xFFFF, type_data_rw, 0));
                // The first dword would cover FFFDh to 10000h, one byte beyond the limit FFFFh.
                p.set_tss_stack(p.tss_a, true, 0, stack, 0x10001);
            },
            12, stack},
        {"frame below an expand-down limit",
            [](auto& p) {
                // An expand-down segment is valid above its limit, here from 9000h on. ESP 9010h
                // leaves 16 bytes, and the frame of the prepared call needs more.
                p.set(stack, segment_descriptor(0, 0x8FFF, type_data_down, 0));
                p.set_tss_stack(p.tss_a, true, 0, stack, 0x9010);
            },
            12, stack},
        {"offset beyond the target", [](auto& p) { p.set(gate, gate_descriptor(type_call_gate32, 0x28, 0x10000, 3)); },
            13, 0},
    };
    expect_faults_change_nothing(
        cases, [](protected_mode_t& p) { p.prepare_inner_call(gate, 0x9000); },
        [](protected_mode_t& p, const call_fault_case_t&) {
            // The flat handler is used when the CPU is in its flat state, so the rows check
            // whichever of the two fits the mutated machine.
            EXPECT_EQ(p.cpu.flat ? p.cpu.op_call_far_flat32(gate | 3, 0) : p.cpu.op_call_far_o32a32(gate | 3, 0),
                0xFFFFFFFFu);
            return p.take_fault();
        });
}

TEST(far_call, absent_new_stack_page_gives_the_page_fault_and_restores_registers)
{
    protected_mode_t p;
    // The absent page is the one directly below the new stack top 90000h, so the first dword
    // pushed, at 8FFFCh, faults.
    p.enable_paging_without(0x8F000);
    p.prepare_inner_call(gate, 0x90000);
    auto before = p.state();
    EXPECT_EQ(p.cpu.op_call_far_o32a32(gate | 3, 0), 0xFFFFFFFFu);
    // Error code 2 means a supervisor write to an absent page: the push already counts as level 0
    // although the caller was at CPL 3.
    EXPECT_EQ(p.take_fault(), std::make_pair(14u, 2u));
    EXPECT_EQ(p.cpu.cr[2], 0x8FFFCu);
    // CR2 is the one field the fault itself may change, so it is carried into the snapshot before
    // the comparison.
    before.cr2 = p.cpu.cr[2];
    EXPECT_EQ(p.state(), before);
}

} // namespace
} // namespace i386
