// Accesses that run past the top of the flat guest space fault in the
// claimed stretch after it: a guest #PF at the first byte past the top
// (wrapped to 0), nothing written on either side of the top. And the token
// of a one-byte instruction before a hole.

#include "cpu/host_fault.h"
#include "tests/cpu/flat_fixture.h"

namespace i386::testing {
namespace {

class flat_top_test : public ::testing::Test {
protected:
    flat_cpu_t flat;
    i386_t& cpu = *flat.cpu;

    void SetUp() override
    {
        install_host_fault_handler();
        ASSERT_TRUE(cpu.allocate_linear_memory(0x400000, 0x1000));
        ASSERT_TRUE(cpu.allocate_linear_memory(0xFFFFF000, 0x1000));
        std::memset(cpu.guest_space() + 0xFFFFF000, 0xAA, 0x1000);
        cpu.in_execute = true;
    }
    void TearDown() override { cpu.in_execute = false; }

    uint32_t run_at(uint32_t eip, std::initializer_list<uint8_t> code)
    {
        std::copy(code.begin(), code.end(), cpu.guest_space() + eip);
        cpu.eip = eip;
        return cpu.run(1);
    }
};

TEST_F(flat_top_test, stack_accesses_across_the_top_fault_as_the_guest_s)
{
    const struct {
        const char* name;
        uint8_t opcode;
        uint32_t esp, error;
    } rows[] = {
        {"POP EAX at FFFFFFFEh", 0x58, 0xFFFFFFFE, 0},
        {"PUSH EAX to FFFFFFFDh", 0x50, 0x00000001, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        cpu.regs[EAX] = 0x12345678;
        cpu.regs[ESP] = row.esp;
        cpu.cr[2] = 0;
        EXPECT_EQ(run_at(0x400000, {row.opcode}), 1u);
        EXPECT_EQ(cpu.pending_vector, 14u);
        EXPECT_EQ(cpu.pending_error, row.error);
        EXPECT_EQ(cpu.cr[2], 0u);
        EXPECT_EQ(cpu.eip, 0x400000u);
        EXPECT_EQ(cpu.regs[EAX], 0x12345678u);
        EXPECT_EQ(cpu.regs[ESP], row.esp);
        for (uint32_t i = 0xFFFFFFFC; i != 0; i++)
            EXPECT_EQ(cpu.guest_space()[i], 0xAA) << std::hex << i;
        cpu.pending_vector = cpu.pending_error = 0;
    }
}

TEST_F(flat_top_test, moves_across_the_top_fault_as_the_guest_s)
{
    const struct {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint32_t error;
    } rows[] = {
        {"MOV EAX, [FFFFFFFEh]", {0x8B, 0x05, 0xFE, 0xFF, 0xFF, 0xFF}, 0},
        {"MOV [FFFFFFFDh], EAX", {0xA3, 0xFD, 0xFF, 0xFF, 0xFF}, 2},
        {"XCHG [FFFFFFFFh], AX", {0x66, 0x87, 0x05, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        cpu.regs[EAX] = 0x12345678;
        cpu.cr[2] = 0x55;
        EXPECT_EQ(run_at(0x400000, row.code), 1u);
        EXPECT_EQ(cpu.pending_vector, 14u);
        EXPECT_EQ(cpu.pending_error, row.error);
        EXPECT_EQ(cpu.cr[2], 0u);
        EXPECT_EQ(cpu.eip, 0x400000u);
        EXPECT_EQ(cpu.regs[EAX], 0x12345678u);
        for (uint32_t i = 0xFFFFFFFC; i != 0; i++)
            EXPECT_EQ(cpu.guest_space()[i], 0xAA) << std::hex << i;
        cpu.pending_vector = cpu.pending_error = 0;
    }
}

// Unlike the paged blocks, a one-byte instruction at the end of the last
// committed page faults: its token reads the byte after it.
TEST_F(flat_top_test, a_one_byte_instruction_before_a_hole_faults)
{
    EXPECT_EQ(run_at(0x400FFF, {0x90}), 1u);
    EXPECT_EQ(cpu.pending_vector, 14u);
    EXPECT_EQ(cpu.cr[2], 0x401000u);
    EXPECT_EQ(cpu.eip, 0x400FFFu);
}

TEST_F(flat_top_test, a_token_at_the_last_byte_faults_before_it_runs)
{
    cpu.regs[EAX] = 7;
    EXPECT_EQ(run_at(0xFFFFFFFF, {0x40}), 1u);  // INC EAX
    EXPECT_EQ(cpu.pending_vector, 14u);
    EXPECT_EQ(cpu.pending_error, 0u);
    EXPECT_EQ(cpu.cr[2], 0u);
    EXPECT_EQ(cpu.eip, 0xFFFFFFFFu);
    EXPECT_EQ(cpu.regs[EAX], 7u);
}

// A relative branch's target is cut to 32 bits: forward past the top to
// the bottom of the space, and backward past 0 to the top.
TEST_F(flat_top_test, relative_branches_wrap_eip_at_the_top)
{
    ASSERT_TRUE(cpu.allocate_linear_memory(0, 0x1000));
    const struct {
        const char* name;
        uint32_t eip;
        std::initializer_list<uint8_t> code;
        uint32_t target;
    } rows[] = {
        {"JMP short from FFFFFFF0h", 0xFFFFFFF0, {0xEB, 0x0E}, 0},
        {"JNZ short from 0", 0, {0x75, 0xF0}, 0xFFFFFFF2},
        {"JMP near from 400000h", 0x400000, {0xE9, 0xFB, 0xFF, 0xBF, 0xFF}, 0},
        {"CALL near from 400000h", 0x400000, {0xE8, 0xFB, 0xFF, 0xBF, 0xFF}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        cpu.flags_arith = 0x02;
        cpu.regs[ESP] = 0x401000;
        EXPECT_EQ(run_at(row.eip, row.code), 0u);
        EXPECT_EQ(cpu.pending_vector, 0u);
        EXPECT_EQ(cpu.eip, row.target);
    }
}

} // namespace
} // namespace i386::testing
