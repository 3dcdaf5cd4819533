// One-byte accumulator and flag operations, frames, BOUND and ARPL, and
// the flat FS forms, in every block.

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

// Every row seeds the upper half of EAX with ABCDh, so an adjust that wrote more than AX would
// show in the comparison.
TEST(accumulator, adjusts_set_sign_zero_and_parity_from_al)
{
    struct case_t {
        std::vector<uint8_t> code;
        uint32_t ax;
        uint8_t flags_before;
        uint32_t ax_after;
        uint8_t flags;  // SF ZF AF PF CF and bit 1
    };
    // DAS as traced: AL 94h with AF set and CF clear loses 6 and gives 8Eh, keeping AF, with SF
    // from bit 7 and PF from its four set bits, hence 96h. DAA on 9Ah adds 6 and then 60h, which
    // wraps AL to 0 and sets CF. AAA on 0Bh leaves 1 in AL and carries 1 into AH.
    const case_t cases[] = {
        {{0xD4, 0x0A}, 0x000A, 0x02, 0x0100, 0x46},  // AAM 10: AL 0 gives ZF
        {{0xD5, 0x0A}, 0x0C08, 0x02, 0x0080, 0x82},  // AAD 10: 128 gives SF
        {{0x2F}, 0x0094, 0x12, 0x008E, 0x96},        // DAS: AF alone, no borrow out of 94h
        {{0x27}, 0x009A, 0x02, 0x0000, 0x57},        // DAA: both adjusts, ZF
        {{0x37}, 0x010B, 0x02, 0x0201, 0x13},        // AAA: CF and AF only
    };
    for_each_block([&](block_cpu_t& b) {
        for (const case_t& c : cases) {
            b.cpu().regs[EAX] = 0xABCD0000 | c.ax;
            b.cpu().flags_arith = c.flags_before;
            EXPECT_EQ(b.run(c.code), 0u);
            EXPECT_EQ(b.cpu().regs[EAX], 0xABCD0000 | c.ax_after) << int(c.code[0]);
            // D7h drops bits 3 and 5, so the rows need not state them.
            EXPECT_EQ(b.cpu().flags_arith & 0xD7, c.flags) << int(c.code[0]);
        }
        b.cpu().regs[EAX] = 0;
        EXPECT_EQ(b.run({0xD4, 0x00}), 1u);  // AAM 0: #DE
        EXPECT_EQ(b.cpu().pending_vector, pending_divide_error);
    });
}

// SAHF takes FFh from AH, but bits 3 and 5 read back as 0, so LAHF returns D7h. Clearing EAX in
// between proves that the value came from the flags.
TEST(accumulator, sahf_lahf_and_the_sign_extensions)
{
    for_each_block([](block_cpu_t& b) {
        b.cpu().regs[EAX] = 0xFF00;
        EXPECT_EQ(b.run({0x9E}), 0u);
        b.cpu().regs[EAX] = 0;
        EXPECT_EQ(b.run({0x9F}), 0u);
        EXPECT_EQ(b.cpu().regs[EAX], 0xD700u);
        b.cpu().regs[EAX] = 0x12348085;
        EXPECT_EQ(b.run({0x98}), 0u);  // CBW / CWDE
        EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0xFFFF8085u, 0x1234FF85u));
        // The sign is set in both AX and EAX, so one operand fills DX or EDX with ones. The 16-bit
        // form must leave the 1234h in the upper half of EDX.
        b.cpu().regs[EAX] = 0x80008000;
        b.cpu().regs[EDX] = 0x12345678;
        EXPECT_EQ(b.run({0x99}), 0u);  // CWD / CDQ
        EXPECT_EQ(b.cpu().regs[EDX], b.by_width(0xFFFFFFFFu, 0x1234FFFFu));
    });
}

// FFF0h + 20h is 10010h with 32-bit addresses and wraps to 0010h with 16-bit ones; a different
// byte at each place tells which address was read.
TEST(accumulator, xlat_wraps_at_the_address_size)
{
    for_each_block([](block_cpu_t& b) {
        b.write(0x0010, {0x11});
        b.write(0x10010, {0x22});
        b.cpu().regs[EBX] = 0xFFF0;
        b.cpu().regs[EAX] = 0x20;
        EXPECT_EQ(b.run({0xD7}), 0u);
        EXPECT_EQ(b.cpu().regs[EAX], b.by_address(0x22u, 0x11u));
    });
}

