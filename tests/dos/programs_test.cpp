// Whole DOS programs (programs/*.asm, MZ headers written by programs/mz.inc)
// launched through the machine and run on the fake clock until they exit.

#include "tests/cpu/missing_families.h"
#include "tests/dos/dos_fixture.h"

#include "programs/exec_child.h"
#include "programs/exec_parent.h"
#include "programs/files.h"
#include "programs/hello.h"
#include "programs/key_wait.h"
#include "programs/memory_walk.h"
#include "programs/psp_code.h"
#include "programs/tick_wait.h"

#include <span>

namespace dos_test {
namespace {

// Unlike the loader tests, these execute guest code, so the result is judged by the exit code and
// by files the program leaves in the host folder.
class programs_test : public dos_fixture_t {
protected:
    void SetUp() override
    {
        // Lists the opcode bytes the programs need, grouped by family. If the CPU's decoder lacks
        // some, the tests are skipped with the names of those families instead of failing inside a
        // program.
        const std::string missing = cpu_test::missing_families<i386::block_d>({
            {"data moves", {{0xB8, 0x00}, {0xB4, 0x09}, {0x8C, 0xC8}, {0x8E, 0xC0}, {0xA3, 0x00}, {0x8B, 0x1E},
                            {0x89, 0x05}, {0x89, 0x5D}, {0x89, 0xC3}, {0x8B, 0x0E}, {0x8C, 0x0E}, {0xA2, 0x00},
                            {0xA0, 0x00}, {0x88, 0xE0}, {0xC6, 0x06}, {0xC5, 0x16}}},
            {"control transfers, stack and prefixes",
             {{0xCD, 0x21}, {0xCF}, {0x72, 0x00}, {0x73, 0x00}, {0x74, 0x00}, {0x75, 0x00}, {0xE9, 0x00},
              {0xEB, 0x00}, {0x0E}, {0x1F}, {0x1E}, {0x07}, {0xFF, 0x2E}, {0xFB}, {0x2E, 0xC6}, {0x2E, 0xFF},
              {0x26, 0x8B}, {0x26, 0x80}}},
            {"ADD/SUB/XOR/CMP",
             {{0x31, 0xC9}, {0x39, 0xD8}, {0x80, 0x3E}, {0x83, 0xC7}, {0x01, 0xD8}, {0x81, 0x2E}}},
            {"INC", {{0x40}, {0xFF, 0x06}}},
            {"the hook 0F 0B", {{0x0F, 0x0B}}},
        });
        if (!missing.empty())
            GTEST_SKIP() << "needs the real-mode families: " << missing;
    }

