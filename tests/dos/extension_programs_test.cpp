// Whole DOS programs that use expanded memory and the CD-ROM extension,
// launched through the machine and run on the fake clock until they exit.

#include "tests/cpu/missing_families.h"
#include "tests/dos/cdrom_fixture.h"

#include "programs/cd_audio.h"
#include "programs/ems.h"

#include <span>

namespace dos_test {
namespace {

class extension_programs_test : public cdrom_fixture_t {
protected:
    void SetUp() override
    {
        // Lists the opcodes the two programs rely on, by family. If the CPU core lacks some of
        // them, the skip in SetUp keeps the test body from running and names the families, so that
        // an absent instruction does not look like a fault in the DOS services.
        const std::string missing = cpu_test::missing_families<i386::block_d>({
            {"data moves", {{0xB8, 0x00}, {0xB4, 0x40}, {0xBD, 0x01}, {0xBE, 0x00}, {0xBF, 0x00}, {0xB9, 0x00},
                            {0xBB, 0x00}, {0x8A, 0x04}, {0x89, 0x16}, {0x8B, 0x16}, {0x8E, 0xC3}, {0x8C, 0xCE},
                            {0x89, 0xE8}, {0xC6, 0x06}, {0xC7, 0x06}}},
            {"control transfers, stack and prefixes",
             {{0xCD, 0x21}, {0x72, 0x00}, {0x74, 0x00}, {0x75, 0x00}, {0x0E}, {0x1F}, {0x07}, {0x26, 0x3A},
              {0x26, 0x80}, {0x26, 0x81}, {0x26, 0xC6}, {0x26, 0xC7}}},
            {"XOR/CMP", {{0x31, 0xDB}, {0x3A, 0x05}, {0x80, 0xFC}, {0x80, 0x3E}, {0x81, 0x3E}, {0x83, 0x3E},
                         {0x81, 0xFB}, {0x83, 0xFB}, {0x83, 0xF8}, {0x83, 0xF9}}},
            {"INC/DEC", {{0x46}, {0x47}, {0x49}}},
            {"the hook 0F 0B", {{0x0F, 0x0B}}},
        });
        if (!missing.empty())
            GTEST_SKIP() << "needs the real-mode families: " << missing;
    }

    // Runs the program from C: until it ends; its exit code.
    uint8_t run(const char* file, std::span<const uint8_t> program)
    {
        // The program file and the RAM size must be in place before run_program(), which boots the
        // machine and launches the file from C:. The exit code is read once the program has ended.
        fs_test::write_host_file(folder / file, std::string(program.begin(), program.end()));
        config.ramkb = 4096;
        run_program(file);
        return dos().exit_code;
    }
};

TEST_F(extension_programs_test, a_pattern_survives_remapping_through_the_frame)
{
    EXPECT_EQ(run("EMS.EXE", programs::ems), 0);
    // The bytes written through the frame are looked up in the pool itself: the first byte of page
    // 0, and offset 3FFEh of page 3, linear 10FFFEh.
    EXPECT_EQ(cpu().ram[0x100000], 0xA5);
    EXPECT_EQ(cpu().ram[0x100000 + 3 * 0x4000 + 0x3FFE], 0x34);
}

TEST_F(extension_programs_test, a_game_finds_the_drive_and_plays_its_audio)
{
    EXPECT_EQ(run("CD.EXE", programs::cd_audio), 0);
    EXPECT_EQ(machine->cdrom->files.size(), 1u);
    // The play request must be the last event the audio backend saw, so anything sent after it
    // fails the test.
    EXPECT_EQ(last_event(), cdda_backend_t::play_word(4500, 5250));
}

} // namespace
} // namespace dos_test
