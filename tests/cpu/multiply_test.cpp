// MUL and IMUL in all six blocks: the widening forms into the accumulator
// pair, and the truncating IMUL of 69h, 6Bh and 0F AFh. CF = OF = the
// product did not fit; SF, ZF, AF and PF keep their values.

#include <gtest/gtest.h>

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

// The CPU state keeps OF apart from the other arithmetic flags. Shifting it to bit 11, its EFLAGS
// position, lets one comparison cover them all.
uint32_t eflags(block_cpu_t& b) { return b.cpu().flags_arith | uint32_t(b.cpu().flags_of) << 11; }

// Mask D4h keeps SF, ZF, AF and PF, 02h is the EFLAGS bit that reads as one, and 801h is OF with
// CF. From D5h, a product that fits gives D6h and one that does not gives 8D7h.
uint32_t multiply_flags(uint32_t in, bool overflow) { return (in & 0xD4) | 0x02 | (overflow ? 0x801 : 0); }

struct wide_row_t {
    unsigned bits;  // 8, or the block's width
    bool is_signed;
    uint32_t a, source;
    // Holds the double-width result and no more: 16, 32 or 64 bits. A negative word product is
    // stored as FFFF8000h, because sign bits above bit 31 would spoil the value expected in EDX.
    uint64_t product;
    bool overflow;
};

// Several operand pairs appear both signed and unsigned, since only the reading of the sign
// differs: FFFFh * FFFFh is FFFE0001h unsigned, but -1 * -1 = 1 signed. B504h and B505h squared
// lie on either side of 2^31, the signed 32-bit limit.
const wide_row_t wide_rows[] = {
    {8, false, 0x80, 0x80, 0x4000, true},
    {8, true, 0x80, 0x80, 0x4000, true},
    {8, true, 0xFF, 0xFF, 0x0001, false},
    {8, false, 0x0F, 0x11, 0x00FF, false},
    {16, false, 0xB504, 0xB505, 0x7FFF5D14, true},
    {16, true, 0xB504, 0xB505, 0x15F65D14, true},
    {16, false, 0xFFFF, 0xFFFF, 0xFFFE0001, true},
    {16, true, 0xFFFF, 0xFFFF, 0x00000001, false},
    {16, true, 0xFF80, 0x0100, 0xFFFF8000, false},
    {32, false, 0xFFFF0000, 0x8000, 0x00007FFF80000000, true},
    {32, true, 0xFFFF0000, 0x8000, 0xFFFFFFFF80000000, false},
    {32, true, 0x0000B504, 0x0000B504, 0x000000007FFEA810, false},
    {32, true, 0x0000B505, 0x0000B505, 0x0000000080001219, true},
    {32, false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE00000001, true},
};

TEST(multiply, widening_forms_on_register_and_memory)
{
    for_each_block([](block_cpu_t& b) {
        for (const wide_row_t& row : wide_rows) {
            // Byte rows run in every block; word and dword rows run only where the block's operand
            // size matches, as F7h takes its width from there.
            if (row.bits != 8 && row.bits != b.op_bits)
                continue;
            SCOPED_TRACE(::testing::Message() << std::hex << row.a << " * " << row.source << " signed " << row.is_signed);
            // The ModRM reg field selects the operation within F6h and F7h: 4 is MUL, 5 is IMUL.
            // With C3h the register form becomes E3h or EBh.
            const uint8_t opcode = row.bits == 8 ? 0xF6 : 0xF7, reg = row.is_signed ? 5 : 4;
            for (bool memory : {false, true}) {
                // CF starts set and OF clear, so the instruction has to change one of them
                // whatever the outcome.
                b.cpu().flags_arith = 0xD5;
                b.cpu().flags_of = 0;
                // The filler in the upper halves shows whether a narrow form reads or writes
                // beyond its operand.
                b.cpu().regs[EAX] = row.bits == 32 ? row.a : 0xAAAA0000 | row.a;
                b.cpu().regs[EDX] = 0x5555AAAA;
                b.cpu().regs[EBX] = row.bits == 32 ? row.source : 0xCCCC0000 | row.source;
                b.write32(0x2000, b.cpu().regs[EBX]);
                // Register forms take BL or (E)BX.
                ASSERT_EQ(b.run(memory ? b.join({{opcode}, b.memory_operand(reg, 0x2000)})
                                       : std::vector<uint8_t>{opcode, uint8_t(0xC3 | reg << 3)}),
                          0u);
                // The byte form puts its whole product in AX, so EDX must come through untouched.
                if (row.bits == 8) {
                    EXPECT_EQ(b.cpu().regs[EAX], 0xAAAA0000u | uint32_t(row.product));
                    EXPECT_EQ(b.cpu().regs[EDX], 0x5555AAAAu);
                } else if (row.bits == 16) {
                    EXPECT_EQ(b.cpu().regs[EAX], 0xAAAA0000u | uint32_t(row.product & 0xFFFF));
                    EXPECT_EQ(b.cpu().regs[EDX], 0x55550000u | uint32_t(row.product >> 16));
                } else {
                    EXPECT_EQ(b.cpu().regs[EAX], uint32_t(row.product));
                    EXPECT_EQ(b.cpu().regs[EDX], uint32_t(row.product >> 32));
                }
                EXPECT_EQ(eflags(b), multiply_flags(0xD5, row.overflow));
            }
        }
    });
}