    // Puts the programs into C: and runs the launch text until it ends.
    void run(const char* text, std::initializer_list<std::pair<const char*, std::span<const uint8_t>>> programs)
    {
        for (const auto& [file, bytes] : programs)
            fs_test::write_host_file(folder / file, std::string(bytes.begin(), bytes.end()));
        run_program(text);
    }
    std::string host_file(const char* file) { return fs_test::read_host_file(folder / file); }
};

TEST_F(programs_test, hello_through_the_console_and_handle_1)
{
    run("HELLO.EXE", {{"HELLO.EXE", programs::hello}});
    EXPECT_EQ(dos().exit_code, 7);
    std::string screen;
    // A text cell is a character byte followed by an attribute byte, so the characters lie two
    // bytes apart.
    for (unsigned k = 0; k < 12; ++k)
        screen += char(byte(0xB8000 + 2 * k));
    EXPECT_EQ(screen, "Hello, world");
}

TEST_F(programs_test, files_are_created_written_read_renamed_and_deleted)
{
    run("FILES.EXE", {{"FILES.EXE", programs::files}});
    EXPECT_EQ(dos().exit_code, 0);
    EXPECT_EQ(fs_test::tree_of(folder.root), (std::set<std::string>{"C.TXT", "D.TXT", "FILES.EXE"}));
    EXPECT_EQ(host_file("C.TXT"), "abcdef");
    EXPECT_EQ(host_file("D.TXT"), "cd");
}

TEST_F(programs_test, exec_runs_a_relocated_child_and_gets_its_code)
{
    run("PARENT.EXE", {{"PARENT.EXE", programs::exec_parent}, {"CHILD.EXE", programs::exec_child}});
    EXPECT_EQ(dos().exit_code, 0);
    // The explicit length keeps the zero byte, which would otherwise end the string.
    EXPECT_EQ(host_file("RESULT.BIN"), std::string("\x05\x00", 2));
}

TEST_F(programs_test, a_code_segment_of_fff0h_is_the_psp)
{
    // The header's CS is added to the load segment modulo 64 KB. That segment is PSP + 10h, and
    // adding FFF0h takes the 10h off again.
    run("PSP.EXE", {{"PSP.EXE", programs::psp_code}});
    EXPECT_EQ(dos().exit_code, 0);
}

TEST_F(programs_test, a_program_that_never_enables_interrupts_sees_the_timer_tick)
{
    run("TICK.EXE", {{"TICK.EXE", programs::tick_wait}});
    EXPECT_EQ(dos().exit_code, 0x2A);
}

TEST_F(programs_test, a_key_wait_lets_the_timer_tick)
{
    // run() is not used here, because the timers have to be added between booting and executing.
    fs_test::write_host_file(folder / "KEY.EXE", std::string(programs::key_wait, std::end(programs::key_wait)));
    config.mips = 8;
    boot_dos();
    restore_interrupt_masks();
    const auto typist = machine->timers.add_timer("key", [this](timers_t::id_t, uint64_t) {
        // Acts as the keyboard: the word goes in at the tail of the BIOS ring buffer, then the
        // tail moves on. Offsets count from 400h, and the ring covers 1Eh to 3Dh, so a tail of 3Ch
        // is followed by 1Eh.
        const uint16_t tail = word(0x41C);
        set_word(0x400 + tail, 0x256B);  // 'k'
        set_word(0x41C, uint16_t(tail + 2 == 0x3E ? 0x1E : tail + 2));
    });
    machine->timers.set_timer(typist, host.time + machine_test::fake_host_t::tps / 2, 0);
    // Ends a program that never sees the key. State 2 then fails the check for 3 below, instead of
    // the test hanging.
    const auto deadline = machine->timers.add_timer("deadline", [this](timers_t::id_t, uint64_t) {
        machine->state = 2;
    });
    machine->timers.set_timer(deadline, host.time + 20 * machine_test::fake_host_t::tps, 0);
    machine->execute("KEY.EXE");
    EXPECT_EQ(machine->state.load(), 3u);
    EXPECT_EQ(dos().exit_code, 'k');
    const std::string ticks = host_file("TICKS.BIN");
    ASSERT_EQ(ticks.size(), 2u);
    // The two bytes are a little-endian count; above zero means that the timer ticked during the
    // wait.
    EXPECT_GT(uint8_t(ticks[0]) | uint8_t(ticks[1]) << 8, 0);
    // 20h is the vector of interrupt 8, the timer, whose handler is at F000:0080 again after the
    // program's own hook.
    EXPECT_EQ(word(0x20), 0x0080) << "the BIOS's handler is back";
    EXPECT_EQ(word(0x22), 0xF000);
}

TEST_F(programs_test, memory_is_allocated_resized_freed_and_walked)
{
    run("WALK.EXE", {{"WALK.EXE", programs::memory_walk}});
    EXPECT_EQ(dos().exit_code, 0);
    const std::string walk = host_file("WALK.BIN");
    // The file starts with two words, followed by one entry of three words per control block: its
    // segment, owner and size. Entry n therefore starts at field 2 + 3 * n.
    ASSERT_GE(walk.size(), 4u + 7 * 6);
    auto field = [&walk](size_t k) { return uint16_t(uint8_t(walk[2 * k]) | uint8_t(walk[2 * k + 1]) << 8); };
    const uint16_t block = field(0);
    EXPECT_EQ(field(1), 0x20);
    // Kernel, stub block, CD-ROM driver header, mouse driver, environment,
    // program, then the freed block merged into the free rest, which ends
    // the chain.
    const size_t blocks = (walk.size() - 4) / 6;
    ASSERT_EQ(blocks, 7u);
    EXPECT_EQ(field(2), 0x0800);
    EXPECT_EQ(field(2 + 3 * 2), 0x0928);
    EXPECT_EQ(field(2 + 3 * 3), 0x092B);
    // The control block lies one paragraph below the memory it describes. Finding it as the last
    // entry, with owner 0, shows that the freed block was merged with the rest.
    EXPECT_EQ(field(2 + 3 * 6), block - 1);
    EXPECT_EQ(field(2 + 3 * 6 + 1), 0);
    // The control block, its one paragraph and its size must end exactly at A000h. The sum is
    // taken in 32 bits so that it cannot wrap into a false match.
    EXPECT_EQ(uint32_t(field(2 + 3 * 6)) + 1 + field(2 + 3 * 6 + 2), 0xA000u);
}

} // namespace
} // namespace dos_test
