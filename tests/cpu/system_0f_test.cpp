// The two-byte system instructions in all six blocks: the selector
// queries over a table of descriptors, the descriptor-table and task
// registers, the machine status word, the control and debug registers, and
// the privilege and mode faults.

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

using bytes_t = std::vector<uint8_t>;

constexpr uint32_t data = 0x2000;

// A descriptor of the table at 7000h: a 20-bit limit, the five-bit type
// (S over the four type bits), DPL and G.
void set_descriptor(block_cpu_t& b, unsigned selector, uint32_t limit, unsigned type, unsigned dpl, bool granular = false)
{
    b.write32(block_cpu_t::descriptor_table + selector, limit & 0xFFFF);
    b.write32(block_cpu_t::descriptor_table + selector + 4,
              type << 8 | dpl << 13 | 0x8000 | (limit & 0xF0000) | 0x400000 | (granular ? 0x800000 : 0));
}

bool zero_flag(block_cpu_t& b) { return b.cpu().flags_arith & 0x40; }

TEST(system_0f, selector_queries_over_a_table_of_descriptors)
{
    struct row_t {
        const char* name;
        unsigned selector;
        bool lar, lsl, verr, verw;
        uint32_t rights, limit;
    };
    const row_t rows[] = {
        {"writable data", 0x20, true, true, true, true, 0x00419300, 0x12345},
        {"execute-only code", 0x28, true, true, false, false, 0x00409900, 0xFFFF},
        {"readable conforming code", 0x30, true, true, true, false, 0x00409F00, 0xFFFF},
        {"read-only data", 0x38, true, true, true, false, 0x00409100, 0xFFFF},
        {"limit 0 reads as not visible", 0x40, true, false, true, true, 0x00409300, 0},
        {"limit 0 with G", 0x48, true, true, true, true, 0x00C09300, 0xFFF},
        {"32-bit call gate", 0x50, true, false, false, false, 0x00408C00, 0},
        {"32-bit interrupt gate", 0x58, false, false, false, false, 0, 0},
        {"32-bit TSS", 0x60, true, true, false, false, 0x00408900, 0x67},
        {"null selector", 0x00, false, false, false, false, 0, 0},
        {"beyond the limit", 0x200, false, false, false, false, 0, 0},
        {"RPL 3 on DPL 0 data", 0x23, false, false, false, false, 0, 0},
        {"RPL 3 on DPL 3 data", 0x1B, true, true, true, true, 0x00CFF200, 0xFFFFFFFF},
        {"RPL 3 on conforming code", 0x33, true, true, true, false, 0x00409F00, 0xFFFF},
    };
    for_each_block([&](block_cpu_t& b) {
        set_descriptor(b, 0x20, 0x12345, 0x13, 0);
        set_descriptor(b, 0x28, 0xFFFF, 0x19, 0);
        set_descriptor(b, 0x30, 0xFFFF, 0x1F, 0);
        set_descriptor(b, 0x38, 0xFFFF, 0x11, 0);
        set_descriptor(b, 0x40, 0, 0x13, 0);
        set_descriptor(b, 0x48, 0, 0x13, 0, true);
        set_descriptor(b, 0x50, 0, 0x0C, 0);
        set_descriptor(b, 0x58, 0, 0x0E, 0);
        set_descriptor(b, 0x60, 0x67, 0x09, 0);
        b.cpu().gdt_limit = 0x6F;
        // Real mode (D) answers every query with ZF clear and no fault.
        const bool protected_mode = b.cpu().cr[0] & 1;
        for (const row_t& row : rows) {
            SCOPED_TRACE(row.name);
            struct query_t {
                bytes_t code;
                bool usable;
                uint32_t value;  // into EAX
            };
            const query_t queries[] = {{{0x0F, 0x02, 0xC3}, row.lar, row.rights},
                                       {{0x0F, 0x03, 0xC3}, row.lsl, row.limit},
                                       {{0x0F, 0x00, 0xE3}, row.verr, 0},
                                       {{0x0F, 0x00, 0xEB}, row.verw, 0}};
            for (const query_t& query : queries) {
                SCOPED_TRACE(query.code[1] << 8 | query.code[2]);
                b.cpu().regs[EAX] = 0xDEADBEEF;
                b.cpu().regs[EBX] = 0xFFFF0000 | row.selector;
                b.cpu().set_eflags(0x8D7 & ~0x40);
                ASSERT_EQ(b.run(query.code), 0u);
                const bool usable = protected_mode && query.usable;
                EXPECT_EQ(zero_flag(b), usable);
                EXPECT_EQ(b.cpu().get_eflags() & 0x895, 0x895u);
                const bool writes = usable && query.code[1] != 0x00;
                EXPECT_EQ(b.cpu().regs[EAX], writes ? b.by_width(query.value, 0xDEAD0000 | (query.value & 0xFFFF)) : 0xDEADBEEF);
            }
        }
        // A selector in memory.
        b.write32(data, 0x20);
        ASSERT_EQ(b.run(b.join({{0x0F, 0x03}, b.memory_operand(ECX, data)})), 0u);
        EXPECT_EQ(b.cpu().regs[ECX] & b.op_mask(), protected_mode ? 0x12345u & b.op_mask() : b.cpu().regs[ECX] & b.op_mask());
    });
}

