// The eight operations on the flat blocks' holes: a read-modify-write
// loads first, so a missing page faults as a read and a read-only one as
// the write, with nothing written, no flag changed and EIP on the first
// prefix.

#include <gtest/gtest.h>

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

TEST(alu_flat_fault, holes_fault_as_the_first_access_that_meets_them)
{
    for (block_id_t id : {block_id_t::e, block_id_t::f}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        i386_t& cpu = b.cpu();
        const unsigned bytes = b.op_bits / 8;
        struct row_t {
            std::vector<uint8_t> code;
            uint32_t address;  // CR2
            bool write;
        };
        const row_t rows[] = {
            {b.join({{0x01}, b.memory_operand(EBX, 0x13000)}), 0x13000, false},             // ADD, missing
            {b.join({{0x13}, b.memory_operand(EBX, 0x13000)}), 0x13000, false},             // ADC load
            {b.join({{0x80}, b.memory_operand(6, 0x13010), {0xFF}}), 0x13010, false},       // XOR imm8
            {b.join({{0x21}, b.memory_operand(EBX, 0x12000)}), 0x12000, true},              // AND, read-only
            {b.join({{0x83}, b.memory_operand(3, 0x12010), {0x01}}), 0x12010, true},        // SBB imm8
            {b.join({{0x09}, b.memory_operand(EBX, 0x12000 - bytes / 2)}), 0x12000, true},  // OR, straddling
        };
        const uint32_t read_only = b.read32(0x12000);
        for (uint8_t cpl : {0, 3})
            for (const row_t& row : rows) {
                SCOPED_TRACE(::testing::Message() << std::hex << "CR2 " << row.address << " CPL " << unsigned(cpl));
                cpu.cpl = cpl;
                cpu.flags_arith = 0x13;
                cpu.flags_of = 1;
                cpu.regs[EBX] = 0xFFFFFFFF;
                b.write32(0x11FFC, 0x12345678);
                ::testing::internal::CaptureStderr();
                EXPECT_EQ(b.run(row.code), 1u);
                ::testing::internal::GetCapturedStderr();
                EXPECT_EQ(cpu.pending_vector, 14u);
                EXPECT_EQ(cpu.pending_error, (row.write ? 2u : 0u) | (cpl == 3 ? 4u : 0u));
                EXPECT_EQ(cpu.cr[2], row.address);
                EXPECT_EQ(cpu.eip, block_cpu_t::code_address);
                EXPECT_EQ(cpu.flags_arith, 0x13);
                EXPECT_EQ(cpu.flags_of, 1);
                EXPECT_EQ(cpu.regs[EBX], 0xFFFFFFFFu);
                EXPECT_EQ(b.read32(0x11FFC), 0x12345678u);
                EXPECT_EQ(b.read32(0x12000), read_only);
            }
        cpu.cpl = 0;

        // CMP only reads: the read-only page serves it.
        b.cpu().regs[EBX] = 0;
        EXPECT_EQ(b.run(b.join({{0x39}, b.memory_operand(EBX, 0x12000)})), 0u);
        EXPECT_EQ(cpu.flags_arith & 0x40, (read_only & b.op_mask()) == 0 ? 0x40 : 0);

        // LOCK and the operand-size prefix: the rerun starts at F0h.
        cpu.regs[EAX] = 0x13000;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(b.run({0xF0, 0x66, 0x09, 0x18}), 1u);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(cpu.pending_vector, 14u);
        EXPECT_EQ(cpu.eip, block_cpu_t::code_address);
    }
}

TEST(alu_flat_fault, fs_memory_forms_are_unsupported)
{
    block_cpu_t b(block_id_t::e, space_t::with_holes);
    b.cpu().regs[EAX] = 0x2000;
    b.cpu().error_text.clear();
    EXPECT_EQ(b.run({0x64, 0x01, 0x00}), 1u);
    EXPECT_EQ(b.cpu().error_text, "Unsupported opcode 164h");
    EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
}

} // namespace
} // namespace i386::testing
