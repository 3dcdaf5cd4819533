/*
 * Runs the program through the shell inside a temporary folder and compares what it printed and
 * returned with fixed expectations. The fixture links the executable into that folder and gives it
 * a home directory there. Each run sends both output streams to files in the folder, then reads
 * them back along with the exit code. Files a test writes beforehand can thus be named by relative
 * paths in the arguments.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/fs/fs_test_support.h"

// The built program run as a user runs it: exact standard output, standard
// error and exit code.

namespace {

namespace stdfs = std::filesystem;

stdfs::path built_program()
{
    // Drops the file name and two directories: /b/tests/app/x leads to /b/app/velmox, so the test
    // binary has to stay two levels below the build root.
    return stdfs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "app/velmox";
}

struct outcome_t {
    std::string out;
    std::string err;
    int code = -1;
};

class program_t : public testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and keeps the test body from running, so no test meets a
        // folder without the link.
        if (!stdfs::exists(built_program()))
            GTEST_SKIP() << "velmox is not built";
        stdfs::create_directories(folder / "bin");
        stdfs::create_symlink(built_program(), folder / "bin/velmox");
        stdfs::create_directories(folder / "home");
    }

    outcome_t run(const std::string& arguments, const std::string& environment = "")
    {
        // `environment` follows the defaults because env lets the later assignment win:
        // SDL_VIDEODRIVER=nosuch replaces dummy. Neither it nor `arguments` is quoted, so the
        // shell splits them into words.
        const std::string command = "cd '" + folder.root.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME" +
                                    " TZ=UTC LC_ALL=C HOME='" + (folder / "home").string() +
                                    "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + environment + " bin/velmox " +
                                    arguments + " </dev/null >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        outcome_t outcome;
        outcome.out = fs_test::read_host_file(folder / "out.txt");
        outcome.err = fs_test::read_host_file(folder / "err.txt");
        // The status is the shell's, which passes on the code of its last command; anything but a
        // normal exit becomes -1.
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    fs_test::temp_folder_t folder;
};

TEST_F(program_t, errors_of_the_command_line_phase)
{
    fs_test::write_host_file(folder / "broken.zip", "PK not really");
    struct case_t {
        const char* arguments;
        const char* err;
    };
    // In the second case -5 must be read as the value of -ramkb, despite its leading dash.
    const case_t cases[] = {
        {"-foo", "Error: Unknown command line option '-foo'\n"},
        {"-ramkb -5 -dir", "Error: Value '-5' out of range for option '-ramkb'\n"},
        {"-dir nosuch.iso", "Path 'nosuch.iso' doesn't exist\n"},
        {"-type nosuch", "Unable to open file 'nosuch'\n"},
        {"-install", "-install is not part of this build yet.\n"},
        {"somewhere", "Launching a game from a path is not part of this build yet.\n"},
    };
    for (const case_t& c : cases) {
        outcome_t outcome = run(c.arguments);
        EXPECT_EQ(outcome.out, "") << c.arguments;
        EXPECT_EQ(outcome.err, c.err) << c.arguments;
        EXPECT_EQ(outcome.code, 1) << c.arguments;
    }
    outcome_t outcome = run("-dir broken.zip");
    EXPECT_EQ(outcome.err.rfind("Error processing 'broken.zip': ", 0), 0u) << outcome.err;
    // The first newline is also the last character, so the message is a single line. Empty output
    // would pass here, as both sides wrap to the same value, but the prefix check above rejects
    // it.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1);
    EXPECT_EQ(outcome.code, 1);
}

TEST_F(program_t, console_commands_exit_zero)
{
    fs_test::write_host_file(folder / "in/A.TXT", "text");
    outcome_t outcome = run("-dirjson in");
    EXPECT_EQ(outcome.out, "    { \"name\": \"A.TXT\", \"size\": 4, \"crc\": \"3b8ba7c7\" },\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.code, 0);
    outcome = run("-dir");
    EXPECT_EQ(outcome.out, "\nDirectory \\\n");
    EXPECT_EQ(outcome.code, 0);
}

TEST_F(program_t, sdl_failure_is_reported_by_phase)
{
    outcome_t outcome = run("-id -userpath user", "SDL_VIDEODRIVER=nosuch");
    EXPECT_EQ(outcome.err.rfind("Error initializing SDL: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.code, 1);
    // Without -id the same SDL failure gains a leading "Error: ", which tells the two phases
    // apart.
    outcome = run("", "SDL_VIDEODRIVER=nosuch");
    EXPECT_EQ(outcome.err.rfind("Error: Error initializing SDL: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.code, 1);
}

} // namespace
