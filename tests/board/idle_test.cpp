// Idle-loop patterns: parsing, the search at interrupted instructions, the
// patch and the trap.

#include "tests/machine/machine_fixture.h"

namespace machine_test {
namespace {

// Drives idle-loop detection from pattern text to trap. The two plain tests build idle_record_t
// directly and check what its parser accepts and what search matches. The fixture tests put a
// pattern in desc.idle before the machine starts, then call interrupt_acknowledge, which looks for
// the pattern around the interrupted instruction and overwrites the loop's jump with F1F1h. After
// that, idle_trap returns the word the CPU is to run, while idle_request and state show whether
// the machine was asked to idle or to stop.
class idle_test : public machine_fixture_t {
protected:
    // A loop at 1000h:0000h and an interrupt taken at `ip`.
    system_t& interrupted(std::initializer_list<uint8_t> code, uint16_t ip)
    {
        // A test fills in desc.idle before calling this, so the patterns are there when the
        // machine starts.
        start();
        write(0x10000, code);
        place(0x1000, ip);
        machine->interrupt_acknowledge();
        return *machine;
    }
    // Low byte first, so the bytes EB FE come back as FEEBh.
    uint16_t word_at(uint32_t linear) { return machine->cpu->ram[linear] | machine->cpu->ram[linear + 1] << 8; }
};

TEST(idle_pattern, parsing)
{
    struct row_t {
        const char* match;
        int32_t patchoffs;
        const char* error;  // null: accepted
        uint32_t length;
        int32_t patch_offset;
    };
    const int32_t none = idle_desc_t::no_patch_offset;
    // In "(2)|75F9" the skip covers two bytes and the bar marks the third, giving length 4 and
    // patch offset 2. An explicit patchoffs of 1 overrides the bar, and with neither of them the
    // pattern is rejected.
    const row_t rows[] = {
        {"EB.FE", 0, nullptr, 2, 0},
        {"ebfe", 0, nullptr, 2, 0},
        {"(2)|75F9", none, nullptr, 4, 2},
        {"(2)|75F9", 1, nullptr, 4, 1},
        {"70&F0", 0, nullptr, 1, 0},
        {"7G", 0, "Invalid character in idle match string: (7G)", 0, 0},
        {"(2|75", 0, "Unmatched parenthesis in idle match string: ((2|75)", 0, 0},
        {"75&", 0, "Invalid mask in idle match string: (75&)", 0, 0},
        {"EBFE", none, "Missing 'patchoffs' field in idle", 0, 0},
        {"(-1)75", 0, "Invalid skip count in idle match string: ((-1)75)", 0, 0},
        {"(x)75", 0, "Invalid skip count in idle match string: ((x)75)", 0, 0},
        {"(5000)75", 0, "Invalid skip count in idle match string: ((5000)75)", 0, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.match);
        try {
            // The constructor throws on a bad pattern, so a row that expects an error must not get
            // past this line.
            idle_record_t record(row.match, row.patchoffs, false);
            EXPECT_EQ(row.error, nullptr);
            EXPECT_EQ(record.length, row.length);
            EXPECT_EQ(record.patch_offset, row.patch_offset);
        } catch (const zul::string_exception_t& rejected) {
            ASSERT_NE(row.error, nullptr) << rejected.what();
            EXPECT_STREQ(rejected.what(), row.error);
        }
    }
    // Two hex digits at a time: both spellings give the same bytes.
    EXPECT_EQ(idle_record_t("EBFE", 0, false).values, idle_record_t("EB.FE", 0, false).values);
}

TEST(idle_pattern, masks_match_as_written)
{
    // Refuses every read, so a match can come only from the word handed to search.
    const idle_record_t::peek_t no_memory = [](uint32_t, uint32_t&) { return false; };
    // The mask applies to the code byte but not to the pattern's value. 75h & F0h is 70h, which
    // never equals 75h, so the second pattern cannot match even its own byte.
    const idle_record_t any_jcc("70&F0", 0, false), never("75&F0", 0, false);
    for (uint32_t byte = 0x70; byte <= 0x7F; ++byte)
        EXPECT_EQ(any_jcc.search(0x100, 0x1200 | byte, no_memory), 0x100u);
    // 80h & F0h is 80h, not 70h; a failed search returns 0.
    EXPECT_EQ(any_jcc.search(0x100, 0x1280, no_memory), 0u);
    EXPECT_EQ(never.search(0x100, 0x1275, no_memory), 0u);
}

TEST_F(idle_test, a_jump_to_itself_is_patched_and_idles_until_the_next_timer)
{
    desc.idle = {{"EB.FE", 0, false}};
    system_t& m = interrupted({0xEB, 0xFE}, 0);
    ASSERT_EQ(m.idle_patches.size(), 1u);
    EXPECT_EQ(m.idle_patches[0].saved_word, 0xFEEB);
    EXPECT_EQ(m.idle_patches[0].condition, idle_patch_t::unconditional);
    EXPECT_EQ(word_at(0x10000), 0xF1F1);
    // The trap hands back the saved word, so the loop's jump still runs although RAM holds F1F1h.
    EXPECT_EQ(m.idle_trap(0xF1F1), 0xFEEB);
    EXPECT_EQ(m.idle_request.load(), 3u);
}

TEST_F(idle_test, a_conditional_loop_idles_only_while_its_jump_is_taken)
{
    desc.idle = {{"(2)|75F9", idle_desc_t::no_patch_offset, true}};
    // Interrupted on the JNZ: the mark finds the pattern two bytes earlier.
    system_t& m = interrupted({0xA8, 0x08, 0x75, 0xF9}, 2);
    ASSERT_EQ(m.idle_patches.size(), 1u);
    EXPECT_EQ(m.idle_patches[0].address, 0x10002u);
    // The low four bits of the opcode 75h, the condition code of JNZ.
    EXPECT_EQ(m.idle_patches[0].condition, 5);
    m.cpu->set_eflags(m.cpu->get_eflags() | 0x40);  // ZF: the loop is leaving
    EXPECT_EQ(m.idle_trap(0xF1F1), 0xF975);
    EXPECT_EQ(m.idle_request.load(), 0u);
    m.cpu->set_eflags(m.cpu->get_eflags() & ~0x40u);
    // With ZF clear JNZ is taken and the loop goes round again, so this time the trap asks to
    // idle.
    EXPECT_EQ(m.idle_trap(0xF1F1), 0xF975);
    EXPECT_EQ(m.idle_request.load(), 2u);  // minimal
}

TEST_F(idle_test, an_exit_request_stops_at_the_trap)
{
    desc.idle = {{"EB.FE", 0, false}};
    system_t& m = interrupted({0xEB, 0xFE}, 0);
    m.state = 1;
    // Getting the trap word back instead of the saved one means the jump has not run yet; state
    // moves from 1 to 2.
    EXPECT_EQ(m.idle_trap(0xF1F1), 0xF1F1);
    EXPECT_EQ(m.state.load(), 2u);
    // The CPU asks once more and runs the loop's own instruction.
    EXPECT_EQ(m.idle_trap(0xF1F1), 0xFEEB);
}

TEST_F(idle_test, nothing_is_matched_on_windows_or_at_speed_2)
{
    desc.idle = {{"EB.FE", 0, false}};
    system_t& windows_machine = start(osenv_t::win32);
    windows_machine.interrupt_acknowledge();
    EXPECT_TRUE(windows_machine.idle_patches.empty());

    system_t& m = start();
    write(0x10000, {0xEB, 0xFE});
    place(0x1000, 0);
    m.set_speed_level(2);
    m.custom_op(0x0200);  // takes the posted level
    // The same loop is patched at the starting speed, so the empty list comes from level 2.
    m.interrupt_acknowledge();
    EXPECT_TRUE(m.idle_patches.empty());
}

TEST_F(idle_test, the_speed_level_takes_the_traps_out_and_puts_them_back)
{
    desc.idle = {{"EB.FE", 0, false}};
    system_t& m = interrupted({0xEB, 0xFE}, 0);
    m.set_speed_level(2);
    m.custom_op(0x0200);
    EXPECT_EQ(word_at(0x10000), 0xFEEB);
    m.set_speed_level(0);
    m.custom_op(0x0200);
    EXPECT_EQ(word_at(0x10000), 0xF1F1);
    // The patch record outlives the change of level; that is how the trap can be put back without
    // a new search.
    EXPECT_EQ(m.idle_patches.size(), 1u);
}

TEST_F(idle_test, code_outside_ram_fails_the_match_without_a_fault)
{
    desc.idle = {{"(1)EB.FE", 0, false}};
    config.ramkb = 640;
    system_t& m = start();
    // E000h:0010h is linear E0010h, while 640 KiB of RAM ends at A0000h.
    place(0xE000, 0x10);  // beyond the 640 KiB of RAM, where nothing is mapped
    m.interrupt_acknowledge();
    EXPECT_TRUE(m.idle_patches.empty());
    // The search read outside RAM without leaving an exception pending for the guest.
    EXPECT_EQ(m.cpu->pending_vector, 0u);
}

} // namespace
} // namespace machine_test
