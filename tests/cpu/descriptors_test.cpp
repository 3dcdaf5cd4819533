/*
 * Checks how the CPU core loads segment registers, LDTR and TR from descriptor tables, and how
 * pushes wrap on a 16-bit stack. The tests patch GDT or LDT entries in a protected-mode fixture,
 * call load_segment and inspect the cached record in cpu.seg. Expected faults are compared as a
 * pair of vector and error code. A descriptor or table change has to come before the load that
 * reads it, because the register keeps a cached copy.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpu/fault_rows.h"

namespace i386 {
namespace {

using testing::protected_mode_t;
using testing::segment_descriptor;
using testing::thrown_fault;
using namespace testing;

struct load_fault_case_t {
    const char* name;
    std::function<void(protected_mode_t&)> mutate;
    unsigned slot, selector;
    // The error code is the selector with its RPL bits cleared, so 0x5B reports 0x58, while the
    // table bit stays, as in 0x0C. Vector 11 is #NP, 12 is #SS and 13 is #GP.
    uint32_t vector, error;
};

// Rows follow the order in which the loader tests.
TEST(descriptors, load_segment_faults_leave_everything_unchanged)
{
    const load_fault_case_t cases[] = {
        {"null SS", {}, SS, 0x0003, 13, 0},
        {"null TR", {}, TR, 0x0000, 13, 0},
        {"null CS", {}, CS, 0x0000, 13, 0},
        {"past GDT limit", [](auto& p) { p.cpu.gdt_limit = 0x0F; }, DS, 0x0010, 13, 0x10},
        {"LDT selector with empty LDT", {}, DS, 0x000C, 13, 0x0C},
        {"execute-only code into DS", [](auto& p) { p.set(0x58, segment_descriptor(0, 0xFFFF, type_code_xo, 0)); }, DS,
            0x58, 13, 0x58},
        {"CS never loads", {}, CS, 0x08, 13, 0x08},
        {"read-only data into SS", [](auto& p) { p.set(0x58, segment_descriptor(0, 0xFFFF, type_data_ro, 0)); }, SS,
            0x58, 13, 0x58},
        {"SS with RPL not CPL", {}, SS, 0x13, 13, 0x10},
        {"SS with DPL not CPL", {}, SS, 0x20, 13, 0x20},
        {"SS not present", [](auto& p) { p.set(0x58, segment_descriptor(0, 0xFFFF, type_data_rw, 0, true, false)); },
            SS, 0x58, 12, 0x58},
        {"DPL 0 data at CPL 3", [](auto& p) { p.enter(p.code3, p.data3, 0x8000); }, DS, 0x10, 13, 0x10},
        {"RPL above DPL", {}, DS, 0x13, 13, 0x10},
        {"data not present", [](auto& p) { p.set(0x58, segment_descriptor(0, 0xFFFF, type_data_rw, 3, true, false)); },
            DS, 0x5B, 11, 0x58},
        {"busy TSS into TR", {}, TR, 0x38, 13, 0x38},
        {"null LDTR with RPL 1", {}, LDTR, 0x0001, 13, 0},
    };
    expect_faults_change_nothing(cases, [](protected_mode_t& p, const load_fault_case_t& c) {
        return thrown_fault([&] {
            // The flat loader has to raise the same faults as the general one, so each row runs
            // through whichever matches the mode of the fixture.
            p.cpu.flat ? p.cpu.load_segment_flat(c.slot, c.selector) : p.cpu.load_segment(c.slot, c.selector);
        });
    });
}

TEST(descriptors, null_selectors_and_the_empty_ldt)
{
    protected_mode_t p;
    p.cpu.load_segment(DS, 0x0003);
    EXPECT_EQ(p.cpu.seg[DS], null_segment_record);
    p.cpu.load_segment(LDTR, 0);
    EXPECT_EQ(p.cpu.seg[LDTR], empty_ldt_record);
    // Selector 0x000C is index 1 with the LDT bit set. The null LDTR loaded above leaves an empty
    // table, so any index is past its limit.
    EXPECT_EQ(thrown_fault([&] { p.cpu.load_segment(ES, 0x000C); }), std::make_pair(13u, 0x0Cu));
    // A real LDT makes the same selector work.
    p.set(0x08, segment_descriptor(0x30000, 0xFFFF, type_data_rw, 0), p.ldt);
    p.cpu.load_segment(LDTR, p.ldt_sel);
    p.cpu.load_segment(ES, 0x000C);
    EXPECT_EQ(p.cpu.seg[ES].base, 0x30000u);
    EXPECT_EQ(p.cpu.seg[ES].selector, 0x000C);
}

TEST(descriptors, privilege_rules_skip_conforming_code)
{
    protected_mode_t p;
    p.set(0x58, segment_descriptor(0x1234000, 0xFFFF, type_code_conforming, 0));
    p.enter(p.code3, p.data3, 0x8000);
    // 0x5B is entry 0x58 with RPL 3. A DPL 0 data segment would raise #GP at CPL 3, but conforming
    // code is exempt from that check, and the selector keeps its RPL.
    p.cpu.load_segment(DS, 0x5B);
    EXPECT_EQ(p.cpu.seg[DS].base, 0x1234000u);
    EXPECT_EQ(p.cpu.seg[DS].selector, 0x5B);
}

TEST(descriptors, accessed_and_busy_bits_are_written_once)
{
    protected_mode_t p;
    p.set(0x58, segment_descriptor(0x20000, 0xFFFF, type_data_rw_fresh, 0));
    p.cpu.load_segment(FS, 0x58);
    // Loading sets the accessed bit in the table in memory, and the cached high word must agree
    // with what was written there.
    EXPECT_EQ(p.type_of(0x58), unsigned(type_data_rw));
    EXPECT_EQ(p.cpu.seg[FS].raw_hi, p.get(0x58).hi);

    p.cpu.load_segment(TR, p.tss_b_sel);
    EXPECT_EQ(p.type_of(p.tss_b_sel), unsigned(type_tss32_busy));
    EXPECT_EQ(p.cpu.seg[TR].base, p.tss_b);
    // The first load marked this TSS busy, so loading the same selector again is a #GP.
    EXPECT_EQ(thrown_fault([&] { p.cpu.load_segment(TR, p.tss_b_sel); }), std::make_pair(13u, p.tss_b_sel));
}

TEST(descriptors, stack_segment_sets_the_stack_mask)
{
    protected_mode_t p;
    p.cpu.load_segment(SS, p.data16);
    EXPECT_EQ(p.cpu.stack_mask, 0xFFFFu);
    p.cpu.load_segment(SS, p.data0);
    EXPECT_EQ(p.cpu.stack_mask, 0xFFFFFFFFu);
}

TEST(descriptors, real_address_load_keeps_protected_bounds)
{
    protected_mode_t p;
    const segment_cache_t before = p.cpu.seg[DS];
    p.cpu.cr[0] &= ~1u;
    p.cpu.load_segment(DS, 0x1234);
    // With CR0.PE clear the base is the selector times 16, 0x1234 giving 0x12340, while limits and
    // attributes stay as protected mode left them.
    EXPECT_EQ(p.cpu.seg[DS].base, 0x12340u);
    EXPECT_EQ(p.cpu.seg[DS].selector, 0x1234);
    EXPECT_EQ(p.cpu.seg[DS].read_hi, before.read_hi);
    EXPECT_EQ(p.cpu.seg[DS].raw_hi, before.raw_hi);
}

TEST(descriptors, fetch_treats_a_descriptor_at_linear_zero_as_missing)
{
    protected_mode_t p;
    p.cpu.seg[LDTR] = segment_cache_t(p.ldt_sel, segment_descriptor(0, 0xFF, type_ldt, 0, false).lo,
        segment_descriptor(0, 0xFF, type_ldt, 0, false).hi);
    // Selector 0x0004 is entry 0 of an LDT based at 0, so this well-formed descriptor sits at
    // linear address 0. fetch_descriptor returns the address and uses 0 for none, hence the #GP
    // with error 4.
    p.set(0x00, segment_descriptor(0, 0xFFFF, type_data_rw, 0), 0);
    segment_cache_t record;
    EXPECT_EQ(p.cpu.fetch_descriptor(record, 0x0004, 0xFFFFFFFF, false), 0u);
    EXPECT_EQ(thrown_fault([&] { p.cpu.load_segment(DS, 0x0004); }), std::make_pair(13u, 4u));
}

TEST(descriptors, a_page_fault_on_the_descriptor_is_not_replaced_by_gp)
{
    protected_mode_t p;
    page_tables_t tables(p.cpu, 0x100000, 0x101000);
    tables.map_identity(0x100000);
    tables.map(0x200000, 0x7000, 0); // a GDT page that is not present
    tables.enable();
    p.cpu.gdt_base = 0x200000;
    EXPECT_EQ(thrown_fault([&] { p.cpu.load_segment(DS, 0x10); }), std::make_pair(14u, 0u));
    // CR2 is the table base plus the selector offset, 0x200000 + 0x10. Error code 0 means a
    // supervisor read of a page that is not present.
    EXPECT_EQ(p.cpu.cr[2], 0x200010u);
}

TEST(descriptors, stack_push_at_zero_wraps_inside_a_16_bit_stack)
{
    protected_mode_t p;
    p.cpu.load_segment(SS, p.data16);
    p.cpu.regs[ESP] = 0x12340000;
    p.cpu.stack_push16(0xBEEF);
    // Only SP moves: 0x0000 - 2 wraps to 0xFFFE and the upper half 0x1234 survives. The dword push
    // then takes SP to 0xFFFA.
    EXPECT_EQ(p.cpu.regs[ESP], 0x1234FFFEu);
    EXPECT_EQ(p.read16(0x20000 + 0xFFFE), 0xBEEF);
    p.cpu.stack_push32(0x01020304);
    EXPECT_EQ(p.cpu.regs[ESP], 0x1234FFFAu);
    EXPECT_EQ(p.read32(0x20000 + 0xFFFA), 0x01020304u);
}

} // namespace
} // namespace i386
