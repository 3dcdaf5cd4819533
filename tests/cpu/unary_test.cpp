// TEST, NOT and NEG in all six blocks, on registers and memory.

#include <gtest/gtest.h>

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

// OF is held apart from the low flag byte, as 0 or 1, and goes back to bit 11 here: D7h with OF
// set reads as 8D7h.
uint32_t eflags(block_cpu_t& b) { return b.cpu().flags_arith | uint32_t(b.cpu().flags_of) << 11; }

// The inverse of eflags(): 8D7h is split into D7h and OF = 1. Bits 8 to 10 are dropped, so a row
// must not rely on them.
void set_flags(block_cpu_t& b, uint32_t flags)
{
    b.cpu().flags_arith = uint8_t(flags);
    b.cpu().flags_of = (flags >> 11) & 1;
}

// TEST: SF, ZF, PF of the AND, CF = OF = 0, AF kept; no operand written.
TEST(unary, test_in_every_form)
{
    // The last row separates the widths: the AND is 00010000h, non-zero in 32 bits (flags 06h),
    // but its low word is 0, which adds ZF (46h). Its incoming OF, 800h, must be cleared in both.
    struct row_t {
        uint32_t a, b, in, flags32, flags16;
    } rows[] = {
        {0x80008000, 0xFFFF8000, 0x8D7, 0x96, 0x96},  // AF kept, sign of the width
        {0x12345678, 0x0000FFFF, 0x002, 0x06, 0x06},
        {0xF0F0F0F0, 0x0F0F0F0F, 0x013, 0x56, 0x56},
        {0x00010000, 0x00010000, 0x802, 0x06, 0x46},
    };
    for_each_block([&](block_cpu_t& b) {
        for (const row_t& row : rows) {
            const uint32_t want = b.by_width(row.flags32, row.flags16);
            // Flags, both registers and the memory operand are set anew for every form, so no form
            // depends on the one before it.
            auto check = [&](std::vector<uint8_t> code, const char* form) {
                SCOPED_TRACE(form);
                set_flags(b, row.in);
                b.cpu().regs[EAX] = row.a;
                b.cpu().regs[EBX] = row.b;
                b.write32(0x2000, row.a);
                ASSERT_EQ(b.run(code), 0u);
                EXPECT_EQ(eflags(b), want);
                EXPECT_EQ(b.cpu().regs[EAX], row.a);
                EXPECT_EQ(b.read32(0x2000), row.a);
                // EIP must pass the whole instruction; an immediate taken at the wrong width would
                // leave it elsewhere.
                EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
            };
            // ModRM D8h names EBX as the register and EAX as the other operand.
            check({0x85, 0xD8}, "85 register");
            check(b.join({{0x85}, b.memory_operand(EBX, 0x2000)}), "85 memory");
            check(b.join({{0xA9}, b.immediate(row.b)}), "A9");
            check(b.join({{0xF7, 0xC0}, b.immediate(row.b)}), "F7 /0 register");
            check(b.join({{0xF7}, b.memory_operand(0, 0x2000), b.immediate(row.b)}), "F7 /0 memory");
            // The byte forms test AL (or the low byte in memory) with BL.
            const uint32_t byte_flags = ((row.in & 0x10) | 0x02 | ((row.a & row.b & 0xFF) == 0 ? 0x40 : 0) |
                                         ((row.a & row.b) & 0x80) |
                                         (i386_registers_t::parity(uint8_t(row.a & row.b)) ? 0x04 : 0));
            // The low byte can differ from the full result: in the first row it is 0, so the byte
            // forms expect 56h (ZF, AF, PF) where the wide ones expect 96h.
            for (auto code : {std::vector<uint8_t>{0x84, 0xD8}, b.join({{0x84}, b.memory_operand(EBX, 0x2000)}),
                              std::vector<uint8_t>{0xA8, uint8_t(row.b)}, std::vector<uint8_t>{0xF6, 0xC0, uint8_t(row.b)},
                              b.join({{0xF6}, b.memory_operand(0, 0x2000), {uint8_t(row.b)}})}) {
                // Memory at 0x2000 is not written again: it still holds row.a, because the forms
                // checked above write no operand.
                set_flags(b, row.in);
                b.cpu().regs[EAX] = row.a;
                b.cpu().regs[EBX] = row.b;
                ASSERT_EQ(b.run(code), 0u);
                EXPECT_EQ(eflags(b), byte_flags) << std::hex << unsigned(code[0]);
            }
        }
    });
}