TEST(accumulator, bound_faults_on_the_instruction)
{
    for_each_block([](block_cpu_t& b) {
        const uint32_t size = b.op_bits / 8;
        // With 16-bit operands this one dword holds both bounds, FFF0h (-16) below and 0010h (16)
        // above. With 32-bit operands it is the lower bound alone, and the upper one follows at
        // 2004h.
        b.write32(0x2000, b.by_width(0xFFFFFFF0u, 0x0010FFF0u));  // -16 ..
        b.write32(0x2000 + size, 16);
        if (b.op_bits == 32)
            b.write32(0x2004, 16);
        // Both bounds are inclusive: -16 and 16 pass, while one step beyond either end raises
        // vector 5.
        for (const auto& [index, inside] : {std::pair{uint32_t(-16), true}, {16u, true}, {17u, false}, {uint32_t(-17), false}}) {
            b.cpu().regs[EAX] = index;
            EXPECT_EQ(b.run(b.join({{0x62}, b.memory_operand(EAX, 0x2000)})), inside ? 0u : 1u) << int32_t(index);
            // A failed check leaves EIP on BOUND itself, not after it; a passed one moves on by
            // the instruction's length.
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + (inside ? b.length : 0));
            if (!inside)
                EXPECT_EQ(b.cpu().pending_vector, 5u);
        }
    });
}

// The first run raises the RPL in AX from 0 to 3 and sets ZF. The second finds the RPLs equal, so
// it has nothing to raise and must clear ZF.
TEST(accumulator, arpl_raises_the_rpl)
{
    for_each_block([](block_cpu_t& b) {
        b.cpu().regs[EAX] = 0xAAAA0010;
        b.cpu().regs[EBX] = 0x0003;
        EXPECT_EQ(b.run({0x63, 0xD8}), 0u);  // ARPL AX, BX
        EXPECT_EQ(b.cpu().regs[EAX], 0xAAAA0013u);
        EXPECT_TRUE(b.cpu().flags_arith & 0x40);
        EXPECT_EQ(b.run({0x63, 0xD8}), 0u);
        EXPECT_FALSE(b.cpu().flags_arith & 0x40);
    });
}

TEST(accumulator, enter_and_leave)
{
    for_each_block([](block_cpu_t& b) {
        const uint32_t size = b.op_bits / 8, top = block_cpu_t::stack_top;
        // The value fits in 16 bits, so the frame holds it whole at either operand size and LEAVE
        // can restore all of EBP.
        b.cpu().regs[EBP] = 0x8800;
        EXPECT_EQ(b.run({0xC8, 0x10, 0x00, 0x00}), 0u);  // ENTER 16, 0
        EXPECT_EQ(b.cpu().regs[EBP], top - size);
        EXPECT_EQ(b.cpu().regs[ESP], top - size - 16);
        EXPECT_EQ(b.read(top - size, b.op_bits), 0x8800u);
        EXPECT_EQ(b.run({0xC9}), 0u);
        EXPECT_EQ(b.cpu().regs[ESP], top);
        EXPECT_EQ(b.cpu().regs[EBP], 0x8800u);
    });
}

// The steps build on each other: the dword at FS:[18h] is loaded, compared, pushed, and popped to
// FS:[20h], so registers and stack must survive from one run to the next.
TEST(accumulator, flat_fs_forms)
{
    for_each_block([](block_cpu_t& b) {
        if (!b.flat)
            return;
        b.cpu().seg[FS].base = 0x3000;
        b.write32(0x3018, 0x55667788);
        EXPECT_EQ(b.run({0x64, 0xA1, 0x18, 0, 0, 0}), 0u);
        EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x55667788u, 0x7788u));
        b.cpu().regs[ECX] = 0x55667788;
        EXPECT_EQ(b.run({0x64, 0x3B, 0x0D, 0x18, 0, 0, 0}), 0u);  // CMP ECX, FS:[18h]
        EXPECT_TRUE(b.cpu().flags_arith & 0x40);
        EXPECT_EQ(b.run({0x64, 0xFF, 0x35, 0x18, 0, 0, 0}), 0u);  // PUSH FS:[18h]
        EXPECT_EQ(b.cpu().regs[ESP], block_cpu_t::stack_top - b.op_bits / 8);
        EXPECT_EQ(b.run({0x64, 0x8F, 0x05, 0x20, 0, 0, 0}), 0u);  // POP FS:[20h]
        EXPECT_EQ(b.cpu().regs[ESP], block_cpu_t::stack_top);
        EXPECT_EQ(b.read(0x3020, b.op_bits), b.by_width(0x55667788u, 0x7788u));
        // An FS form with a base register (EBP+8) and one with a second segment prefix after FS
        // are both refused. The text is cleared before each run so that the first message cannot
        // satisfy the second check.
        for (const std::vector<uint8_t>& code : {std::vector<uint8_t>{0x64, 0x8B, 0x45, 0x08}, {0x64, 0x26, 0xA1, 0, 0, 0, 0}}) {
            b.cpu().error_text.clear();
            EXPECT_EQ(b.run(code), 1u);
            EXPECT_NE(b.cpu().error_text.find("Unsupported opcode"), std::string::npos);
        }
    });
}

} // namespace
} // namespace i386::testing
