// The kit's 16-bit programs launched by the built program as a user
// launches a game (SDL's dummy drivers): each exits, nothing is printed,
// and RESULT.TXT holds what it found.

#include "tests/startup/program_runner.h"
#include "tests/fs/fs_test_support.h"
#include "tests/windows/ne_kit/hello16.h"
#include "tests/windows/ne_kit/window_programs.h"

#include "lib/crc32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

namespace stdfs = std::filesystem;
using program_runner::outcome_t;

// Each test lays out a small install in a temporary folder: put() writes the modules, launch()
// describes the game and runs the real program on it, and result() reads what the 16-bit program
// left behind. The order matters, because launch() reads the program file back and result() needs
// the finished run.
class velmox_runs16_t : public testing::Test {
protected:
    void SetUp() override
    {
        // bin must exist before the link is made in it. create_symlink throws if the name is
        // already taken, so this relies on an empty folder.
        stdfs::create_directories(folder / "bin");
        stdfs::create_symlink(VELMOX_PROGRAM, folder / "bin/velmox");
        stdfs::create_directories(folder / "home");
        stdfs::create_directories(folder / "game/GAME");
    }
    void put(const char* name, const ne_kit::module_t& module)
    {
        const std::vector<uint8_t> bytes = module.build();
        fs_test::write_host_file(folder / "game" / name, std::string(bytes.begin(), bytes.end()));
    }
    // A Windows game definition whose launch text runs `program` with
    // `arguments` from C:\, all of it writable (the registry file lies
    // there), with the C:\GAME that HELLO16's profile goes to.
    outcome_t launch(const std::string& program, const std::string& arguments)
    {
        // The size and checksum in the definition are taken from the file on disk, so they match
        // whatever put() wrote. A program changed after this point would no longer fit its
        // variant.
        const std::string bytes = fs_test::read_host_file(folder / "game" / program);
        // Eight hex digits and the terminator. %08x keeps leading zeros, so 1A2Bh is written as
        // "00001a2b".
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", zul::crc32(bytes.data(), bytes.size()));
        // The program name and arguments are pasted into the JSON unescaped, so a quote or
        // backslash in either would break it. Empty arguments leave one space after the program
        // name.
        fs_test::write_host_file(folder / "bin/ifs/json/game16.json",
                                 R"json({ "name": "Game 16", "configid": "game16", "osenv": "win32",
            "rootpath": "C:\\", "launch": ")json" + program + " " + arguments + R"json(",
            "mount": [ { "vpath": "C:\\", "hostpath": "$(INSTALLPATH)", "writable": true } ],
            "variants": [ { "name": "Retail", "id": "retail", "anchorfiles": [ ")json" + program +
                                     R"json(" ], "files": [
                { "name": ")json" + program + R"json(", "size": )json" + std::to_string(bytes.size()) +
                                     R"json(, "crc": ")json" + crc + R"json(" } ] } ] })json");
        // The paths are relative to the folder's root, where the command runs. Standard input is
        // /dev/null, so a read from it meets end of file instead of waiting.
        return program_runner::run_in_folder(folder.root, "SDL_RENDER_DRIVER=software SDL_VIDEODRIVER=dummy "
                                                          "SDL_AUDIODRIVER=dummy bin/velmox -userpath user game "
                                                          "</dev/null");
    }
    std::string result() const { return fs_test::read_host_file(folder / "game/RESULT.TXT"); }
    fs_test::temp_folder_t folder;
};

TEST_F(velmox_runs16_t, hello16_reports_its_start)
{
    put("HELLO16.EXE", ne_kit::hello16_program());
    // The library goes beside the program but is not in the definition's file list, which names
    // just the program.
    put("HELLO16L.DLL", ne_kit::hello16_library());
    const outcome_t outcome = launch("HELLO16.EXE", "alpha beta");
    EXPECT_EQ(program_runner::printed(outcome), "");
    EXPECT_EQ(outcome.code, 0);
    const std::string text = result();
    // regex_match has to cover the whole text, so extra output fails too. Values that differ
    // between runs, such as the year and the hexadecimal lib fields, are matched by shape, and the
    // tail keeps the space that parts it from the program name.
    EXPECT_TRUE(std::regex_match(text, std::regex("tail=\\[ alpha beta\\] env=[^ ]* ver=0004 mem=1 ini=world "
                                                  "res=hello resource lib=[0-9a-f]+,123,[0-9a-f]+,80 "
                                                  "year=\\d{4} bad=6,1\r\n")))
        << text;
}

TEST_F(velmox_runs16_t, win16_runs_its_message_loop_to_the_quit)
{
    put("WIN16.EXE", ne_kit::win16_program());
    const outcome_t outcome = launch("WIN16.EXE", "");
    EXPECT_EQ(program_runner::printed(outcome), "");
    EXPECT_EQ(outcome.code, 0);
    const std::string text = result();
    // The log is in hexadecimal: 81h, 83h and 1 are WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE.
    EXPECT_TRUE(text.starts_with("81 83 1 ")) << text;
    // WM_DESTROY (2) and WM_NCDESTROY (82h) come right before the second window's rectangle, which
    // is 20 wide and 10 high. What follows "top=" is left open here.
    EXPECT_NE(text.find(" 2 82 rect=-100,-200,-80,-190 top="), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" quit=4\r\n")) << text;
}

TEST_F(velmox_runs16_t, wing16_blits_what_it_wrote_through_the_huge_pointer)
{
    put("WING16.EXE", ne_kit::wing16_program());
    const outcome_t outcome = launch("WING16.EXE", "");
    EXPECT_EQ(program_runner::printed(outcome), "");
    EXPECT_EQ(outcome.code, 0);
    // Both values are COLORREFs, with blue in the third byte and red in the lowest: ff0000 is pure
    // blue and ff00 pure green.
    EXPECT_EQ(result(), "pixels=ff0000,ff00 same=1\r\n");
}

} // namespace
