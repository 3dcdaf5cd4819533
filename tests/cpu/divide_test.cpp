// DIV and IDIV in all six blocks: exact quotients and true remainders,
// #DE with nothing written, and the machine's divide-overflow service.

#include <gtest/gtest.h>

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

// Quotient and remainder are bit patterns cut to the width, not signed numbers: IDIV of -7 by 2
// gives -3 remainder -1, stored at 8 bits as FDh and FFh. They are compared only when fits is
// true, so the rows that fault leave them 0.
struct row_t {
    unsigned bits;  // 8, or the block's width
    bool is_signed;
    uint64_t dividend;  // AX, DX:AX or EDX:EAX
    uint32_t divisor;
    bool fits;
    uint32_t quotient, remainder;
};

// The signed rows sit on both sides of the range. At 8 bits FF81h / FFh is -127 / -1 = 127 and
// fits, FF80h / FFh would be 128 and does not, while 0080h / FFh is -128 and fits again.
const row_t rows[] = {
    {8, false, 0x1234, 0x56, true, 0x36, 0x10},
    {8, false, 0x00FF, 0x01, true, 0xFF, 0x00},
    {8, false, 0xFFFF, 0xFF, false, 0, 0},
    {8, true, 0xFF81, 0xFF, true, 0x7F, 0x00},
    {8, true, 0xFF80, 0xFF, false, 0, 0},
    {8, true, 0x7FFF, 0x80, false, 0, 0},
    {8, true, 0xFFF9, 0x02, true, 0xFD, 0xFF},
    {8, true, 0x0080, 0xFF, true, 0x80, 0x00},
    {16, false, 0x00010000, 0x0002, true, 0x8000, 0},
    {16, false, 0xFFFFFFFF, 0xFFFF, false, 0, 0},
    {16, false, 0x0012FFFF, 0x0100, true, 0x12FF, 0xFF},
    {16, true, 0xFFFF8000, 0xFFFF, false, 0, 0},
    {16, true, 0x00008000, 0xFFFF, true, 0x8000, 0},
    {16, true, 0xFFFFFFF9, 0x0002, true, 0xFFFD, 0xFFFF},
    {16, true, 0x80000000, 0xFFFF, false, 0, 0},
    {32, false, 0x0000000100000000, 0x00000002, true, 0x80000000, 0},
    {32, false, 0xFFFFFFFF00000000, 0xFFFFFFFF, false, 0, 0},
    {32, false, 0x00000000FFFFFFFF, 0x00010000, true, 0xFFFF, 0xFFFF},
    {32, true, 0x8000000000000000, 0xFFFFFFFF, false, 0, 0},
    {32, true, 0xFFFFFFFF80000000, 0xFFFFFFFF, false, 0, 0},
    {32, true, 0x0000000080000000, 0xFFFFFFFF, true, 0x80000000, 0},
    {32, true, 0xFFFFFFFFFFFFFFF9, 0x00000002, true, 0xFFFFFFFD, 0xFFFFFFFF},
    {32, true, 0x000000007FFFFFFF, 0x00000000, false, 0, 0},
};

// The CPU keeps OF apart from the other arithmetic flags; it goes back to bit 11 here, so that one
// comparison covers them all.
uint32_t eflags(block_cpu_t& b) { return b.cpu().flags_arith | uint32_t(b.cpu().flags_of) << 11; }

// The halves of EAX and EDX that the operand size must not touch get marker patterns, so a write
// that is too wide shows in the later comparisons. An 8-bit row puts its dividend in AX alone and
// leaves EDX as a pure marker.
void load_dividend(block_cpu_t& b, const row_t& row)
{
    b.cpu().regs[EAX] = 0xAAAA0000 | uint32_t(row.dividend & 0xFFFF);
    b.cpu().regs[EDX] = 0x55550000;
    if (row.bits == 16) {
        // Dividend 0012FFFFh becomes EAX = AAAAFFFFh and EDX = 55550012h; the OR keeps the marker
        // above DX.
        b.cpu().regs[EDX] |= uint32_t(row.dividend >> 16);
    } else if (row.bits == 32) {
        b.cpu().regs[EAX] = uint32_t(row.dividend);
        b.cpu().regs[EDX] = uint32_t(row.dividend >> 32);
    }
}