// reg := r/m * imm (69h, 6Bh) and reg := reg * r/m (0F AFh), truncated.
TEST(multiply, truncating_forms)
{
    // Each pair is judged at both widths, the 16-bit columns using the low words alone. 7FFFFFFFh
    // * 2 overflows 32 bits, yet its low words are -1 * 2 = -2, which fits as FFFEh.
    struct row_t {
        uint32_t a, b, result32;
        bool overflow32;
        uint32_t result16;
        bool overflow16;
    } rows[] = {
        {0x0000B504, 0x0000B504, 0x7FFEA810, false, 0xA810, true},
        {0x0000B505, 0x0000B505, 0x80001219, true, 0x1219, true},
        {0xFFFFFFFF, 0xFFFFFFFF, 0x00000001, false, 0x0001, false},
        {0x00000100, 0xFFFFFF80, 0xFFFF8000, false, 0x8000, false},
        {0x00010000, 0x00010000, 0x00000000, true, 0x0000, false},
        {0x7FFFFFFF, 0x00000002, 0xFFFFFFFE, true, 0xFFFE, false},
    };
    for_each_block([&](block_cpu_t& b) {
        for (const row_t& row : rows) {
            SCOPED_TRACE(::testing::Message() << std::hex << row.a << " * " << row.b);
            // A 16-bit result must leave the upper half of ECX at the 1111h loaded beforehand.
            const uint32_t result = b.by_width(row.result32, row.result16 | 0x11110000);
            const uint32_t flags = multiply_flags(0x13, b.by_width(row.overflow32, row.overflow16));
            auto check = [&](const std::vector<uint8_t>& code, const char* form) {
                SCOPED_TRACE(form);
                // CF and OF both start set here, so a product that fits must clear both.
                b.cpu().flags_arith = 0x13;
                b.cpu().flags_of = 1;
                b.cpu().regs[ECX] = 0x11110000 | (row.a & b.op_mask());
                b.cpu().regs[EDX] = row.a;
                b.write32(0x2000, row.a);
                b.cpu().regs[ESI] = 0x2000;
                ASSERT_EQ(b.run(code), 0u);
                EXPECT_EQ(b.cpu().regs[ECX], result);
                EXPECT_EQ(eflags(b), flags);
                EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
            };
            // ModRM CAh names ECX as destination and EDX as source.
            check(b.join({{0x69, 0xCA}, b.immediate(row.b)}), "69 register");
            check(b.join({{0x69}, b.memory_operand(ECX, 0x2000), b.immediate(row.b)}), "69 memory");
            // 6Bh sign-extends its immediate byte, so only values that survive the round trip can
            // use it: FFFFFF80h does as 80h, while B504h would turn into 4.
            if (int32_t(row.b) == int8_t(row.b)) {
                check({0x6B, 0xCA, uint8_t(row.b)}, "6B register");
                check(b.join({{0x6B}, b.memory_operand(ECX, 0x2000), {uint8_t(row.b)}}), "6B memory");
            }
            // From here EBX and the memory operand hold b instead of a, because 0F AFh takes a
            // from its destination register.
            b.cpu().regs[EBX] = row.b;
            b.write32(0x2000, row.b);
            auto two = [&](const std::vector<uint8_t>& code, const char* form) {
                SCOPED_TRACE(form);
                b.cpu().flags_arith = 0x13;
                b.cpu().flags_of = 1;
                // ECX is now an input as well as the destination, so the 32-bit case needs exactly
                // a, without the filler.
                b.cpu().regs[ECX] = b.by_width(row.a, 0x11110000 | (row.a & 0xFFFF));
                ASSERT_EQ(b.run(code), 0u);
                EXPECT_EQ(b.cpu().regs[ECX], result);
                EXPECT_EQ(eflags(b), flags);
                EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
            };
            two({0x0F, 0xAF, 0xCB}, "0F AF register");
            two(b.join({{0x0F, 0xAF}, b.memory_operand(ECX, 0x2000)}), "0F AF memory");
        }
    });
}

} // namespace
} // namespace i386::testing
