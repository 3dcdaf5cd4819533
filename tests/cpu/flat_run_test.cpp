// The flat blocks on a CPU whose guest space is one committed mapping:
// the same code as block A, EIP only at the exits, and no polls at
// relative branches.

#include "tests/cpu/run_fixture.h"

namespace i386::testing {
namespace {

class flat_machine_t : public test_machine_t {
public:
    i386_memory_interface_t* create_memory_interface(uint64_t size) override { return new committed_space_t(size); }
};

class flat_run_test : public ::testing::Test {
protected:
    flat_machine_t machine;
    cpu_ptr_t cpu{i386_t::create(&machine, 0, true)};

    void SetUp() override
    {
        ASSERT_TRUE(cpu->flat);
        cpu->eip = 0x400000;
        cpu->regs[ESP] = 0x800000;
        machine.on_hlt = [this] {
            cpu->eip++;
            cpu->keep_running = 0;
        };
    }

    void write(uint32_t linear, std::initializer_list<uint8_t> bytes)
    {
        std::copy(bytes.begin(), bytes.end(), cpu->guest_space() + linear);
    }
};

// MOV ECX, 5; loop: INC EAX; ADD EAX, 10h; SUB EAX, 1; CMP EAX, 100h; PUSH
// EAX; POP EDX; LOOP loop; HLT.
constexpr uint8_t loop_code[] = {0xB9, 0x05, 0x00, 0x00, 0x00, 0x40, 0x05, 0x10, 0x00, 0x00, 0x00, 0x2D, 0x01,
                                 0x00, 0x00, 0x00, 0x3D, 0x00, 0x01, 0x00, 0x00, 0x50, 0x5A, 0xE2, 0xEC, 0xF4};

TEST_F(flat_run_test, loop_gives_the_same_state_as_block_a)
{
    std::copy(std::begin(loop_code), std::end(loop_code), cpu->guest_space() + 0x400000);
    cpu->execute_inner<4>(1000);

    test_machine_t paged_machine;
    auto paged = make_paged_cpu(paged_machine);
    paged->cr[0] |= 1;
    paged->seg[CS].load_descriptor(0x08, 0x0000FFFF, 0x00CF9A00);
    paged->seg[SS].load_descriptor(0x10, 0x0000FFFF, 0x00CF9200);
    paged->select_handler_table();
    paged->eip = 0x10000;
    paged->regs[ESP] = 0x80000;
    paged_machine.on_hlt = [&] {
        paged->eip++;
        paged->keep_running = 0;
    };
    std::copy(std::begin(loop_code), std::end(loop_code), paged->ram + 0x10000);
    paged->execute_inner<0>(1000);

    EXPECT_EQ(cpu->regs[EAX], 0x50u);
    for (unsigned r : {EAX, ECX, EDX})
        EXPECT_EQ(cpu->regs[r], paged->regs[r]) << r;
    EXPECT_EQ(cpu->get_eflags(), paged->get_eflags());
    EXPECT_EQ(cpu->instruction_count, paged->instruction_count);
    EXPECT_EQ(cpu->eip, 0x400000u + sizeof loop_code);
    EXPECT_EQ(cpu->regs[ESP], 0x800000u);
}

TEST_F(flat_run_test, eip_at_each_exit)
{
    write(0x400000, {0x40, 0x40, 0xB0, 0x01, 0xD6});
    EXPECT_EQ(cpu->run(1), 0u);  // a one-byte instruction, then the budget
    EXPECT_EQ(cpu->eip, 0x400001u);
    EXPECT_EQ(cpu->run(2), 0u);
    EXPECT_EQ(cpu->eip, 0x400004u);
    EXPECT_EQ(cpu->run(5), 1u);
    EXPECT_EQ(cpu->pending_vector, 6u);
    EXPECT_EQ(cpu->eip, 0x400004u);
    EXPECT_EQ(cpu->regs[EAX], 0x01u);
    EXPECT_EQ(cpu->instruction_count, 4u);
}

TEST_F(flat_run_test, address_size_prefix_is_invalid)
{
    write(0x400000, {0x67, 0x40});
    EXPECT_EQ(cpu->run(5), 1u);
    EXPECT_EQ(cpu->pending_vector, 6u);
    EXPECT_EQ(cpu->eip, 0x400000u);
    write(0x400000, {0x66, 0x67, 0x8B, 0x00});
    EXPECT_EQ(cpu->run(5), 1u);
    EXPECT_EQ(cpu->pending_vector, 6u);
    EXPECT_EQ(cpu->eip, 0x400000u);
}

TEST_F(flat_run_test, flat_blocks_reject_the_tokens_the_paged_blocks_reject)
{
    test_machine_t paged_machine;
    auto paged = make_paged_cpu(paged_machine);
    const handler_address_t paged_raiser = run::as_address(&run::raise_invalid_opcode<false>);
    const handler_address_t flat_raiser = run::as_address(&run::raise_invalid_opcode<true>);
    for (unsigned slot = 0; slot < 4; slot++) {
        unsigned mismatches = 0;
        for (unsigned t = 0; t < 65536; t++)
            if ((t & 0xFF) != 0x67)
                mismatches += (cpu->tables[slot][t] == flat_raiser) != (paged->tables[slot][t] == paged_raiser);
        EXPECT_EQ(mismatches, 0u) << "slot " << slot;
    }
}

// No flat access reads an override, so FS and GS forms that skipped the
// segment base would go wrong quietly: they are unsupported, but for the
// FS forms that have handlers of their own.
TEST_F(flat_run_test, fs_and_gs_forms_are_unsupported)
{
    const struct {
        std::initializer_list<uint8_t> code;
        const char* text;
    } rows[] = {
        {{0x64, 0x01, 0xC0}, "Unsupported opcode 164h"},
        {{0x66, 0x64, 0x01, 0xC0}, "Unsupported opcode 164h"},
        {{0x65, 0x8B, 0x45, 0x08}, "Unsupported opcode 8B65h"},
        {{0x65, 0xA1, 0, 0, 0, 0}, "Unsupported opcode A165h"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        write(0x400000, row.code);
        cpu->eip = 0x400000;
        cpu->error_text.clear();
        EXPECT_EQ(cpu->run(1), 1u);
        EXPECT_EQ(cpu->error_text, row.text);
        EXPECT_EQ(cpu->eip, 0x400000u);
    }
    for (uint8_t fs_form : {0x3B, 0x89, 0x8B, 0x8F, 0xFF, 0xA1, 0xA3})
        EXPECT_NE(cpu->tables[0][0x64 | fs_form << 8], cpu->tables[0][0x64 | 0x01 << 8]) << int(fs_form);
}

TEST_F(flat_run_test, operand_size_prefix_runs_in_the_16_bit_block)
{
    write(0x400000, {0x66, 0xB8, 0x34, 0x12, 0x66, 0x66, 0x40});
    cpu->regs[EAX] = 0xFFFF0000;
    EXPECT_EQ(cpu->run(2), 0u);
    EXPECT_EQ(cpu->regs[EAX], 0xFFFF1235u);
    EXPECT_EQ(cpu->eip, 0x400007u);
}

// A stop request made by the idle trap does not end the run at the short
// jump that the trap answers with: only the HLT's continuation polls.
TEST_F(flat_run_test, relative_branch_ignores_a_cleared_keep_running)
{
    write(0x400000, {0xF1, 0xF1, 0x40, 0x40, 0x40, 0xF4});
    machine.on_idle_trap = [this](uint16_t) -> uint16_t {
        cpu->keep_running = 0;
        return 0x02EB;  // JMP +2
    };
    machine.on_hlt = [] {};
    EXPECT_EQ(cpu->run(100), 0u);
    EXPECT_EQ(cpu->regs[EAX], 1u);
    EXPECT_EQ(cpu->eip, 0x400005u);
}

} // namespace
} // namespace i386::testing
