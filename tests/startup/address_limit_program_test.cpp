// An idle game under an address-space limit of 900 MB, on one, two and
// three cores: the host's libraries (the GL driver, SDL's threads) and the
// machine's own threads take address space by the core, and what the host
// then refuses ends the game as a failed host allocation ends it, "The game
// used more memory than the host could give" with the command line's error
// exit, or the game runs to its end. The GL driver's compiler ends the
// process by itself where it finds no memory, which no caller can catch:
// it writes its "LLVM ERROR: " lines and aborts. Under a display (xvfb-run)
// the runs take the X11 driver and its GL renderer; without one, the dummy
// driver and the software renderer.

#include "lib/crc32.h"
#include "programs/idle_game.h"
#include "tests/fs/fs_test_support.h"
#include "tests/startup/program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace stdfs = std::filesystem;
using namespace program_runner;

constexpr int runs_per_core_count = 5;
constexpr const char* address_limit = "900000000";
// A run that hangs fails (timeout's code 124) instead of holding the test,
// and one that hangs on after the TERM is killed 10 s later.

const std::string host_memory_text = "Error: The game used more memory than the host could give";

// The shell's code for a child a signal ended, 128 and the signal, also
// where the shell ran the command in its own place.
int exit_code(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when the run ended as the GL driver's compiler ends a process it
// finds no memory for: its fatal error ("LLVM ERROR: " and the reason,
// "Unable to allocate section memory!" among them), then abort's SIGABRT.
// A refused allocation is "LLVM ERROR: out of memory" followed by the
// allocation's own line, "Allocation failed". The game's host memory text
// may come before, from the thread the host refused first, and the shell's
// "Aborted" after, which it writes into the command's own standard error.
// Any other line is not the driver's.
bool ended_by_the_driver(const std::string& text, int code)
{
    if (code != 128 + SIGABRT)
        return false;
    const std::string_view shell_note = "Aborted\n";
    const size_t size = text.ends_with(shell_note) ? text.size() - shell_note.size() : text.size();
    bool driver_line = false;
    bool reason_due = false;
    for (size_t start = 0; start < size;) {
        const size_t end = std::min(text.find('\n', start), size);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (reason_due) {
            reason_due = false;
            if (!line.empty())
                continue;
        }
        if (line.starts_with("LLVM ERROR: ") && line.size() > 12) {
            driver_line = true;
            reason_due = line == "LLVM ERROR: out of memory";
        } else if (line != host_memory_text) {
            return false;
        }
    }
    return driver_line;
}

std::string crc_text(const std::string& data)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", zul::crc32(data.data(), data.size()));
    return text;
}

// What a run printed and its exit code against the verdict: the driver's
// own aborts, and the ends that stay failures beside them.
TEST(address_limit_program, only_the_drivers_own_ends_count_as_the_drivers)
{
    const struct {
        const char* text;
        int code;
        bool drivers;
    } cases[] = {
        {"LLVM ERROR: Unable to allocate section memory!\n", 134, true},
        {"LLVM ERROR: out of memory\nAllocation failed\n", 134, true},
        {"LLVM ERROR: out of memory\nAllocation failed\nAborted\n", 134, true},
        {"Error: The game used more memory than the host could give\nLLVM ERROR: out of memory\nAllocation failed\n",
         134, true},
        {"", 134, false},
        {"Allocation failed\n", 134, false},
        {"Aborted\n", 134, false},
        {"Aborted\nLLVM ERROR: out of memory\nAllocation failed\n", 134, false},
        {"LLVM ERROR: out of memory\nAllocation failed\n", 139, false},
        {"LLVM ERROR: out of memory\nAllocation failed\n", 124, false},
        {"LLVM ERROR: out of memory\nAllocation failed\n", 1, false},
        {"LLVM ERROR: \n", 134, false},
        {"terminate called after throwing an instance of 'std::bad_alloc'\n  what():  std::bad_alloc\n", 134, false},
        {"LLVM ERROR: out of memory\nAllocation failed\nvelmox: assertion failed\n", 134, false},
        {"Error: The game used more memory than the host could give\n", 1, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.text) + " exit code " + std::to_string(row.code));
        EXPECT_EQ(ended_by_the_driver(row.text, row.code), row.drivers);
    }
}

TEST(address_limit_program, an_idle_game_runs_or_ends_with_the_host_memory_text)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "needs a tree without a sanitizer (the release tree runs it): the sanitizer's shadow "
                    "memory cannot be had under an address-space limit";
#endif
#endif
    if (!stdfs::exists(built_program()))
        GTEST_SKIP() << "needs the velmox program built in this tree";
    fs_test::temp_folder_t folder;
    link_built_program(folder.root);
    const std::string game(std::begin(programs::idle_game), std::end(programs::idle_game));
    fs_test::write_host_file(folder / "bin/ifs/json/idlegame.json",
                             R"json({ "name": "Idle Game", "configid": "idlegame", "osenv": "dos", "mips": 25,
        "rootpath": "C:\\SAVE", "launch": "C:\\GAME\\GAME.EXE",
        "mount": [ { "vpath": "C:\\GAME", "hostpath": "$(INSTALLPATH)" },
                   { "vpath": "C:\\SAVE", "hostpath": "$(DATAPATH)", "writable": true } ],
        "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ], "files": [
            { "name": "GAME.EXE", "size": )json" + std::to_string(game.size()) + R"json(, "crc": ")json" +
                                 crc_text(game) + R"json(" } ] } ] })json");
    fs_test::write_host_file(folder / "game/GAME.EXE", game);
    const char* display = std::getenv("DISPLAY");
    const std::string video = display && *display ? "DISPLAY='" + std::string(display) + "' SDL_VIDEODRIVER=x11"
                                                  : "SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software";
    const std::string cpus[] = {"0", "0-1", "0-2"};
    for (const std::string& cores : cpus) {
        for (int run = 0; run < runs_per_core_count; ++run) {
            stdfs::remove_all(folder / "user");
            const std::string line = "cd '" + folder.root.string() +
                                     "' && env -u WAYLAND_DISPLAY -u XDG_DATA_HOME TZ=UTC LC_ALL=C HOME='" +
                                     (folder / "home").string() + "' SDL_AUDIODRIVER=dummy " + video +
                                     " timeout -k 10 120 taskset -c " + cores + " prlimit --core=0 --as=" +
                                     address_limit + " bin/velmox -userpath user game </dev/null >out.txt 2>err.txt";
            const int status = std::system(line.c_str());
            const outcome_t outcome{fs_test::read_host_file(folder / "out.txt"),
                                    fs_test::read_host_file(folder / "err.txt"), exit_code(status)};
            const std::string text = printed(outcome);
            SCOPED_TRACE("cores " + cores + ", run " + std::to_string(run) + ", exit code " +
                         std::to_string(outcome.code) + ": " + text);
            if (outcome.code == 0) {
                EXPECT_EQ(text, "");
                EXPECT_EQ(fs_test::read_host_file(folder / "user/gamedata/idlegame/RAN.TXT"), "ran to its end");
            } else if (!ended_by_the_driver(text, outcome.code)) {
                EXPECT_EQ(outcome.code, 1);
                EXPECT_EQ(text, host_memory_text + "\n");
            }
        }
    }
}

} // namespace
