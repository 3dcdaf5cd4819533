// Far transfers through their handlers: a fault inside the routine leaves
// the instruction to restart, every register as it was.

#include <gtest/gtest.h>

#include "tests/cpu/block_harness.h"
#include "tests/cpu/protected_mode.h"

namespace i386::testing {
namespace {

TEST(transfers, gate_call_with_a_missing_stack_page_changes_no_register)
{
    constexpr unsigned gate = 0x58;
    protected_mode_t p;
    p.enable_paging_without(0x8F000);
    p.prepare_inner_call(gate, 0x90000);
    const uint8_t call[] = {0x9A, 0x00, 0x00, 0x00, 0x00, gate | 3, 0x00, 0xF4};
    std::copy(std::begin(call), std::end(call), p.cpu.ram + p.cpu.seg[CS].base + p.cpu.eip);
    cpu_state_t before = p.state();
    EXPECT_EQ(p.cpu.run(1), 1u);
    EXPECT_EQ(p.take_fault(), std::make_pair(14u, 2u));
    EXPECT_EQ(p.cpu.cr[2], 0x8FFFCu);
    before.cr2 = p.cpu.cr[2];
    EXPECT_EQ(p.state(), before);
}

// A far CALL through a call gate in every block, at the same level and
// from CPL 3 through the TSS's level-0 stack: a 16-bit gate takes only
// the low word of its offset (the upper one is reserved), a 32-bit gate
// both. The gate at 20h, DPL 3, leads to the 32-bit code at 08h.
TEST(transfers, call_gates_take_the_offset_by_their_size)
{
    struct row_t {
        unsigned type, cpl;
        uint32_t eip;
    };
    const row_t rows[] = {
        {type_call_gate16, 0, 0x3000},
        {type_call_gate32, 0, 0x13000},
        {type_call_gate16, 3, 0x3000},
        {type_call_gate32, 3, 0x13000},
    };
    constexpr uint32_t tss = 0x7100, inner_esp = 0x8800;
    constexpr uint16_t gate = 0x20, caller3 = 0x2B, stack3 = 0x1B, tss_selector = 0x30;
    for_each_block([&](block_cpu_t& b) {
        b.enter_protected_mode();
        const bool code32 = b.id != block_id_t::d;
        const auto put = [&](unsigned selector, descriptor_t d) {
            b.write32(block_cpu_t::descriptor_table + selector, d.lo);
            b.write32(block_cpu_t::descriptor_table + selector + 4, d.hi);
        };
        put(caller3, segment_descriptor(0, 0xFFFFFFFF, type_code, 3, code32));
        put(tss_selector, segment_descriptor(tss, 0x67, type_tss32_busy, 0, false));
        b.cpu().gdt_limit = 0x37;
        b.write32(tss + 4, inner_esp);
        b.write32(tss + 8, 0x10);
        for (const row_t& row : rows) {
            SCOPED_TRACE((row.type == type_call_gate16 ? "16-bit gate, CPL " : "32-bit gate, CPL ") +
                         std::to_string(row.cpl));
            put(gate, gate_descriptor(row.type, 0x08, 0x00013000, 3));
            const descriptor_t code = segment_descriptor(0, 0xFFFFFFFF, type_code, row.cpl, code32);
            const descriptor_t data = segment_descriptor(0, 0xFFFFFFFF, type_data_rw, row.cpl);
            b.cpu().seg[CS].load_descriptor(row.cpl ? caller3 : 0x08, code.lo, code.hi);
            b.cpu().seg[SS].load_descriptor(row.cpl ? stack3 : 0x10, data.lo, data.hi);
            const descriptor_t task = segment_descriptor(tss, 0x67, type_tss32_busy, 0, false);
            b.cpu().seg[TR].load_descriptor(tss_selector, task.lo, task.hi);
            b.cpu().select_handler_table();
            b.cpu().regs[ESP] = block_cpu_t::stack_top;
            ASSERT_EQ(b.run(b.join({{0x9A}, b.immediate(0), {uint8_t(gate | row.cpl), 0}})), 0u);
            EXPECT_EQ(b.cpu().eip, row.eip);
            EXPECT_EQ(b.cpu().cpl, 0);
            EXPECT_EQ(b.cpu().seg[SS].selector, 0x10);
            if (row.cpl)
                EXPECT_LT(b.cpu().regs[ESP], inner_esp);
        }
    });
}

} // namespace
} // namespace i386::testing