// Builds the register form on BL, BX or EBX, or the memory form at 2000h. The caller must have put
// the divisor in both places before the code runs.
std::vector<uint8_t> divide_code(block_cpu_t& b, const row_t& row, bool memory)
{
    // F6h is the byte form and F7h the form of the block's width; the reg field of ModRM selects
    // DIV (6) or IDIV (7).
    const uint8_t opcode = row.bits == 8 ? 0xF6 : 0xF7, reg = row.is_signed ? 7 : 6;
    // C3h is mod 3 with rm 3, so the byte is F3h for DIV and FBh for IDIV.
    return memory ? b.join({{opcode}, b.memory_operand(reg, 0x2000)}) : std::vector<uint8_t>{opcode, uint8_t(0xC3 | reg << 3)};
}

TEST(divide, quotients_remainders_and_divide_errors)
{
    for_each_block([](block_cpu_t& b) {
        for (const row_t& row : rows) {
            // The 8-bit rows run in every block, the others only where the operand size matches,
            // because F7h takes its width from the block.
            if (row.bits != 8 && row.bits != b.op_bits)
                continue;
            SCOPED_TRACE(::testing::Message() << std::hex << row.dividend << " / " << row.divisor << " signed "
                                              << row.is_signed);
            for (bool memory : {false, true}) {
                load_dividend(b, row);
                const uint32_t eax = b.cpu().regs[EAX], edx = b.cpu().regs[EDX];
                // The marker above a narrow divisor shows a read that is too wide. A 32-bit
                // divisor fills the register, so it replaces the marker below.
                b.cpu().regs[EBX] = 0xCCCC0000 | row.divisor;
                if (row.bits == 32)
                    b.cpu().regs[EBX] = row.divisor;
                // Memory gets the same dword as EBX, marker included, so both forms expect the
                // same results.
                b.write32(0x2000, b.cpu().regs[EBX]);
                // These flags with OF set make 897h. The check after the run stands before the
                // split on fits, so a division that succeeds and one that faults must both leave
                // the flags alone.
                b.cpu().flags_arith = 0x97;
                b.cpu().flags_of = 1;
                // The count of service calls is checked per run, so calls from the row or form
                // before must not remain.
                b.machine().calls.clear();
                const uint32_t result = b.run(divide_code(b, row, memory));
                EXPECT_EQ(eflags(b), 0x897u);
                if (!row.fits) {
                    ASSERT_EQ(result, 1u);
                    EXPECT_EQ(b.cpu().pending_vector, pending_divide_error);
                    // EIP still points at the instruction, as a fault requires, so that it can be
                    // restarted.
                    EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
                    EXPECT_EQ(b.cpu().regs[EAX], eax);
                    EXPECT_EQ(b.cpu().regs[EDX], edx);
                    // A zero divisor never asks the machine.
                    EXPECT_EQ(b.machine().calls.size(), row.divisor == 0 ? 0u : 1u);
                    continue;
                }
                ASSERT_EQ(result, 0u);
                if (row.bits == 8) {
                    // AH takes the remainder and AL the quotient: 1234h / 56h is 54 remainder 16,
                    // so EAX ends as AAAA1036h.
                    EXPECT_EQ(b.cpu().regs[EAX], 0xAAAA0000u | row.remainder << 8 | row.quotient);
                    EXPECT_EQ(b.cpu().regs[EDX], edx);
                } else if (row.bits == 16) {
                    EXPECT_EQ(b.cpu().regs[EAX], 0xAAAA0000u | row.quotient);
                    EXPECT_EQ(b.cpu().regs[EDX], 0x55550000u | row.remainder);
                } else {
                    EXPECT_EQ(b.cpu().regs[EAX], row.quotient);
                    EXPECT_EQ(b.cpu().regs[EDX], row.remainder);
                }
            }
        }
    });
}

