/*
 * Checks far JMP by invoking the CPU's handlers directly on the protected-mode fixture. A table of
 * rows covers the refused jumps to code segments, call gates, task gates and TSSs; the other tests
 * cover real mode and the transfers that succeed. A handler returns 0 on success and FFFFFFFFh on
 * a fault, which must leave the state unchanged. The successful cases are judged by the CS, EIP
 * and CPL they leave.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpu/fault_rows.h"

namespace i386 {
namespace {

using namespace testing;

// Rows with an empty mutate use descriptors the fixture already has. The selector is passed with
// its RPL, but the expected error code has the RPL removed: 0Bh is reported as 08h.
struct jump_fault_case_t {
    const char* name;
    std::function<void(protected_mode_t&)> mutate;
    unsigned selector;
    uint32_t vector, error;
};

constexpr unsigned gate = 0x58, target = 0x60;

TEST(far_jump, faults_in_check_order_leave_everything_unchanged)
{
    // Rows that need an outer caller apply this first; it changes the level only, not the
    // descriptors.
    const auto at_cpl3 = [](protected_mode_t& p) { p.enter(p.code3, p.data3, 0x8000); };
    // Vector 13 stands for a wrong type or privilege, 11 for a descriptor that is valid but not
    // present. The error code names the selector that failed, which for gates is either the gate
    // or its target.
    const jump_fault_case_t cases[] = {
        {"null selector", {}, 0x0000, 13, 0},
        {"data segment", {}, 0x10, 13, 0x10},
        {"busy TSS", {}, 0x38, 13, 0x38},
        {"code with RPL above CPL", {}, 0x0B, 13, 0x08},
        {"code of another level", at_cpl3, 0x08, 13, 0x08},
        {"conforming code above CPL",
            [](auto& p) { p.set(target, segment_descriptor(0, 0xFFFF, type_code_conforming, 3)); }, target, 13, target},
        {"code not present", [](auto& p) { p.set(target, segment_descriptor(0, 0xFFFF, type_code, 0, true, false)); },
            target, 11, target},
        {"gate with RPL above its DPL", [](auto& p) { p.set(gate, gate_descriptor(type_call_gate32, 0x08, 0, 0)); },
            gate | 1, 13, gate},
        {"gate DPL below CPL",
            [&](auto& p) {
                at_cpl3(p);
                // The target 1Bh would be allowed at CPL 3, so the fault can come only from the
                // gate's own DPL and must name the gate.
                p.set(gate, gate_descriptor(type_call_gate32, 0x1B, 0, 0));
            },
            gate | 3, 13, gate},
        {"gate not present", [](auto& p) { p.set(gate, gate_descriptor(type_call_gate32, 0x08, 0, 0, 0, false)); },
            gate, 11, gate},
        {"gate raising the privilege",
            [&](auto& p) {
                at_cpl3(p);
                // The gate itself admits CPL 3 here, but a jump cannot move to an inner level as a
                // call can, so the error names the target 08h.
                p.set(gate, gate_descriptor(type_call_gate32, 0x08, 0, 3));
            },
            gate | 3, 13, 0x08},
        {"gate target not code", [](auto& p) { p.set(gate, gate_descriptor(type_call_gate32, 0x10, 0, 0)); }, gate, 13,
            0x10},
        {"gate target not present",
            [](auto& p) {
                p.set(target, segment_descriptor(0, 0xFFFF, type_code, 0, true, false));
                // The gate is present and only its target is missing, so the error code is the
                // target's selector.
                p.set(gate, gate_descriptor(type_call_gate16, target, 0, 0));
            },
            gate, 11, target},
        {"task gate DPL below CPL",
            [&](auto& p) {
                at_cpl3(p);
                // The TSS behind a task gate is not reached, because the DPL of the gate is
                // checked against CPL 3 first.
                p.set(gate, gate_descriptor(type_task_gate, 0x40, 0, 0));
            },
            gate | 3, 13, gate},
        {"task gate not present", [](auto& p) { p.set(gate, gate_descriptor(type_task_gate, 0x40, 0, 0, 0, false)); },
            gate, 11, gate},
        {"task gate to an LDT selector", [](auto& p) { p.set(gate, gate_descriptor(type_task_gate, 0x44, 0, 0)); },
            gate, 13, 0x44},
        {"task gate to a busy TSS", [](auto& p) { p.set(gate, gate_descriptor(type_task_gate, 0x38, 0, 0)); }, gate, 13,
            0x38},
        {"task gate to a TSS not present",
            [](auto& p) {
                // Everything but the present bit suits a jump to a TSS, so the expected fault is
                // 11 and not 13.
                p.set(target, segment_descriptor(p.tss_b, 0x67, type_tss32, 0, false, false));
                p.set(gate, gate_descriptor(type_task_gate, target, 0, 0));
            },
            gate, 11, target},
        {"TSS DPL below CPL", at_cpl3, 0x43, 13, 0x40},
        {"TSS not present",
            [](auto& p) { p.set(target, segment_descriptor(p.tss_b, 0x67, type_tss32, 0, false, false)); }, target, 11,
            target},
    };
    expect_faults_change_nothing(cases, [](protected_mode_t& p, const jump_fault_case_t& c) {
        // The offset 1234h is the same for all rows and must not reach EIP, since a refused jump
        // changes nothing.
        const uint32_t result =
            p.cpu.flat ? p.cpu.op_jmp_far_flat32(c.selector, 0x1234) : p.cpu.op_jmp_far_o32a32(c.selector, 0x1234);
        EXPECT_EQ(result, 0xFFFFFFFFu);
        return p.take_fault();
    });
}

TEST(far_jump, real_mode_takes_a_16_bit_offset)
{
    protected_mode_t p;
    p.cpu.cr[0] &= ~1u;
    // CR0 was changed directly instead of by an instruction, so the handlers for the new mode have
    // to be selected here.
    p.cpu.select_handler_table();
    const segment_cache_t before = p.cpu.seg[CS];
    ASSERT_EQ(p.cpu.op_jmp_far_o32a16(0x1234, 0x00015678), 0u);
    EXPECT_EQ(p.cpu.seg[CS].selector, 0x1234);
    EXPECT_EQ(p.cpu.seg[CS].base, 0x12340u);
    // A real-mode load replaces the selector and base but keeps the cached limit.
    EXPECT_EQ(p.cpu.seg[CS].read_hi, before.read_hi);
    EXPECT_EQ(p.cpu.eip, 0x5678u);
}

TEST(far_jump, code_segments_and_call_gates)
{
    protected_mode_t p;
    // Conforming DPL 0 code from CPL 3 keeps CPL 3.
    p.set(target, segment_descriptor(0x10000, 0xFFFFF, type_code_conforming, 0));
    p.enter(p.code3, p.data3, 0x8000);
    // The selector goes in with RPL 0 and CS ends as 63h, as the RPL follows the unchanged CPL.
    // EIP is the offset within the segment, without the base 10000h.
    ASSERT_EQ(p.cpu.op_jmp_far_o32a32(target, 0x42), 0u);
    EXPECT_EQ(p.cpu.seg[CS].selector, target | 3);
    EXPECT_EQ(p.cpu.cpl, 3);
    EXPECT_EQ(p.cpu.eip, 0x42u);

    // A 32-bit gate supplies the whole offset and ignores the operand; the
    // accessed bit of the target is set in memory.
    p.enter(p.code0, p.data0, 0x8000);
    // The limit has to cover the gate's large offset 12345678h, and the type starts with the
    // accessed bit clear.
    p.set(target, segment_descriptor(0, 0xFFFFFFFF, type_code_fresh, 0));
    p.set(gate, gate_descriptor(type_call_gate32, target, 0x12345678, 0));
    ASSERT_EQ(p.cpu.op_jmp_far_o16a32(gate, 0x1111), 0u);
    EXPECT_EQ(p.cpu.eip, 0x12345678u);
    EXPECT_EQ(p.cpu.seg[CS].selector, target);
    EXPECT_EQ(p.type_of(target), unsigned(type_code));

    // A 16-bit gate jumps to its low word only.
    p.set(gate, gate_descriptor(type_call_gate16, target, 0x12345678, 0));
    // The target and the stored offset are as before; only the gate type differs, and it cuts
    // 12345678h to 5678h.
    ASSERT_EQ(p.cpu.op_jmp_far_o32a32(gate, 0), 0u);
    EXPECT_EQ(p.cpu.eip, 0x5678u);

    // Into a 16-bit segment the new mask applies.
    ASSERT_EQ(p.cpu.op_jmp_far_o32a32(p.code16, 0x00019ABC), 0u);
    EXPECT_EQ(p.cpu.eip, 0x9ABCu);
    EXPECT_EQ(p.cpu.eip_mask, 0xFFFFu);
}

} // namespace
} // namespace i386
