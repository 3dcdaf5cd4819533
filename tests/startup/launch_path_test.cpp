// A game folder named on the command line, or the program's own folder,
// matched against the catalogue and launched on a fake machine: which
// candidate wins, what a folder lacking files prints, and when the game
// manager takes over.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "game/replacement_lock.h"
#include "lib/crc32.h"
#include "tests/startup/launch_test_support.h"
#include "tests/startup/startup_test_support.h"

namespace {

namespace stdfs = std::filesystem;

std::string crc_of(const std::string& data)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", zul::crc32(data.data(), data.size()));
    return text;
}

// A variant of the definition "Game" whose files hold the given texts; an
// empty text marks an optional file.
std::string variant_json(const std::string& id, const std::string& anchor,
                         const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string json = R"({ "name": ")" + std::string(1, char(std::toupper(id[0]))) + id.substr(1) +
                       R"(", "id": ")" + id + R"(", "anchorfiles": [ ")" + anchor + R"(" ], "files": [ )";
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& [name, text] = files[i];
        json += (i ? ", " : "") + std::string(R"({ "name": ")") + name + R"(", "size": 1, "crc": ")" +
                crc_of(text.empty() ? "x" : text) + "\"" + (text.empty() ? R"(, "optional": true)" : "") + " }";
    }
    return json + " ] }";
}

struct outcome_t {
    std::string launched;  // the key of the variant run, or ""
    std::string error;
    std::string out;
    bool ended = false;    // what `execute` returned
};

class launch_path_test_t : public testing::Test {
protected:
    void SetUp() override { launch_test::use_fake_machines(calls); }
    void TearDown() override { set_machine_factory({}); }

    void define(const std::vector<std::string>& variants)
    {
        std::string json = R"({ "name": "Game", "configid": "g", "osenv": "bios", "launch": "RUN.COM", "variants": [ )";
        for (size_t i = 0; i < variants.size(); ++i)
            json += (i ? ", " : "") + variants[i];
        fs_test::write_host_file(folder / "bin/ifs/json/g.json", json + " ] }");
    }
    // Runs the command line of `arguments` after the user folder.
    outcome_t execute(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> line = {(folder / "bin/velmox").string(), "-userpath", (folder / "user").string()};
        line.insert(line.end(), arguments.begin(), arguments.end());
        calls.clear();
        outcome_t outcome;
        testing::internal::CaptureStdout();
        try {
            auto command_line = startup_test::make_command_line(line);
            command_line->host = std::make_unique<launch_test::recording_host_t>(calls);
            outcome.ended = command_line->execute();
        } catch (const std::exception& error) {
            outcome.error = error.what();
        }
        std::fflush(stdout);
        outcome.out = testing::internal::GetCapturedStdout();
        if (!calls.empty() && calls[0].rfind("variant ", 0) == 0)
            outcome.launched = calls[0].substr(8);
        return outcome;
    }

    fs_test::temp_folder_t folder;
    const stdfs::path game = folder / "game";
    std::vector<std::string> calls;
};

TEST_F(launch_path_test_t, the_content_of_a_differing_file_chooses_between_complete_candidates)
{
    const std::string one = variant_json("one", "GAME.EXE", {{"GAME.EXE", "game"}, {"DATA.DAT", "one"}});
    const std::string two = variant_json("two", "GAME.EXE", {{"GAME.EXE", "game"}, {"DATA.DAT", "two"}});
    struct row_t {
        const char* name;
        std::vector<std::string> variants;
        const char* data;
        const char* launched;
    } rows[] = {
        {"the second proven", {one, two}, "two", "g/two"},
        {"the first proven", {two, one}, "one", "g/one"},
        {"nothing proven: the first", {two, one}, "neither", "g/two"},
    };
    fs_test::write_host_file(game / "GAME.EXE", "game");
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        define(row.variants);
        fs_test::write_host_file(game / "DATA.DAT", row.data);
        outcome_t outcome = execute({game.string()});
        EXPECT_EQ(outcome.error, "");
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.launched, row.launched);
        ASSERT_GE(calls.size(), 2u);
        // The game runs from the folder.
        EXPECT_EQ(calls[1].rfind("build " + game.string() + " ", 0), 0u) << calls[1];
    }
}

