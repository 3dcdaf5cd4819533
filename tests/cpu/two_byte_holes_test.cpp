// Two-byte instructions next to pages that are read-only or missing, in
// all six blocks: the low unpacks and MOVD read 4 bytes, the other MMX
// sources 8; SGDT stores a dword and then a word; CMOVcc reads its source
// whatever the condition, and every read comes before the privilege
// tests. 11000h is writable, 12000h read-only, 13000h
// missing.

#include <cstring>

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

using bytes_t = std::vector<uint8_t>;

uint64_t mm(block_cpu_t& b, unsigned n)
{
    uint64_t value;
    std::memcpy(&value, &b.cpu().fpu_st[n], 8);
    return value;
}

TEST(two_byte_holes, four_byte_sources_end_before_a_missing_page)
{
    for_each_block(
        [](block_cpu_t& b) {
            const uint64_t old = 0x0706050403020100ull;
            for (const uint8_t opcode : {0x6E, 0x60, 0x61, 0x62}) {
                SCOPED_TRACE(opcode);
                std::memcpy(&b.cpu().fpu_st[1], &old, 8);
                ASSERT_EQ(b.run(b.join({{0x0F, opcode}, b.memory_operand(1, 0x12FFC)})), 0u);
                EXPECT_NE(mm(b, 1), old);
            }
            // Eight bytes reach the missing page, from FFCh as from FF9h.
            for (const uint32_t address : {0x12FFCu, 0x12FF9u}) {
                std::memcpy(&b.cpu().fpu_st[1], &old, 8);
                EXPECT_EQ(b.run(b.join({{0x0F, 0xFC}, b.memory_operand(1, address)})), 1u);  // PADDB
                EXPECT_EQ(b.cpu().pending_vector, 14u);
                EXPECT_EQ(b.cpu().eip, b.code_address);
                EXPECT_EQ(mm(b, 1), old);
            }
        },
        space_t::with_holes);
}

TEST(two_byte_holes, sgdt_stores_a_dword_then_a_word)
{
    for_each_block(
        [](block_cpu_t& b) {
            b.cpu().gdt_base = 0x12345678;
            b.cpu().gdt_limit = 0x03FF;
            // Supervisor writes pass the read-only page in A-D; the host's
            // protection stops the first one in E/F.
            const uint32_t before = load_host<32>(b.at(0x12FFB));
            EXPECT_EQ(b.run(b.join({{0x0F, 0x01}, b.memory_operand(0, 0x12FFB)})), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 14u);
            EXPECT_EQ(b.cpu().cr[2], b.flat ? 0x12FFBu : 0x13000u);
            EXPECT_EQ(load_host<32>(b.at(0x12FFB)), b.flat ? before : 0x567803FFu);
        },
        space_t::with_holes);
}

TEST(two_byte_holes, a_false_condition_still_reads_the_source)
{
    for_each_block(
        [](block_cpu_t& b) {
            b.cpu().set_eflags(0x002);  // OF clear: CMOVO does not move
            b.cpu().regs[EDX] = 0x12345678;
            EXPECT_EQ(b.run(b.join({{0x0F, 0x40}, b.memory_operand(EDX, 0x13000)})), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 14u);
            EXPECT_EQ(b.cpu().cr[2], 0x13000u);
            EXPECT_EQ(b.cpu().regs[EDX], 0x12345678u);
            // BTS on the missing page faults with CF as it was.
            b.cpu().set_eflags(0x003);
            b.cpu().regs[ECX] = 0;
            EXPECT_EQ(b.run(b.join({{0x0F, 0xAB}, b.memory_operand(ECX, 0x13000)})), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 14u);
            EXPECT_EQ(b.cpu().flags_arith & 1, 1);
            // A double shift by 0 still reads its destination.
            EXPECT_EQ(b.run(b.join({{0x0F, 0xA4}, b.memory_operand(EDX, 0x13000), {0}})), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 14u);
            // At CPL 3 the operand's page fault comes before the privilege test.
            b.cpu().cpl = 3;
            for (const uint8_t reg : {2, 6}) {  // LGDT, LMSW
                EXPECT_EQ(b.run(b.join({{0x0F, 0x01}, b.memory_operand(reg, 0x13000)})), 1u);
                EXPECT_EQ(b.cpu().pending_vector, 14u);
            }
            EXPECT_EQ(b.run(b.join({{0x0F, 0x00}, b.memory_operand(2, 0x13000)})), 1u);  // LLDT
            EXPECT_EQ(b.cpu().pending_vector, 14u);
        },
        space_t::with_holes);
}

} // namespace
} // namespace i386::testing