// The machine answers the largest value of the width, as a game's
// definition may ask: the answer becomes the quotient, beside the true
// remainder, also for a negative overflow.
TEST(divide, the_overflow_service_answers_the_quotient)
{
    for_each_block([](block_cpu_t& b) {
        std::vector<std::string> asked;
        // The service receives the full 64-bit quotient before any cut to the width. It is logged
        // as a signed number, so a negative overflow reads as -258.
        b.machine().on_divide_overflow = [&](bool is_signed, uint32_t width, uint64_t quotient) -> uint64_t {
            asked.push_back(std::to_string(is_signed) + " " + std::to_string(width) + " " + std::to_string(int64_t(quotient)));
            return is_signed ? (1ull << (width - 1)) - 1 : (width == 32 ? 0xFFFFFFFFull : (1ull << width) - 1);
        };
        b.cpu().regs[EAX] = 0x1234FFFE;
        b.cpu().regs[EBX] = 0x80;
        ASSERT_EQ(b.run({0xF6, 0xF3}), 0u);  // DIV BL: 511 remainder 126
        // AL is the service's FFh, AH the true remainder 126 (7Eh), and the upper half of EAX
        // stays.
        EXPECT_EQ(b.cpu().regs[EAX], 0x12347EFFu);
        b.cpu().regs[EAX] = 0x12348000;
        b.cpu().regs[EBX] = 0x7F;
        ASSERT_EQ(b.run({0xF6, 0xFB}), 0u);  // IDIV BL: -32768 / 127 = -258 remainder -2
        // The answer is 127 although the true quotient is negative; AH holds the remainder -2 as
        // FEh.
        EXPECT_EQ(b.cpu().regs[EAX], 0x1234FE7Fu);
        b.cpu().regs[EAX] = 0;
        // With EAX zero this makes EDX:EAX -2^63, or DX:AX -2^31 in a 16-bit block. EBX reads as
        // -1 at both widths.
        b.cpu().regs[EDX] = b.by_width(0x80000000u, 0x8000u);
        b.cpu().regs[EBX] = 0xFFFFFFFF;
        ASSERT_EQ(b.run({0xF7, 0xFB}), 0u);  // IDIV: the most negative dividend by -1
        EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x7FFFFFFFu, 0x7FFFu));
        EXPECT_EQ(b.cpu().regs[EDX], 0u);
        // The 32-bit quotient is +2^63, which does not fit a signed 64-bit number and so prints as
        // negative; the 16-bit one, 2147483648, prints as it is.
        EXPECT_EQ(asked, (std::vector<std::string>{"0 8 511", "1 8 -258",
                                                   b.op_bits == 32 ? "1 32 -9223372036854775808" : "1 16 2147483648"}));
    });
}

// A service that throws: its fault is taken with nothing written, #DE as
// vector 0 too; the next instruction runs clean.
TEST(divide, a_fault_of_the_service_is_taken)
{
    for_each_block([](block_cpu_t& b) {
        for (uint32_t vector : {13u, 0u}) {
            b.machine().on_divide_overflow = [vector](bool, uint32_t, uint64_t) -> uint64_t {
                throw i386_exception_t{uint8_t(vector), 0};
            };
            b.cpu().regs[EAX] = 0xFFFF;
            b.cpu().regs[EBX] = 0x01;
            const uint32_t flags = eflags(b);
            // The service would throw vector 13 in the first round, so getting the divide error
            // here shows that a zero divisor does not reach it.
            ASSERT_EQ(b.run({0xF6, 0xF7}), 1u);  // DIV BH: 0 is no divisor
            EXPECT_EQ(b.cpu().pending_vector, pending_divide_error);
            // BH is now 1, and FFFFh / 1 is too large for AL, so this time the service is asked
            // and throws.
            b.cpu().regs[EBX] = 0x0100;
            ASSERT_EQ(b.run({0xF6, 0xF7}), 1u);  // DIV BH: FFFFh / 1
            // The stored value is compared through pending_code rather than with the bare vector:
            // 0 in pending_vector is what the clean instruction below leaves.
            EXPECT_EQ(b.cpu().pending_vector, pending_code(vector));
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
            EXPECT_EQ(b.cpu().regs[EAX], 0xFFFFu);
            EXPECT_EQ(eflags(b), flags);
            ASSERT_EQ(b.run({0x90}), 0u);
            EXPECT_EQ(b.cpu().pending_vector, 0u);
        }
    });
}

} // namespace
} // namespace i386::testing
