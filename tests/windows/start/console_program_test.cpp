// Real Win32 programs launched by the built program as a user launches a
// game: a process's threads, files and end, a child process that its parent
// starts and waits for, the faults a program handles, and a window with its
// message loop.

#include "tests/startup/program_runner.h"
#include "tests/fs/fs_test_support.h"

#include "lib/crc32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

namespace stdfs = std::filesystem;
using program_runner::outcome_t;

class console_program_t : public testing::Test {
protected:
    void SetUp() override
    {
        stdfs::create_directories(folder / "bin");
        stdfs::create_symlink(VELMOX_PROGRAM, folder / "bin/velmox");
        stdfs::create_directories(folder / "home");
    }

    // A definition shaped like the sample Windows game's, whose launch text
    // runs the fixture `program` as GAME.EXE with `arguments`.
    outcome_t launch(const char* program, const std::string& arguments)
    {
        game = fs_test::read_host_file(stdfs::path(VELMOX_PE_FIXTURES) / program);
        fs_test::write_host_file(folder / "game/GAME.EXE", game);
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", zul::crc32(game.data(), game.size()));
        fs_test::write_host_file(folder / "bin/ifs/json/console.json",
                                 R"json({ "name": "Console Game", "configid": "console", "osenv": "win32",
            "rootpath": "C:\\GAME", "launch": "GAME.EXE )json" + arguments + R"json(",
            "mount": [ { "vpath": "C:\\GAME", "hostpath": "$(INSTALLPATH)", "writable": true } ],
            "variants": [ { "name": "Retail", "id": "retail", "anchorfiles": [ "GAME.EXE" ], "files": [
                { "name": "GAME.EXE", "size": )json" + std::to_string(game.size()) +
                                     R"json(, "crc": ")json" + crc + R"json(" } ] } ] })json");
        return program_runner::run_in_folder(folder.root, "SDL_RENDER_DRIVER=software bin/velmox -userpath user game "
                                                          "</dev/null");
    }

    fs_test::temp_folder_t folder;
    std::string game;
};

TEST_F(console_program_t, runs_to_its_end)
{
    const outcome_t outcome = launch("console.exe", "alpha beta");
    EXPECT_EQ(program_runner::printed(outcome), "");
    EXPECT_EQ(outcome.code, 0);
    // The system process is 1 and the game's main thread the process's
    // first: 1005h, its worker 1009h.
    EXPECT_EQ(fs_test::read_host_file(folder / "game/RESULT.TXT"),
              "command line: GAME.EXE alpha beta\r\n"
              "process 2, thread 1005h\r\n"
              "slept 50 ms: yes\r\n"
              "worker: wait 0, exit code 7, value 42, thread 1009h\r\n");
}

TEST_F(console_program_t, a_parent_waits_for_the_child_it_started)
{
    const outcome_t outcome = launch("console.exe", "parent");
    EXPECT_EQ(program_runner::printed(outcome), "");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(fs_test::read_host_file(folder / "game/CHILD.TXT"), "child ran\r\n");
    EXPECT_EQ(fs_test::read_host_file(folder / "game/PARENT.TXT"),
              "created 1: process 3, thread 1005h; wait 0\r\n");
}

// The divide by zero goes to the SEH handler, the rest to the top-level
// filter, and every one of them continues where it was sent.
TEST_F(console_program_t, faults_become_structured_exceptions)
{
    const outcome_t outcome = launch("exceptions.exe", "");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.code, 0);
    // The CPU notes each fault it delivers on standard error.
    std::istringstream notes(outcome.err);
    int count = 0;
    for (std::string line; std::getline(notes, line); ++count)
        EXPECT_TRUE(line.starts_with("Exit code exception (") || line.starts_with("Access violation in linear memory"))
            << line;
    EXPECT_EQ(count, 5) << outcome.err;
    // The emulated C runtime's %X writes lower-case digits.
    EXPECT_EQ(fs_test::read_host_file(folder / "game/EXCEPT.TXT"),
              "divide: c0000094h, EAX 100\r\n"
              "read: c0000005h {0, 1f000000h}\r\n"
              "write: c0000005h {1, 1f000004h}\r\n"
              "break: 80000003h\r\n"
              "int 68h: unchanged\r\n"
              "int 1Ah B1h: carry set\r\n"
              "int 21h: c0000096h\r\n");
}

// An SEH handler that asks to go on searching reaches the last-chance
// filter, which shows the exception in a message box (the program's timer
// reads it and presses Enter) and ends the process: the game ends
// normally, and the box's text does not go to standard error.
TEST_F(console_program_t, an_exception_the_handler_passes_on_ends_the_process)
{
    const outcome_t outcome = launch("exceptions.exe", "unhandled");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(fs_test::read_host_file(folder / "game/BOX.TXT"),
              "The application encountered an unhandled exception.\n\nType = 0xc0000094.");
    EXPECT_EQ(outcome.err.find("Unhandled Exception:"), std::string::npos) << outcome.err;
    EXPECT_FALSE(stdfs::exists(folder / "game/EXCEPT.TXT"));
}

// Painting, posting, the default procedure's close and the quit code: the
// loop ends on WM_QUIT and the game with the process.
TEST_F(console_program_t, a_window_program_runs_its_message_loop_to_the_end)
{
    const outcome_t outcome = launch("gui.exe", "");
    EXPECT_EQ(program_runner::printed(outcome), "");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(fs_test::read_host_file(folder / "game/RESULT.TXT"),
              "arrow: one handle\r\n"
              "WM_CREATE\r\n"
              "WM_PAINT\r\n"
              "WM_CLOSE\r\n"
              "WM_DESTROY\r\n"
              "GetMessageA 0, WM_QUIT 4, window gone\r\n");
}

} // namespace