// NOT leaves every flag; NEG sets them as 0 - operand, CF for a non-zero one.
TEST(unary, not_and_neg)
{
    // The most negative value of a width is its own negation and sets OF: 80000000h gives 887h in
    // 32 bits, but its low word is 0 and gives 046h in 16. For 8000h it is the 16-bit form that
    // overflows.
    struct row_t {
        uint32_t value, neg32, flags32, neg16, flags16;
    } rows[] = {
        {0, 0, 0x046, 0, 0x046},
        {1, 0xFFFFFFFF, 0x097, 0xFFFF, 0x097},
        {0x80000000, 0x80000000, 0x887, 0, 0x046},
        {0x00008000, 0xFFFF8000, 0x087, 0x8000, 0x887},
    };
    for_each_block([&](block_cpu_t& b) {
        for (const row_t& row : rows) {
            // In the 16-bit blocks the upper word carries a marker that NOT and NEG must leave
            // alone, in the register as in memory.
            const uint32_t keep = b.op_bits == 32 ? 0 : 0xABCD0000;
            const uint32_t start = row.value | keep;
            for (bool memory : {false, true}) {
                SCOPED_TRACE(memory ? "memory" : "register");
                // All six arithmetic flags are set, so NOT clearing one would show, and NEG then
                // has to replace them.
                set_flags(b, 0x8D5);
                b.cpu().regs[ESI] = start;
                b.write32(0x2000, start);
                // The first argument of memory_operand is the opcode extension in the ModRM reg
                // field: 2 for NOT, 3 for NEG below. D6h and DEh encode the same two on ESI.
                ASSERT_EQ(b.run(memory ? b.join({{0xF7}, b.memory_operand(2, 0x2000)}) : std::vector<uint8_t>{0xF7, 0xD6}), 0u);
                EXPECT_EQ(memory ? b.read32(0x2000) : b.cpu().regs[ESI], keep | (~row.value & b.op_mask()));
                EXPECT_EQ(eflags(b), 0x8D5u);
                b.cpu().regs[ESI] = start;
                b.write32(0x2000, start);
                ASSERT_EQ(b.run(memory ? b.join({{0xF7}, b.memory_operand(3, 0x2000)}) : std::vector<uint8_t>{0xF7, 0xDE}), 0u);
                EXPECT_EQ(memory ? b.read32(0x2000) : b.cpu().regs[ESI], keep | b.by_width(row.neg32, row.neg16));
                EXPECT_EQ(eflags(b), b.by_width(row.flags32, row.flags16));
            }
            // The byte forms, on DH.
            const uint32_t dh = row.value & 0xFF, negated = (0x100 - dh) & 0xFF;
            // DH is bits 8 to 15; 5Ah in DL and 1234h above must survive.
            b.cpu().regs[EDX] = 0x1234005A | dh << 8;
            ASSERT_EQ(b.run({0xF6, 0xDE}), 0u);
            EXPECT_EQ(b.cpu().regs[EDX], 0x1234005Au | negated << 8);
            EXPECT_EQ(b.cpu().flags_arith & 1u, dh != 0 ? 1u : 0u);
            ASSERT_EQ(b.run({0xF6, 0xD6}), 0u);
            // NOT runs on the negated byte, so 1 becomes FFh and then 0.
            EXPECT_EQ(b.cpu().regs[EDX], 0x1234005Au | (~negated & 0xFF) << 8);
        }
    });
}

} // namespace
} // namespace i386::testing