TEST_F(launch_path_test_t, missing_files_anchors_and_the_blocks_of_the_nearest_candidates)
{
    const std::string missing = "Required files missing in path " + game.string();
    const auto block = [this](const char* title, std::vector<const char*> files) {
        std::string text = std::string("Potential match of Game; ") + title + ", but missing these files:\n";
        for (const char* file : files)
            text += "   " + (game / file).string() + "\n";
        return text + "\n";
    };
    struct row_t {
        const char* name;
        std::vector<std::string> variants;
        const char* launched;
        const char* error;
        std::string out;
    } rows[] = {
        {"only optional files missing",
         {variant_json("one", "GAME.EXE", {{"GAME.EXE", "game"}, {"OPT.DAT", ""}})}, "g/one", "", ""},
        {"an anchor found by its last component",
         {variant_json("one", "DATA\\\\GAME.EXE", {{"GAME.EXE", "game"}})}, "g/one", "", ""},
        {"a listed file is not",
         {variant_json("one", "DATA\\\\GAME.EXE", {{"DATA\\\\GAME.EXE", "game"}})}, "", missing.c_str(),
         block("One", {"DATA\\GAME.EXE"})},
        {"only the fewest missing are shown",
         {variant_json("three", "GAME.EXE", {{"GAME.EXE", "game"}, {"A.DAT", "a"}, {"B.DAT", "b"}}),
          variant_json("one", "GAME.EXE", {{"GAME.EXE", "game"}, {"DATA\\\\C.DAT", "c"}}),
          variant_json("two", "GAME.EXE", {{"D.DAT", "d"}, {"GAME.EXE", "game"}})},
         "", missing.c_str(), block("One", {"DATA\\C.DAT"}) + block("Two", {"D.DAT"})},
        {"no anchors present", {variant_json("one", "SETUP.EXE", {{"GAME.EXE", "game"}})}, "",
         nullptr, ""},
    };
    fs_test::write_host_file(game / "GAME.EXE", "game");
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        define(row.variants);
        outcome_t outcome = execute({game.string()});
        EXPECT_EQ(outcome.launched, row.launched);
        EXPECT_EQ(outcome.error, row.error ? row.error : "No matching games found in " + game.string());
        EXPECT_EQ(outcome.out, row.out);
    }
}

// Started without arguments from a folder that holds a game's anchors but
// not all its files, the program prints what is missing and opens the game
// manager instead.
TEST_F(launch_path_test_t, the_program_folder_with_a_partial_game_falls_back_to_the_game_manager)
{
    define({variant_json("one", "GAME.EXE", {{"GAME.EXE", "game"}, {"DATA.DAT", "data"}})});
    fs_test::write_host_file(folder / "bin/GAME.EXE", "game");
    outcome_t outcome = execute({});
    EXPECT_EQ(outcome.error, "");
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(outcome.launched, "");
    EXPECT_EQ(outcome.out, "Potential match of Game; One, but missing these files:\n   " +
                               (folder / "bin/DATA.DAT").string() + "\n\n");

    fs_test::write_host_file(folder / "bin/DATA.DAT", "data");
    outcome = execute({});
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.launched, "g/one");
}

// Standard error read from a pipe while a launch runs; `said` is called with
// all that was written so far each time more arrives, so that a test can act
// on a line once it is written rather than after a guess at how long the
// launch takes to reach it.
class stderr_pipe_t {
public:
    explicit stderr_pipe_t(std::function<void(const std::string&)> said) : said(std::move(said))
    {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("pipe");
        std::fflush(stderr);
        saved = dup(2);
        dup2(ends[1], 2);
        close(ends[1]);
        read_end = ends[0];
        reader = std::thread([this] {
            char buffer[512];
            ssize_t count;
            while ((count = read(read_end, buffer, sizeof buffer)) > 0) {
                text.append(buffer, size_t(count));
                this->said(text);
            }
        });
    }

    // Everything written, once standard error is the one before again.
    std::string end()
    {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        reader.join();
        close(read_end);
        return text;
    }

private:
    std::function<void(const std::string&)> said;
    int saved = -1;
    int read_end = -1;
    std::string text;
    std::thread reader;
};

// What `run` (a launch) writes to standard error, while another process
// holds the game of `copy` when `held`: here a lock of this one, let go once
// the launch says that it waits.
template <typename run_t>
std::string stderr_while_held(const stdfs::path& copy, bool held, run_t run)
{
    std::optional<replacement_lock_t> other;
    if (held)
        other.emplace(copy);
    stderr_pipe_t err_pipe([&other](const std::string& text) {
        if (text.find("Waiting for another VELMOX process") != std::string::npos)
            other.reset();
    });
    run();
    return err_pipe.end();
}