TEST(system_0f, task_and_descriptor_table_registers)
{
    for_each_block([](block_cpu_t& b) {
        const bool protected_mode = b.cpu().cr[0] & 1;
        b.cpu().seg[LDTR].selector = 0x28;
        b.cpu().seg[TR].selector = 0x30;
        b.cpu().regs[EAX] = 0xFFFFFFFF;
        b.cpu().regs[EDX] = 0xFFFFFFFF;
        if (protected_mode) {
            ASSERT_EQ(b.run({0x0F, 0x00, 0xC0}), 0u);  // SLDT eAX
            EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x28u, 0xFFFF0028u));
            ASSERT_EQ(b.run({0x0F, 0x00, 0xCA}), 0u);  // STR eDX
            EXPECT_EQ(b.cpu().regs[EDX], b.by_width(0x30u, 0xFFFF0030u));
            b.write32(data, 0xEEEEEEEE);
            ASSERT_EQ(b.run(b.join({{0x0F, 0x00}, b.memory_operand(0, data)})), 0u);
            EXPECT_EQ(b.read32(data), 0xEEEE0028u);
        } else {
            // Real-mode SLDT is #GP(0), as LLDT and LTR are.
            for (const bytes_t& code : {bytes_t{0x0F, 0x00, 0xC0}, bytes_t{0x0F, 0x00, 0xD0}}) {
                EXPECT_EQ(b.run(code), 1u);
                EXPECT_EQ(b.cpu().pending_vector, 13u);
                EXPECT_EQ(b.cpu().pending_error, 0u);
                EXPECT_EQ(b.cpu().regs[EAX], 0xFFFFFFFFu);
            }
        }
        // LGDT keeps 24 bits of the base under o16; SGDT stores all 32.
        b.write(data, {0xFF, 0x03, 0x78, 0x56, 0x34, 0x12});
        ASSERT_EQ(b.run(b.join({{0x0F, 0x01}, b.memory_operand(2, data)})), 0u);
        EXPECT_EQ(b.cpu().gdt_limit, 0x3FF);
        EXPECT_EQ(b.cpu().gdt_base, b.by_width(0x12345678u, 0x00345678u));
        ASSERT_EQ(b.run(b.join({{0x0F, 0x01}, b.memory_operand(3, data)})), 0u);  // LIDT
        ASSERT_EQ(b.run(b.join({{0x0F, 0x01}, b.memory_operand(1, data + 16)})), 0u);  // SIDT
        EXPECT_EQ(b.read32(data + 16), b.by_width(0x567803FFu, 0x567803FFu));
        EXPECT_EQ(b.read32(data + 20) & 0xFFFF, b.by_width(0x1234u, 0x0034u));
        // The register forms have no operand.
        EXPECT_EQ(b.run({0x0F, 0x01, 0xC0}), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 6u);
        // At CPL 3 the load faults after its read, with the register kept.
        if (protected_mode) {
            b.cpu().cpl = 3;
            EXPECT_EQ(b.run(b.join({{0x0F, 0x01}, b.memory_operand(2, data + 16)})), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 13u);
            EXPECT_EQ(b.cpu().gdt_base, b.by_width(0x12345678u, 0x00345678u));
        }
    });
}

