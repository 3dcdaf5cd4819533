/*
 * Checks how interrupts and exceptions are delivered in protected mode and in virtual-8086 mode. A
 * fixture sets up descriptors, gates and a task state segment, a test changes one of them, and
 * delivery then runs either through op_int or through the delivery methods directly. The outcome
 * is read from the stack frame, the flags, the privilege level and the segment records. Faults met
 * on the way must leave the state as it was, or end the run when an exception was being delivered.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lib/exception.h"
#include "tests/cpu/fault_rows.h"

namespace i386 {
namespace {

using namespace testing;

constexpr unsigned target = 0x60, stack = 0x68, tss_d_sel = 0x70;
constexpr uint32_t tss_d = 0x7000;

// CPL 3 on the flat user segments; vector 20h goes through a DPL 3 32-bit
// interrupt gate to ring-0 code at 4000h, with the ring-0 stack at 90000h.
struct delivery_t : protected_mode_t {
    // The ring-0 stack and the gate are in place before the CPU enters ring 3, so a test can
    // deliver vector 20h at once or first replace a part.
    explicit delivery_t(bool flat = false) : protected_mode_t(flat)
    {
        set_tss_stack(tss_a, true, 0, data0, 0x90000);
        set_gate(0x20, gate_descriptor(type_int_gate32, code0, 0x4000, 3));
        enter(code3, data3, 0x8000);
        save();
    }
};

// One broken setup and the fault it must give. The mutation runs on a fresh fixture's state before
// delivery, and vector and error describe the fault raised by the delivery, not the interrupt that
// was requested.
struct delivery_fault_case_t {
    const char* name;
    unsigned kind, interrupt;
    std::function<void(delivery_t&)> mutate;
    uint32_t vector, error;
};

TEST(interrupt_delivery, faults_in_check_order_leave_everything_unchanged)
{
    // An error code that names a gate is the vector times 8 plus 2; one that names a segment is
    // its selector without the privilege bits. Kinds 0 and 1 also set bit 0, kind 2 leaves it
    // clear. Vector 20h of kind 1 thus gives 100h + 2 + 1 = 103h, and INT 3 of kind 2 gives 18h +
    // 2 = 1Ah. The IDT limit of FFh fails because the gate of vector 20h begins at 100h.
    const delivery_fault_case_t cases[] = {
        {"vector past the IDT limit", 1, 0x20, [](auto& p) { p.cpu.idt_limit = 0xFF; }, 13, 0x103},
        {"not a gate", 1, 0x20, [](auto& p) { p.set_gate(0x20, segment_descriptor(0, 0xFFFF, type_code, 3)); }, 13,
            0x103},
        {"INT 3 above the gate DPL", 2, 3,
            [](auto& p) { p.set_gate(3, gate_descriptor(type_int_gate32, p.code0, 0x4000, 0)); }, 13, 0x1A},
        {"gate not present", 1, 0x20,
            [](auto& p) { p.set_gate(0x20, gate_descriptor(type_int_gate32, p.code0, 0x4000, 3, 0, false)); }, 11,
            0x103},
        {"task gate to an LDT selector", 1, 0x20,
            [](auto& p) { p.set_gate(0x20, gate_descriptor(type_task_gate, 0x44, 0, 3)); }, 13, 0x45},
        {"task gate to a busy TSS", 0, 0x20,
            [](auto& p) { p.set_gate(0x20, gate_descriptor(type_task_gate, p.tss_a_sel, 0, 3)); }, 13, 0x39},
        {"task gate to a TSS not present", 1, 0x20,
            [](auto& p) {
                p.set(target, segment_descriptor(p.tss_b, 0x67, type_tss32, 0, false, false));
                p.set_gate(0x20, gate_descriptor(type_task_gate, target, 0, 3));
            },
            11, target + 1},
        {"target not code", 1, 0x20,
            [](auto& p) { p.set_gate(0x20, gate_descriptor(type_int_gate32, p.data0, 0x4000, 3)); }, 13, 0x11},
        {"target above CPL", 1, 0x20,
            [](auto& p) {
                // Delivery may not lead to a less privileged level, so the CPU first moves to ring
                // 0 and the gate then points at ring-3 code.
                p.enter(p.code0, p.data0, 0x80000);
                p.set_gate(0x20, gate_descriptor(type_int_gate32, p.code3, 0x4000, 3));
            },
            13, 0x19},
        {"target not present", 1, 0x20,
            [](auto& p) {
                p.set(target, segment_descriptor(0, 0xFFFFFFFF, type_code, 0, true, false));
                p.set_gate(0x20, gate_descriptor(type_int_gate32, target, 0x4000, 3));
            },
            11, target + 1},
        {"TSS too short for the ring-0 stack", 1, 0x20, [](auto& p) { p.cpu.seg[TR].read_hi = 8; }, 10, 0x39},
        {"new SS of another level", 1, 0x20, [](auto& p) { p.set_tss_stack(p.tss_a, true, 0, p.data3, 0x90000); }, 10,
            0x21},
        {"new SS not present", 2, 0x20,
            [](auto& p) {
                // The only stack row of kind 2, so the expected error is the plain selector with
                // bit 0 clear.
                p.set(stack, segment_descriptor(0, 0xFFFFFFFF, type_data_rw, 0, true, false));
                p.set_tss_stack(p.tss_a, true, 0, stack, 0x90000);
            },
            12, stack},
        {"no room on the new stack", 0, 13,
            [](auto& p) {
                // Vector 13 pushes an error code, which makes the frame six dwords instead of
                // five.
                p.set_gate(13, gate_descriptor(type_int_gate32, p.code0, 0x4000, 3));
                // In an expand-down segment the valid offsets lie above the limit, here from 9000h
                // up.
                p.set(stack, segment_descriptor(0, 0x8FFF, type_data_down, 0));
                // 9017h less the 24 bytes of the frame is 8FFFh, one byte too low. A frame without
                // the error code would end at 9003h and fit.
                p.set_tss_stack(p.tss_a, true, 0, stack, 0x9017);
            },
            12, stack + 1},
        {"offset beyond the target", 1, 0x20,
            [](auto& p) { p.set_gate(0x20, gate_descriptor(type_int_gate32, p.code16, 0x10000, 3)); }, 13, 1},
        {"no room on the current stack", 1, 0x20,
            [](auto& p) {
                // Conforming code keeps CPL 3, so no stack switch happens and the frame goes to
                // the current stack.
                p.set(target, segment_descriptor(0, 0xFFFFFFFF, type_code_conforming, 0));
                p.set_gate(0x20, gate_descriptor(type_int_gate32, target, 0x4000, 3));
                p.set(stack, segment_descriptor(0, 0x7FFF, type_data_down, 3));
                p.cpu.seg[SS] = p.record(stack | 3);
                // Valid offsets start at 8000h. One dword fits below 8004h, but the frame needs
                // three.
                p.cpu.regs[ESP] = 0x8004;
            },
            12, stack + 1},
    };
    expect_faults_change_nothing<delivery_t>(cases, [](delivery_t& p, const delivery_fault_case_t& c) {
        return thrown_fault([&] {
            // Calling the delivery itself lets the fault arrive as an exception. The flat and the
            // segmented instantiation are chosen to match the CPU's current mode.
            p.cpu.flat ? p.cpu.deliver_in<4>(c.kind, c.interrupt, 0) : p.cpu.deliver_in<0>(c.kind, c.interrupt, 0);
        });
    });
}

TEST(interrupt_delivery, page_fault_to_ring_0_with_its_error_code)
{
    delivery_t p;
    // The gate has DPL 0 while the CPU runs at CPL 3; the gate's level does not stop an exception
    // as it stops an INT instruction.
    p.set_gate(14, gate_descriptor(type_int_gate32, p.code0, 0x4000, 0));
    p.cpu.set_eflags(0x14B03); // RF NT OF IF TF CF
    p.cpu.deliver_interrupt_protected(0, 14, 6);
    EXPECT_EQ(p.cpu.regs[ESP], 0x90000u - 24);
    // From the lowest address: error code, EIP, CS, EFLAGS, ESP and SS. The saved flags are the
    // ones from before delivery.
    EXPECT_EQ(p.slots(0x90000 - 24, 6, 4), (std::vector<uint32_t>{6, 0x1000, p.code3, 0x14B03, 0x8000, p.data3}));
    // RF, NT, IF and TF are cleared for the handler, while OF and CF survive, which leaves 803h.
    EXPECT_EQ(p.cpu.get_eflags(), 0x0803u & ~0x100u);
    EXPECT_EQ(p.cpu.cpl, 0);
    EXPECT_EQ(p.cpu.eip, 0x4000u);
    EXPECT_EQ(p.cpu.seg[SS].selector, p.data0);
}

TEST(interrupt_delivery, gate_kinds_and_sizes)
{
    {
        // A trap gate keeps IF; same privilege, 32-bit frame.
        delivery_t p;
        p.enter(p.code0, p.data0, 0x80000);
        p.set_gate(0x20, gate_descriptor(type_trap_gate32, p.code0, 0x4000, 0));
        p.cpu.set_eflags(0x202);
        p.cpu.deliver_interrupt_protected(1, 0x20, 0);
        // Without a privilege change there are no SS and ESP slots, so the frame is three dwords.
        EXPECT_EQ(p.slots(0x80000 - 12, 3, 4), (std::vector<uint32_t>{0x1000, p.code0, 0x202}));
        EXPECT_EQ(p.cpu.get_eflags(), 0x202u);
    }
    {
        // A 16-bit gate with a privilege change: word frame, low offset word.
        delivery_t p;
        p.set_gate(0x20, gate_descriptor(type_int_gate16, p.code0, 0x12345678, 3));
        p.cpu.set_eflags(0x202);
        p.cpu.deliver_interrupt_protected(1, 0x20, 0);
        // Five words take 10 bytes, in the same order as the 32-bit frame.
        EXPECT_EQ(p.slots(0x90000 - 10, 5, 2), (std::vector<uint32_t>{0x1000, p.code3, 0x202, 0x8000, p.data3}));
        EXPECT_EQ(p.cpu.eip, 0x5678u);
        EXPECT_EQ(p.cpu.get_eflags(), 0x2u);
    }
    {
        // Conforming ring-0 code runs at CPL 3 on the current stack.
        delivery_t p;
        p.set(target, segment_descriptor(0, 0xFFFFFFFF, type_code_conforming, 0));
        p.set_gate(0x20, gate_descriptor(type_int_gate32, target, 0x4000, 3));
        ASSERT_EQ(p.cpu.op_int(0x20), 0u);
        EXPECT_EQ(p.cpu.cpl, 3);
        // The loaded selector takes its low bits from the CPL, not from the gate.
        EXPECT_EQ(p.cpu.seg[CS].selector, target | 3);
        EXPECT_EQ(p.cpu.regs[ESP], 0x8000u - 12);
    }
}

// An INT that faults returns FFFFFFFFh and leaves the fault pending instead of throwing. The error
// 102h is 20h times 8 plus 2, with bit 0 clear because a program asked for the interrupt.
TEST(interrupt_delivery, failed_software_interrupt_is_pending_and_undone)
{
    delivery_t p;
    p.set_gate(0x20, gate_descriptor(type_int_gate32, p.code0, 0x4000, 0));
    const auto before = p.state();
    EXPECT_EQ(p.cpu.op_int(0x20), 0xFFFFFFFFu);
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0x102u));
    EXPECT_EQ(p.state(), before);
}

TEST(interrupt_delivery, faults_while_delivering_exceptions_end_the_run)
{
    {
        delivery_t p;
        // No gate fits under this limit, so delivering vector 13 itself raises vector 13 with
        // error 68h + 2 + 1 = 6Bh. The message still names the ring-3 CS and EIP.
        p.cpu.idt_limit = 0;
        EXPECT_THROW(p.cpu.deliver_interrupt_protected(0, 13, 0), zul::string_exception_t);
        EXPECT_EQ(
            p.machine.calls.back(), "fatal_error Fault 0Dh (error 6Bh) while delivering vector 0Dh at 001B:00001000\n");
    }
    {
        // A page fault whose ring-0 stack page is absent.
        delivery_t p;
        // The ring-0 stack starts at 90000h, so its first push lands in the missing page. Error 2h
        // marks a supervisor write to an absent page, although the interrupted code ran in ring 3.
        p.enable_paging_without(0x8F000);
        p.set_gate(14, gate_descriptor(type_int_gate32, p.code0, 0x4000, 0));
        EXPECT_THROW(p.cpu.deliver_interrupt_protected(0, 14, 4), zul::string_exception_t);
        EXPECT_EQ(
            p.machine.calls.back(), "fatal_error Fault 0Eh (error 2h) while delivering vector 0Eh at 001B:00001000\n");
    }
}

// V86 task B: CS 3000h, SS 2000h, data 4000h, IOPL 3 unless a test lowers it.
struct v86_t : delivery_t {
    // The default flags are VM, IOPL 3 and IF. The CPU gets into this mode by a task switch, which
    // loads the flags and the segments together from the TSS.
    v86_t(uint32_t eflags = 0x23202)
    {
        write_tss32(tss_b, 0x0100, 0xFFF0, eflags);
        write32(tss_b + 76, 0x3000);
        write32(tss_b + 80, 0x2000);
        // These are the ES, DS, FS and GS fields of a 32-bit TSS; CS and SS are at 76 and 80.
        for (uint32_t offset : {72u, 84u, 88u, 92u})
            write32(tss_b + offset, 0x4000);
        // An interrupt out of V86 mode goes to ring 0, so this TSS needs a ring-0 stack of its
        // own.
        set_tss_stack(tss_b, true, 0, data0, 0x90000);
        // The jump to the TSS is made from ring 0.
        enter(code0, data0, 0x80000);
        EXPECT_EQ(cpu.op_jmp_far_o32a32(tss_b_sel, 0), 0u);
    }
};

TEST(interrupt_delivery, task_switch_into_v86)
{
    v86_t p;
    EXPECT_TRUE(p.cpu.flags_sys & 0x20000);
    EXPECT_EQ(p.cpu.cpl, 3);
    EXPECT_EQ(p.cpu.eip_mask, 0xFFFFu);
    EXPECT_EQ(p.cpu.seg[CS].selector, 0x3000);
    // In V86 mode the base is the selector times 16 and the limit is FFFFh, with no descriptor
    // involved.
    EXPECT_EQ(p.cpu.seg[CS].base, 0x30000u);
    EXPECT_EQ(p.cpu.seg[SS].read_hi, 0xFFFFu);
    EXPECT_EQ(p.cpu.seg[DS].base, 0x40000u);
    EXPECT_EQ(p.cpu.seg[LDTR], empty_ldt_record);
    EXPECT_EQ(p.cpu.eip, 0x0100u);
}

TEST(interrupt_delivery, v86_int_at_iopl_3_takes_the_nine_slot_frame)
{
    v86_t p;
    p.set_gate(0x21, gate_descriptor(type_int_gate32, p.code0, 0x4000, 3));
    // This stands for the address after a two-byte INT at 0100h, and it is what the frame must
    // hold as the return address.
    p.cpu.eip = 0x0102;
    ASSERT_EQ(p.cpu.op_int(0x21), 0u) << p.cpu.pending_vector << " " << p.cpu.pending_error << " "
                                      << p.cpu.error_text.c_str();
    EXPECT_EQ(p.cpu.regs[ESP], 0x90000u - 36);
    // Above the usual five slots come ES, DS, FS and GS, for nine dwords or 36 bytes.
    EXPECT_EQ(p.slots(0x90000 - 36, 9, 4),
        (std::vector<uint32_t>{0x0102, 0x3000, 0x23202, 0xFFF0, 0x2000, 0x4000, 0x4000, 0x4000, 0x4000}));
    // The data segments hold V86 values that mean nothing to protected-mode code, so they are
    // cleared once they have been saved.
    for (unsigned slot : {ES, DS, FS, GS})
        EXPECT_EQ(p.cpu.seg[slot], null_segment_record);
    EXPECT_EQ(p.cpu.cpl, 0);
    EXPECT_FALSE(p.cpu.flags_sys & 0x20000);
    EXPECT_EQ(p.cpu.eip_mask, 0xFFFFFFFFu);
}

// With IOPL below 3 the INT is refused before its gate matters. The resulting fault is delivered
// within the same call, so op_int returns 0 and the handler of vector 13 is entered.
TEST(interrupt_delivery, v86_int_at_iopl_0_becomes_gp_0)
{
    v86_t p(0x20202);
    p.set_gate(13, gate_descriptor(type_int_gate32, p.code0, 0x5000, 0));
    ASSERT_EQ(p.cpu.op_int(0x21), 0u);
    EXPECT_EQ(p.cpu.eip, 0x5000u);
    // Nine slots and the error code make 40 bytes. The error is 0 and the saved EIP is that of the
    // INT itself.
    EXPECT_EQ(p.cpu.regs[ESP], 0x90000u - 40);
    EXPECT_EQ(p.read32(0x90000 - 40), 0u);
    EXPECT_EQ(p.read32(0x90000 - 36), 0x0100u);
}

TEST(interrupt_delivery, vme_redirects_through_the_guest_vector_table)
{
    v86_t p(0xA0202); // VIF, VM, IF; IOPL 0
    p.cpu.cr[4] |= 1;
    // Vector 21h has its real-mode entry at 21h times 4 = 84h, the offset first and then the
    // segment.
    p.write16(0x84, 0x0400);
    p.write16(0x86, 0x5000);
    p.cpu.set_eflags(0xA0002); // IF clear, VIF set
    ASSERT_EQ(p.cpu.op_int(0x21), 0u);
    // The pushed flags show IOPL 3 and take IF from VIF, so A0002h is stored as 3202h.
    EXPECT_EQ(p.slots(0x20000 + 0xFFF0 - 6, 3, 2), (std::vector<uint32_t>{0x0100, 0x3000, 0x3202}));
    EXPECT_EQ(p.cpu.seg[CS].base, 0x50000u);
    EXPECT_EQ(p.cpu.eip, 0x0400u);
    // Entering the handler clears VIF, the virtual interrupt flag, and leaves VM set.
    EXPECT_EQ(p.cpu.get_eflags(), 0x20002u);
    // With the vector's redirection bit set, the IDT decides: IOPL 0 gives #GP.
    p.write8(p.tss_b + 0x68 - 32 + 4, 0x02);
    // The redirection map fills the 32 bytes below the I/O map at offset 68h. Vector 21h is number
    // 33, so its bit is bit 1 of byte 4.
    p.set_gate(13, gate_descriptor(type_int_gate32, p.code0, 0x5000, 0));
    ASSERT_EQ(p.cpu.op_int(0x21), 0u);
    EXPECT_EQ(p.cpu.eip, 0x5000u);
}

TEST(interrupt_delivery, task_gate_handler_returns_into_v86)
{
    v86_t p;
    p.set(tss_d_sel, segment_descriptor(tss_d, 0x67, type_tss32, 0, false));
    p.write_tss32(tss_d, 0x6000, 0x60000);
    p.set_gate(0x30, gate_descriptor(type_task_gate, tss_d_sel, 0, 3));
    p.cpu.eip = 0x0102;
    ASSERT_EQ(p.cpu.op_int(0x30), 0u);
    EXPECT_EQ(p.cpu.seg[TR].selector, tss_d_sel);
    EXPECT_EQ(p.cpu.eip, 0x6000u);
    EXPECT_EQ(p.cpu.cpl, 0);
    // The task gate set NT and stored a back link, so this IRET switches tasks instead of popping
    // a frame.
    ASSERT_EQ(p.cpu.op_iret_o32a32(), 0u);
    EXPECT_TRUE(p.cpu.flags_sys & 0x20000);
    EXPECT_EQ(p.cpu.cpl, 3);
    EXPECT_EQ(p.cpu.seg[CS].base, 0x30000u);
    EXPECT_EQ(p.cpu.eip, 0x0102u);
    // The return makes the handler's TSS available again, so the gate could be used once more.
    EXPECT_EQ(p.type_of(tss_d_sel), unsigned(type_tss32));
}

TEST(interrupt_delivery, exception_through_a_task_gate_pushes_its_error_code)
{
    delivery_t p;
    p.enter(p.code0, p.data0, 0x80000);
    p.set(tss_d_sel, segment_descriptor(tss_d, 0x67, type_tss32, 0, false));
    p.write_tss32(tss_d, 0x6000, 0x60000);
    p.set_gate(13, gate_descriptor(type_task_gate, tss_d_sel, 0, 0));
    p.cpu.deliver_interrupt_protected(0, 13, 0x1234);
    // The error code goes on the stack of the new task, whose ESP started at 60000h.
    EXPECT_EQ(p.cpu.regs[ESP], 0x60000u - 4);
    EXPECT_EQ(p.read32(0x60000 - 4), 0x1234u);
    // The first word of the new TSS is the back link to the interrupted task.
    EXPECT_EQ(p.read16(tss_d), p.tss_a_sel);
}

} // namespace
} // namespace i386