// A copy named on the command line after a replacement stopped between its
// two renames (the copy set aside, the new one beside it) is back in its
// place when the launch looks at its folder, and the new one is gone; while
// another process holds the game (here a lock of this one, let go once the
// launch has said that it waits) the launch waits, saying so, and then goes
// on alike, holding the game while it runs. Every spelling of the copy's
// folder is the same folder: a slash at its end, as a shell completes it,
// "." and ".." in it, and a link to it.
TEST_F(launch_path_test_t, a_copy_left_aside_by_a_stopped_replacement_launches)
{
    define({variant_json("one", "GAME.EXE", {{"GAME.EXE", "game"}})});
    const stdfs::path copy = folder / "user/install/g/one";
    const stdfs::path link = folder / "link";
    stdfs::create_symlink(copy, link);
    bool held_in_run = false;
    set_machine_factory({nullptr, [&](game_preparation_t& game) -> std::unique_ptr<launch_machine_t> {
                             held_in_run = replacement_lock_t(copy).busy();
                             return std::make_unique<launch_test::fake_machine_t>(calls, game);
                         }});
    const std::string spellings[] = {copy.string(), copy.string() + "/", copy.string() + "/.",
                                     copy.string() + "/../one", link.string()};
    for (const std::string& spelling : spellings)
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(held ? "held " : "free ") + spelling);
            stdfs::remove_all(copy);
            fs_test::write_host_file(copy.string() + "~old/GAME.EXE", "game");
            fs_test::write_host_file(copy.string() + "~new/GAME.EXE", "ga");
            held_in_run = false;
            outcome_t outcome;
            const std::string err = stderr_while_held(copy, held, [&] { outcome = execute({spelling}); });
            EXPECT_EQ(outcome.error, "");
            EXPECT_EQ(outcome.launched, "g/one");
            EXPECT_TRUE(held_in_run);
            EXPECT_EQ(fs_test::tree_of(folder / "user/install/g"), (std::set<std::string>{"one", "one/GAME.EXE"}));
            EXPECT_EQ(err.find("Waiting for another VELMOX process") != std::string::npos, held) << err;
        }
}

// A folder inside a copy (a hand-typed path to one of its subfolders, or a
// link to one) runs under its copy's game as the copy does: the launch waits
// while another process holds the game (a lock of this one, let go once the
// launch says that it waits), and holds it while it runs, so that no change
// moves the folder away from under the game.
TEST_F(launch_path_test_t, a_folder_inside_a_copy_holds_the_copys_game)
{
    define({variant_json("one", "GAME.EXE", {{"GAME.EXE", "game"}})});
    const stdfs::path copy = folder / "user/install/g/one";
    fs_test::write_host_file(copy / "sub/GAME.EXE", "game");
    fs_test::write_host_file(copy / "sub/deeper/GAME.EXE", "game");
    const stdfs::path link = folder / "link";
    stdfs::create_symlink(copy / "sub/deeper", link);
    bool held_in_run = false;
    set_machine_factory({nullptr, [&](game_preparation_t& game) -> std::unique_ptr<launch_machine_t> {
                             held_in_run = replacement_lock_t(copy).busy();
                             return std::make_unique<launch_test::fake_machine_t>(calls, game);
                         }});
    for (const stdfs::path& spelling : {copy / "sub", copy / "sub/deeper/", link})
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(held ? "held " : "free ") + spelling.string());
            held_in_run = false;
            outcome_t outcome;
            const std::string err = stderr_while_held(copy, held, [&] { outcome = execute({spelling.string()}); });
            EXPECT_EQ(outcome.error, "");
            EXPECT_EQ(outcome.launched, "g/one");
            EXPECT_TRUE(held_in_run);
            EXPECT_EQ(err.find("Waiting for another VELMOX process") != std::string::npos, held) << err;
            EXPECT_EQ(fs_test::tree_of(copy), (std::set<std::string>{"sub", "sub/GAME.EXE", "sub/deeper",
                                                                     "sub/deeper/GAME.EXE"}));
        }
}

// A name in a game's folder that is no folder (a typing error) is told at
// once, though another process holds the game (a lock of this one, let go
// should the launch say that it waits): the launch waits for nothing and
// leaves no file of a copy that runs.
TEST_F(launch_path_test_t, a_name_that_is_no_folder_is_told_at_once)
{
    define({variant_json("one", "GAME.EXE", {{"GAME.EXE", "game"}})});
    const stdfs::path install = folder / "user/install";
    fs_test::write_host_file(install / "g/one/GAME.EXE", "game");
    const stdfs::path typo = install / "g/oen";
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "free");
        outcome_t outcome;
        const std::string err = stderr_while_held(install / "g/one", held, [&] { outcome = execute({typo.string()}); });
        EXPECT_EQ(outcome.error, "Path " + typo.string() + " must be a directory.\n");
        EXPECT_EQ(err.find("Waiting for"), std::string::npos) << err;
        EXPECT_FALSE(stdfs::exists(install / "g~lock~oen"));
        EXPECT_EQ(fs_test::tree_of(install / "g"), (std::set<std::string>{"one", "one/GAME.EXE"}));
    }
}