TEST(system_0f, machine_status_word_and_special_registers)
{
    for_each_block([](block_cpu_t& b) {
        const bool protected_mode = b.cpu().cr[0] & 1;
        b.cpu().cr[0] = 0x1E | (protected_mode ? 1 : 0);
        b.cpu().regs[EAX] = 0x12345678;
        ASSERT_EQ(b.run({0x0F, 0x01, 0xE0}), 0u);  // SMSW eAX keeps the upper half
        EXPECT_EQ(b.cpu().regs[EAX], 0x1234001Eu | (protected_mode ? 1 : 0));
        b.cpu().regs[EAX] = 0;
        ASSERT_EQ(b.run({0x0F, 0x01, 0xF0}), 0u);  // LMSW AX: clears MP, EM, TS, never PE
        EXPECT_EQ(b.cpu().cr[0], 0x10u | (protected_mode ? 1 : 0));
        EXPECT_EQ(b.length, b.prefix().size() + 3);
        // The debug registers are plain storage, DR4 and DR6 apart.
        b.cpu().regs[EBX] = 0xCAFEF00D;
        ASSERT_EQ(b.run({0x0F, 0x23, 0xE3}), 0u);  // MOV DR4, EBX
        ASSERT_EQ(b.run({0x0F, 0x21, 0x31}), 0u);  // MOV ECX, DR6 (mod 00 is a register form)
        EXPECT_EQ(b.cpu().dr[4], 0xCAFEF00Du);
        EXPECT_EQ(b.cpu().regs[ECX], 0u);
        ASSERT_EQ(b.run({0x0F, 0x21, 0xE2}), 0u);  // MOV EDX, DR4
        EXPECT_EQ(b.cpu().regs[EDX], 0xCAFEF00Du);
        b.cpu().regs[EAX] = 0x00000FFF;
        ASSERT_EQ(b.run({0x0F, 0x22, 0xD0}), 0u);  // MOV CR2, EAX
        ASSERT_EQ(b.run({0x0F, 0x20, 0xD6}), 0u);  // MOV ESI, CR2
        EXPECT_EQ(b.cpu().regs[ESI], 0x00000FFFu);
        // CR1 and CR5-CR7 are #GP(0), and so is CLTS at CPL 3.
        for (const bytes_t& code : {bytes_t{0x0F, 0x20, 0xC8}, bytes_t{0x0F, 0x22, 0xE8}, bytes_t{0x0F, 0x22, 0xF8}}) {
            EXPECT_EQ(b.run(code), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 13u);
            EXPECT_EQ(b.cpu().eip, b.code_address);
        }
        b.cpu().cr[0] |= 8;
        ASSERT_EQ(b.run({0x0F, 0x06}), 0u);
        EXPECT_EQ(b.cpu().cr[0] & 8, 0u);
        if (protected_mode) {
            b.cpu().cpl = 3;
            b.cpu().cr[0] |= 8;
            for (const bytes_t& code : {bytes_t{0x0F, 0x06}, bytes_t{0x0F, 0x20, 0xC0}, bytes_t{0x0F, 0x01, 0xF0}}) {
                EXPECT_EQ(b.run(code), 1u);
                EXPECT_EQ(b.cpu().pending_vector, 13u);
            }
            EXPECT_EQ(b.cpu().cr[0] & 8, 8u);
        }
        // The group members without an instruction are #UD.
        for (const bytes_t& code : {bytes_t{0x0F, 0x00, 0xF0}, bytes_t{0x0F, 0x01, 0xE8}, bytes_t{0x0F, 0x01, 0x38}}) {
            EXPECT_EQ(b.run(code), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 6u);
        }
    });
}

TEST(system_0f, clearing_pe_runs_the_next_instruction_in_real_mode)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id);
        b.cpu().regs[EAX] = b.cpu().cr[0] & ~1u;
        // MOV CR0, EAX, then B8 34 12 is MOV AX, 1234h in 16-bit code.
        ASSERT_EQ(b.run({0x0F, 0x22, 0xC0, 0xB8, 0x34, 0x12}, 2), 0u);
        EXPECT_EQ(b.cpu().cr[0] & 1, 0u);
        EXPECT_EQ(b.cpu().regs[EAX], (b.cpu().cr[0] & 0xFFFF0000) | 0x1234);
        EXPECT_EQ(b.cpu().eip, b.code_address + b.length);
    }
}

TEST(system_0f, unsupported_opcodes_end_the_run_by_name)
{
    for_each_block([](block_cpu_t& b) {
        EXPECT_EQ(b.run({0xF0, 0x0F, 0xB1, 0x08}), 1u);
        EXPECT_EQ(b.cpu().error_text, "Unsupported opcode B10Fh");
    });
}

} // namespace
} // namespace i386::testing
