/*
 * Calls the handler wrappers for IRET, segment loads, ENTER and the descriptor queries directly,
 * with no instruction bytes to decode, and checks what they return and leave behind. The transfer,
 * load and frame wrappers return 0 on success and 0xFFFFFFFF on a fault, whose vector and error
 * code take_fault then gives as a pair. Registers and memory are set up first, since a faulting
 * call must put the registers back. The descriptor queries report a refused selector through their
 * result instead, with no fault pending.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/cpu/protected_mode.h"

namespace i386 {
namespace {

using namespace testing;

TEST(transfer_wrappers, host_exception_becomes_vector_2_with_its_text)
{
    protected_mode_t p;
    // Starts at 1 so that the 0 expected below shows the failed call has stopped the run.
    p.cpu.keep_running = 1;
    p.write32(0x80000, 0x1234);
    p.write32(0x80004, p.code0);
    p.write32(0x80008, 0x2);
    p.cpu.regs[ESP] = 0x80000;
    // Taken after ESP and the three-dword IRET frame are in place, so the last check asks for the
    // state just before the call.
    const auto before = p.state();
    // The machine's interrupt_return throws: the IRET is undone as well.
    struct throwing_machine_t : test_machine_t {
        void interrupt_return() override { throw std::runtime_error("device failed"); }
    };
    throwing_machine_t machine;
    p.cpu.iface = &machine;
    EXPECT_EQ(p.cpu.op_iret_o32a32(), 0xFFFFFFFFu);
    // The throwing machine is destroyed before p, so the pointer must not stay on it.
    p.cpu.iface = &p.machine;
    EXPECT_EQ(p.take_fault(), std::make_pair(2u, 0u));
    EXPECT_STREQ(p.cpu.error_text.c_str(), "device failed");
    EXPECT_EQ(p.cpu.keep_running, 0);
    EXPECT_EQ(p.state(), before);
}

TEST(transfer_wrappers, segment_load_wrapper_reports_the_fault)
{
    protected_mode_t p;
    EXPECT_EQ(p.cpu.op_load_segment(DS, p.data3), 0u);
    EXPECT_EQ(p.cpu.seg[DS].selector, p.data3);
    EXPECT_EQ(p.cpu.op_load_segment(SS, 0), 0xFFFFFFFFu);
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0u));
}

struct enter_case_t {
    const char* name;
    bool o32, stack32;
    uint32_t esp, ebp;
    unsigned size, level;
    uint32_t final_esp, final_ebp;
    std::vector<std::pair<uint32_t, uint32_t>> words; // (offset in SS, value) written
};

TEST(transfer_wrappers, enter_frames)
{
    // Level 3 pushes EBP at FFCh, copies two older frame pointers from 1FFCh and 1FF8h, then
    // pushes the new frame pointer FFCh at FF0h. In the wrapping row SP goes from 2 to 0 for the
    // push and then down by 4 to FFFCh, while the upper word of ESP stays 1.
    const enter_case_t cases[] = {
        {"o32 level 0", true, true, 0x1000, 0x2000, 8, 0, 0x0FF4, 0x0FFC, {{0x0FFC, 0x2000}}},
        {"o32 level 3", true, true, 0x1000, 0x2000, 0, 3, 0x0FF0, 0x0FFC,
            {{0x0FFC, 0x2000}, {0x0FF8, 0xAAAA1FFC}, {0x0FF4, 0xAAAA1FF8}, {0x0FF0, 0x0FFC}}},
        {"o16 level 0, SP wraps", false, false, 0x00010002, 0x1234, 4, 0, 0x0001FFFC, 0x0000, {{0x0000, 0x1234}}},
        {"o16 level 2, 16-bit frame pointer", false, false, 0x1000, 0xFFFF2000, 2, 2, 0x0FF8, 0xFFFF0FFE,
            {{0x0FFE, 0x2000}, {0x0FFC, 0x1FFE}, {0x0FFA, 0x0FFE}}},
    };
    protected_mode_t p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.restart();
        p.cpu.load_segment(SS, c.stack32 ? p.data0 : p.data16);
        const uint32_t base = p.cpu.seg[SS].base;
        // Each dword carries its own offset under an AAAA marker, so a copied frame pointer shows
        // which address it was read from.
        for (uint32_t at = 0x1FF0; at < 0x2000; at += 4)
            p.write32(base + at, 0xAAAA0000 | at);
        // The 16-bit rows copy words, so every word gets its own offset; with the dwords above,
        // half of the words would read AAAAh.
        for (uint32_t at = 0x1FF0; at < 0x2000; at += 2)
            if (!c.o32)
                p.write16(base + at, uint16_t(at));
        p.cpu.regs[ESP] = c.esp;
        p.cpu.regs[EBP] = c.ebp;
        ASSERT_EQ(c.o32 ? p.cpu.op_enter_o32a32(c.size, c.level) : p.cpu.op_enter_o16a16(c.size, c.level), 0u);
        EXPECT_EQ(p.cpu.regs[ESP], c.final_esp);
        EXPECT_EQ(p.cpu.regs[EBP], c.final_ebp);
        for (const auto& [offset, value] : c.words)
            EXPECT_EQ(c.o32 ? p.read32(base + offset) : p.read16(base + offset), value) << std::hex << offset;
    }
}

// The routine takes the level modulo 32, whichever handler calls it.
TEST(transfer_wrappers, enter_level_33_builds_the_frame_of_level_1)
{
    // 33 modulo 32 is 1: EBP is pushed at FFFCh, then the new frame pointer FFFCh at FFF8h, with
    // nothing copied from the old frame.
    protected_mode_t p;
    p.cpu.regs[ESP] = 0x10000;
    p.cpu.regs[EBP] = 0x20000;
    ASSERT_EQ(p.cpu.op_enter_o32a32(0, 33), 0u);
    EXPECT_EQ(p.cpu.regs[ESP], 0x10000u - 8);
    EXPECT_EQ(p.cpu.regs[EBP], 0x10000u - 4);
    EXPECT_EQ(p.read32(0x10000 - 8), 0x10000u - 4);
}

TEST(transfer_wrappers, enter_fault_halfway_restores_esp_and_ebp)
{
    protected_mode_t p;
    probe_device_t device;
    i386_handler_t* record = device.bind(p.cpu);
    // ESP and EBP both point into this one page, so the pushes and the reads of the old frame all
    // reach the probe.
    p.cpu.map_mmio(0x1FF000, 0x1000, record, 0);
    // The third access (the second push) fails.
    device.thrower = [&] {
        // Two accesses are already on record by then: the push of EBP and the read of the first
        // old frame pointer.
        if (device.accesses.size() == 2)
            throw GP(0x77);
    };
    p.cpu.flush_tlb();
    p.cpu.regs[ESP] = 0x1FF800;
    p.cpu.regs[EBP] = 0x1FFC00;
    EXPECT_EQ(p.cpu.op_enter_o32a32(16, 4), 0xFFFFFFFFu);
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0x77u));
    EXPECT_EQ(p.cpu.regs[ESP], 0x1FF800u);
    EXPECT_EQ(p.cpu.regs[EBP], 0x1FFC00u);
    // The pushes made before the fault stay in place.
    EXPECT_EQ(device.accesses.at(0), (probe_device_t::access_t{"write", 32, 0x1FF7FC, 0x1FFC00}));
}

TEST(transfer_wrappers, descriptor_queries)
{
    protected_mode_t p;
    constexpr unsigned sel = 0x58;
    struct {
        const char* name;
        descriptor_t descriptor;
        unsigned cpl;
        // The LAR value is the access byte and the granularity nibble, as in 0080F300h; LSL gives
        // the limit in bytes, so 0Fh in 4 KiB granules becomes FFFFh. A refused selector gives
        // 0xFFFFFFFF from LAR and 0 from the others.
        uint32_t lar, lsl, verr, verw;
    } cases[] = {
        {"DPL 3 data at CPL 3", segment_descriptor(0, 0xFFFF, type_data_rw, 3, false), 3, 0x0000F300, 0xFFFF, 1, 1},
        {"interrupt gate", gate_descriptor(type_int_gate32, 8, 0, 3), 3, 0xFFFFFFFF, 0, 0, 0},
        {"4 KiB granules, limit field 0Fh", {0x0000000F, 0x0080F300}, 3, 0x0080F300, 0xFFFF, 1, 1},
        {"byte limit 0", segment_descriptor(0, 0, type_data_rw, 3, false), 3, 0x0000F300, 0, 1, 1},
        {"read-only data", segment_descriptor(0, 0xFFFF, type_data_ro, 3, false), 3, 0x0000F100, 0xFFFF, 1, 0},
        {"execute-only code", segment_descriptor(0, 0xFFFF, type_code_xo, 3, false), 3, 0x0000F900, 0xFFFF, 0, 0},
        {"conforming DPL 0 at CPL 3", segment_descriptor(0, 0xFFFF, type_code_conforming, 0, false), 3, 0x00009F00,
            0xFFFF, 1, 0},
        {"DPL 0 data at CPL 3", segment_descriptor(0, 0xFFFF, type_data_rw, 0, false), 3, 0xFFFFFFFF, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.set(sel, c.descriptor);
        p.enter(c.cpl == 3 ? p.code3 : p.code0, c.cpl == 3 ? p.data3 : p.data0, 0x8000);
        EXPECT_EQ(p.cpu.op_lar(sel | 3), c.lar);
        EXPECT_EQ(p.cpu.op_lsl(sel | 3), c.lsl);
        // The second argument selects the question: 0 asks for reading, 1 for writing.
        EXPECT_EQ(p.cpu.op_verr_verw(sel | 3, 0), c.verr);
        EXPECT_EQ(p.cpu.op_verr_verw(sel | 3, 1), c.verw);
    }
    // Nothing is visible in V86 mode or with a null selector.
    p.set(sel, segment_descriptor(0, 0xFFFF, type_data_rw, 3, false));
    EXPECT_EQ(p.cpu.op_lar(0x0003), 0xFFFFFFFFu);
    // Bit 17 of EFLAGS is VM; the same selector would be visible without it.
    p.cpu.flags_sys |= 0x20000;
    EXPECT_EQ(p.cpu.op_lar(sel | 3), 0xFFFFFFFFu);
    EXPECT_EQ(p.cpu.pending_vector, 0u);
}

} // namespace
} // namespace i386