// In a child process: `source` bound at `target` in a mount namespace of
// the child's own, private, so that the mount never reaches the test's and
// goes with the child however it ends. Empty, or why it cannot be made.
std::string bind_privately(const stdfs::path& source, const stdfs::path& target)
{
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making the mounts private: ") + std::strerror(errno);
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("mount --bind: ") + std::strerror(errno);
    return {};
}

// A child process and the socket the test talks to it through: the socket
// closes first, which ends a child still waiting to be told to go on.
struct child_t {
    ~child_t()
    {
        if (socket >= 0)
            close(socket);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    // The next byte the child sends; 0 once it has closed its end.
    char next() const
    {
        char byte = 0;
        return read(socket, &byte, 1) == 1 ? byte : 0;
    }
    std::string rest() const
    {
        std::string text;
        for (char byte; (byte = next()) != 0;)
            text += byte;
        return text;
    }
    pid_t pid = -1;
    int socket = -1;
};

void send_text(int socket, const std::string& text) { (void)!send(socket, text.data(), text.size(), MSG_NOSIGNAL); }

// A bind mount of a copy, or of its game's folder, shows the copy at a path
// that no spelling of it leads from to the install folder: the launch knows
// the copy by the folder itself, so it waits while another process holds
// the game (a lock of the test's, let go once the child says it waits) and
// holds the game while it runs. Through the game's folder, a copy that a
// stopped replacement set aside is the copy too, and comes back.
TEST_F(launch_path_test_t, a_bind_mount_of_a_copy_or_of_its_game_folder_is_the_copy)
{
    define({variant_json("one", "GAME.EXE", {{"GAME.EXE", "game"}})});
    const stdfs::path game_folder = folder / "user/install/g";
    const stdfs::path copy = game_folder / "one";
    const stdfs::path mount_point = folder / "mounted";
    stdfs::create_directories(mount_point);
    bool held_in_run = false;
    set_machine_factory({nullptr, [&](game_preparation_t& game) -> std::unique_ptr<launch_machine_t> {
                             held_in_run = replacement_lock_t(copy).busy();
                             return std::make_unique<launch_test::fake_machine_t>(calls, game);
                         }});
    struct case_t {
        const char* name;
        stdfs::path bound;
        stdfs::path spelling;
        bool set_aside;
    };
    const case_t cases[] = {
        {"the copy", copy, mount_point, false},
        {"its game's folder", game_folder, mount_point / "one", false},
        {"its game's folder, the copy set aside", game_folder, mount_point / "one", true},
    };
    for (const case_t& c : cases)
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(held ? "held, " : "free, ") + c.name);
            stdfs::remove_all(game_folder);
            if (c.set_aside) {
                fs_test::write_host_file(copy.string() + "~old/GAME.EXE", "game");
                fs_test::write_host_file(copy.string() + "~new/GAME.EXE", "ga");
            } else {
                fs_test::write_host_file(copy / "GAME.EXE", "game");
            }
            int ends[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
            child_t child;
            child.socket = ends[0];
            std::fflush(nullptr);
            child.pid = fork();
            if (child.pid == 0) {
                close(ends[0]);
                const std::string refusal = bind_privately(c.bound, mount_point);
                if (!refusal.empty()) {
                    send_text(ends[1], "s" + refusal);
                    _exit(0);
                }
                send_text(ends[1], "m");
                char go = 0;
                if (read(ends[1], &go, 1) != 1)
                    _exit(1);
                bool told = false;
                stderr_pipe_t err_pipe([&](const std::string& text) {
                    if (!told && text.find("Waiting for another VELMOX process") != std::string::npos) {
                        told = true;
                        send_text(ends[1], "w");
                    }
                });
                const outcome_t outcome = execute({c.spelling.string()});
                err_pipe.end();
                send_text(ends[1], "r" + outcome.launched + (held_in_run ? " held " : " not held ") + outcome.error);
                _exit(0);
            }
            close(ends[1]);
            ASSERT_GT(child.pid, 0);
            const char mounted = child.next();
            if (mounted == 's')
                GTEST_SKIP() << "needs root and a mount namespace of the test's own, for a bind mount (" << child.rest() << ")";
            ASSERT_EQ(mounted, 'm');
            // Taken once the child is there: it inherits no hold of it.
            std::optional<replacement_lock_t> other;
            if (held)
                other.emplace(copy);
            send_text(child.socket, "g");
            char said = child.next();
            const bool waited = said == 'w';
            if (waited) {
                other.reset();
                said = child.next();
            }
            EXPECT_EQ(waited, held);
            ASSERT_EQ(said, 'r');
            EXPECT_EQ(child.rest(), "g/one held ");
            EXPECT_EQ(fs_test::tree_of(game_folder), (std::set<std::string>{"one", "one/GAME.EXE"}));
        }
}

} // namespace
