/*
 * Calls CPU services directly instead of running instruction bytes, then checks what they leave in
 * registers, flags, the TLB and the pending fault. Each test builds its own CPU or register state,
 * so their order does not matter. A faulting service returns normally and leaves its fault
 * pending, and take_fault yields it as a pair of vector and error code.
 */
#include <gtest/gtest.h>

#include "tests/cpu/protected_mode.h"

namespace i386 {
namespace {

using namespace testing;

TEST(system_services, control_register_writes_and_flushes)
{
    protected_mode_t p;
    // The read puts an entry in the TLB; without it the zero counts after the flushes would prove
    // nothing.
    p.cpu.memory_read<0, 8>(0x5000);
    ASSERT_GT(live_tlb_entries(p.cpu), 0u);
    // CR3 with paging off only stores the value.
    p.cpu.set_control_register(3, 0x100000);
    EXPECT_EQ(p.cpu.cr[3], 0x100000u);
    EXPECT_GT(live_tlb_entries(p.cpu), 0u);

    page_tables_t tables(p.cpu, 0x100000, 0x101000);
    // CR3 already holds 100000h from the write above, so the tables there must be filled before
    // bit 31 of CR0 turns paging on.
    tables.map_identity(0x100000);
    p.cpu.set_control_register(0, p.cpu.cr[0] | 0x80000000);
    EXPECT_EQ(live_tlb_entries(p.cpu), 0u);
    // Refills the TLB, so the next flush can only come from the CR3 write, which flushes though
    // the value is unchanged.
    p.cpu.memory_read<0, 8>(0x5000);
    p.cpu.set_control_register(3, 0x100000);
    EXPECT_EQ(live_tlb_entries(p.cpu), 0u);
    EXPECT_EQ(p.cpu.tlb_fill_count, 0u);
}

TEST(system_services, pe_changes_and_lmsw)
{
    protected_mode_t p;
    const auto* table = p.cpu.handler_table;
    // LMSW with operand 0 keeps PE and clears MP, EM and TS.
    p.cpu.cr[0] |= 0xE;
    p.cpu.set_control_register(0, (p.cpu.cr[0] & 0xFFFFFFF1) | 0);
    EXPECT_EQ(p.cpu.cr[0] & 0xF, 1u);
    EXPECT_EQ(p.cpu.handler_table, table);
    // Clearing PE selects the real-mode table at once.
    p.cpu.set_control_register(0, p.cpu.cr[0] & ~1u);
    EXPECT_EQ(p.cpu.handler_table, p.cpu.tables[3]);
    EXPECT_EQ(p.cpu.eip_mask, 0xFFFFu);
    // Setting it again keeps the current table until a far jump.
    p.cpu.set_control_register(0, p.cpu.cr[0] | 1);
    EXPECT_EQ(p.cpu.handler_table, p.cpu.tables[3]);
}

TEST(system_services, unsupported_opcode_stops_the_run)
{
    protected_mode_t p;
    p.cpu.keep_running = 1;
    // The operand holds the opcode bytes 0Fh B1h as a little-endian word, hence B10Fh in the text.
    p.cpu.op_unsupported(0xB10F);
    EXPECT_EQ(p.take_fault(), std::make_pair(2u, 0u));
    EXPECT_STREQ(p.cpu.error_text.c_str(), "Unsupported opcode B10Fh");
    EXPECT_EQ(p.cpu.keep_running, 0);
}

TEST(system_services, decimal_adjusts_change_only_cf_and_af)
{
    struct {
        const char* name;
        void (i386_t::*op)();
        uint32_t ax;
        // DAS 9Ah takes off 6 for the low digit and 60h for the high one, giving 34h with CF and
        // AF. DAA 9Ah gives 00h, yet ZF stays clear.
        uint8_t flags; // CF bit 0, AF bit 4, plus ZF to show it is kept
        uint32_t expected_ax;
        uint8_t expected_flags;
    } cases[] = {
        {"DAS 03h with AF", &i386_t::op_das, 0x03, 0x10, 0xFD, 0x11},
        {"DAS 1Ah", &i386_t::op_das, 0x1A, 0x00, 0x14, 0x10},
        {"DAS 9Ah", &i386_t::op_das, 0x9A, 0x40, 0x34, 0x51},
        {"DAA 9Ah", &i386_t::op_daa, 0x9A, 0x00, 0x00, 0x11},
        {"DAA 15h", &i386_t::op_daa, 0x15, 0x40, 0x15, 0x40},
        {"AAA 0Bh", &i386_t::op_aaa, 0x010B, 0x00, 0x0201, 0x11},
        {"AAA 05h", &i386_t::op_aaa, 0x0175, 0x00, 0x0105, 0x00},
        {"AAS 0Bh", &i386_t::op_aas, 0x020B, 0x00, 0x0105, 0x11},
    };
    protected_mode_t p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.restart();
        p.cpu.regs[EAX] = 0x12340000 | c.ax;
        p.cpu.flags_arith = uint8_t(c.flags | 2);
        (p.cpu.*c.op)();
        EXPECT_EQ(p.cpu.regs[EAX], 0x12340000 | c.expected_ax);
        // D5h selects SF, ZF, AF, PF and CF and drops bit 1, which was set on entry.
        EXPECT_EQ(p.cpu.flags_arith & 0xD5, c.expected_flags);
    }
}

TEST(system_services, fpu_push_and_pop)
{
    i386_registers_t r;
    r.fpu_top = 0;
    r.fpu_valid = 0;
    r.fpu_sw = 0x200;
    r.fpu_push(1.5);
    // The top counts down modulo 8, from 0 to 7, so the value lands in slot 7 and sets bit 7 of
    // the valid mask.
    EXPECT_EQ(r.fpu_top, 7);
    EXPECT_EQ(r.fpu_st[7], 1.5);
    EXPECT_EQ(r.fpu_valid, 0x80);
    EXPECT_EQ(r.fpu_sw & 0x200, 0);
    r.fpu_pop();
    EXPECT_EQ(r.fpu_top, 0);
    EXPECT_EQ(r.fpu_valid, 0);
}

TEST(system_services, divide_overflow_and_guarded_fill)
{
    protected_mode_t p;
    p.machine.on_divide_overflow = [](bool, uint32_t, uint64_t) -> uint64_t { throw GP(0); };
    // The hook's exception must not escape the call: it becomes a pending #GP and an all-ones
    // result.
    EXPECT_EQ(p.cpu.op_divide_overflow(false, 16, 0x10000), ~uint64_t(0));
    EXPECT_EQ(p.take_fault(), std::make_pair(13u, 0u));
    p.machine.on_divide_overflow = [](bool, uint32_t, uint64_t) -> uint64_t { return 0xFFFF; };
    EXPECT_EQ(p.cpu.op_divide_overflow(false, 16, 0x10000), 0xFFFFu);

    page_tables_t tables(p.cpu, 0x100000, 0x101000);
    tables.map(0x5000, 0x5000);
    tables.enable();
    EXPECT_EQ(p.cpu.fill_tlb_guarded(0x5000), 1u);
    EXPECT_EQ(p.cpu.pending_vector, 0u);
}

TEST(system_services, software_interrupt_in_real_mode)
{
    protected_mode_t p;
    p.cpu.idt_limit = 0x3FF;
    p.cpu.seg[CS].load_real(0x0100);
    p.cpu.eip = 0x0205;
    p.to_real_mode(0x2000, 0);
    // Vector 21h has its offset at 21h * 4 = 84h and its segment in the next word. The pushes
    // start from SP 0, so the first wraps to FFFEh.
    p.write16(0x84, 0x0400);
    p.write16(0x86, 0x5000);
    p.cpu.set_flags16(0x0202);
    ASSERT_EQ(p.cpu.op_int(0x21), 0u);
    EXPECT_EQ(p.read16(0x2FFFE), 0x0202);
    EXPECT_EQ(p.read16(0x2FFFC), 0x0100);
    EXPECT_EQ(p.read16(0x2FFFA), 0x0205);
    EXPECT_EQ(p.cpu.regs[ESP], 0xFFFAu);
    EXPECT_EQ(p.cpu.seg[CS].base, 0x50000u);
    EXPECT_EQ(p.cpu.eip, 0x0400u);
}

} // namespace
} // namespace i386
