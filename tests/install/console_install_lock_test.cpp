// -install changes a game's copies only while no other process does: an
// updater holds the game it updates from before its run to the end of its
// verification, and each original installer writes to a folder of its own.
// The command runs in this process, on a host whose machine runs are
// scripted and a machine that is nothing but the run.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "game/game_preparation.h"
#include "game/replacement_lock.h"
#include "install/console_install.h"
#include "startup/command_line.h"
#include "startup/launch.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"
#include "tests/game/sample_game_files.h"
#include "tests/install/definition_builder.h"
#include "tests/install/kill_points.h"
#include "tests/install/install_test_support.h"
#include "tests/startup/launch_test_support.h"
#include "tests/install/replacement_stops.h"

namespace {

namespace stdfs = std::filesystem;

using launch_test::bare_machine_t;
using launch_test::scripted_host_t;

class console_install_lock_test_t : public testing::Test {
protected:
    console_install_lock_test_t()
    {
        stdfs::create_directories(folder / "bin");
        stdfs::copy(stdfs::path(VELMOX_SOURCE_DIR) / "ifs", folder / "bin/ifs", stdfs::copy_options::recursive);
        for (const sample_games::file_t& file : sample_games::files())
            if (file.configid == "samplequest")
                for (const char* name : {"QUEST.EXE", "SETUP.EXE", "QUEST.DAT", "MUSIC.DAT", "README.TXT"})
                    if (file.name == name)
                        fs_test::write_host_file(target / name, std::string(file.bytes.begin(), file.bytes.end()));
        set_machine_factory({nullptr, [this](game_preparation_t& game) -> std::unique_ptr<launch_machine_t> {
                                 data_paths.push_back(game.data_path);
                                 game_drives = &game.drives;
                                 return std::make_unique<bare_machine_t>();
                             }});
    }
    ~console_install_lock_test_t() override { set_machine_factory({}); }

    // The command line of -install with `arguments`, on the scripted host.
    std::unique_ptr<command_line_t> command_line(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), {(folder / "bin/velmox").string(), "-userpath", (folder / "user").string()});
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        auto made = std::make_unique<command_line_t>(int(argv.size()), argv.data());
        load_user_config(*made);
        auto scripted = std::make_unique<scripted_host_t>();
        host = scripted.get();
        made->host = std::move(scripted);
        return made;
    }

    // A child process that runs -install of `source`, answering yes and
    // writing what it tells the user to `errors` as it writes it; `first`
    // runs in the child before, to let go of what the child inherited.
    pid_t install_in_child(const stdfs::path& source, const stdfs::path& errors,
                           const std::function<void()>& first = {}, std::string answers = "y\n")
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child != 0)
            return child;
        if (first)
            first();
        std::unique_ptr<command_line_t> line = command_line({"-install", source.string()});
        std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
        std::FILE* err = std::fopen(errors.c_str(), "w");
        setvbuf(err, nullptr, _IONBF, 0);
        _exit(console_install_t(*line, in, std::tmpfile(), err).execute() ? 0 : 1);
    }

    fs_test::temp_folder_t folder;
    const stdfs::path target = folder / "user/install/samplequest/floppy";
    scripted_host_t* host = nullptr;
    std::vector<std::string> data_paths;
    // The drives of the game last built, as the guest sees them.
    filesystem_collection_t* game_drives = nullptr;
};

// Another process holds the game an updater applies to: -install says that
// it waits and touches nothing of it, holding neither game meanwhile (one
// held while it waits for the other could wait for ever with a change that
// holds the other), then runs the updater once the game is free, holding it
// while the updater runs.
TEST_F(console_install_lock_test_t, an_updater_waits_for_the_game_it_updates_and_holds_it_while_it_runs)
{
    fs_test::write_host_file(folder / "bin/ifs/json/samplepatch.json",
                             R"({ "name": "Sample Patch", "configid": "samplepatch", "osenv": "dos", "rootpath": "C:\\",
        "upgradeid": "samplequest", "launch": "PATCH.EXE", "variants": [ { "name": "Update", "id": "update",
        "upgradeids": [ "floppy" ], "anchorfiles": [ "PATCH.EXE" ], "files": [ )" +
                                 install_test::file_json("PATCH.EXE", "MZ patch") + " ] } ] }");
    fs_test::write_host_file(folder / "patch/PATCH.EXE", "MZ patch");
    std::optional<replacement_lock_t> other(std::in_place, target);
    ASSERT_TRUE(other->held());

    const stdfs::path errors = folder / "errors.txt", during = folder / "during.txt";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        other.reset();
        std::unique_ptr<command_line_t> line = command_line({"-install", (folder / "patch").string()});
        host->on_run = [&] {
            fs_test::write_host_file(during, replacement_lock_t(target).busy() ? "held" : "free");
            fs_test::write_host_file(target / "PATCHED.TXT", "patched");
        };
        std::string answers = "y\n";
        std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
        std::FILE* err = std::fopen(errors.c_str(), "w");
        setvbuf(err, nullptr, _IONBF, 0);
        const bool done = console_install_t(*line, in, std::tmpfile(), err).execute();
        _exit(done ? 0 : 1);
    }
    int status = 0;
    const bool ended = install_test::child_ended_before(
        child, errors, "Waiting for another VELMOX process to finish changing Sample Quest; Floppy", status);
    EXPECT_FALSE(ended) << "-install did not wait for the game";
    EXPECT_FALSE(stdfs::exists(during));
    EXPECT_FALSE(stdfs::exists(target / "PATCHED.TXT"));
    // -install takes the updater's game for a moment at each try.
    bool updater_free = false;
    for (int look = 0; look < 10 && !updater_free; ++look) {
        updater_free = replacement_lock_t(folder / "user/install/samplepatch/update").held();
        if (!updater_free)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(updater_free) << "-install held the updater's game while it waited for the game it changes";
    other.reset();
    if (!ended)
        waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fs_test::read_host_file(errors);
    EXPECT_EQ(fs_test::read_host_file(during), "held");
    EXPECT_EQ(fs_test::read_host_file(target / "PATCHED.TXT"), "patched");
    EXPECT_FALSE(stdfs::exists(folder / "user/install/samplepatch"));
}

// A child that neither says it waits nor ends is no wait seen: the give-up
// fails the test.
TEST(child_ended_before, fails_on_the_give_up)
{
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(hold[1]);
        char byte = 0;
        _exit(int(::read(hold[0], &byte, 1)));
    }
    ::close(hold[0]);
    fs_test::temp_folder_t folder;
    const stdfs::path log = folder / "errors.txt";
    fs_test::write_host_file(log, "Starting\n");
    int status = 0;
    EXPECT_NONFATAL_FAILURE(
        EXPECT_FALSE(install_test::child_ended_before(child, log, "Waiting", status, std::chrono::milliseconds(50))),
        "neither wrote \"Waiting\" nor ended");
    ::close(hold[1]);
    EXPECT_EQ(waitpid(child, &status, 0), child);
}

// A game writes its saves into the copy it runs from (`velmox <copy>` in a
// child process) while -install is asked to reinstall that copy: -install
// says that it waits for the game to end, the save the game writes through a
// file it opened before lands in the copy, and the copy is replaced once the
// game has ended.
TEST_F(console_install_lock_test_t, a_reinstall_waits_for_the_game_running_from_the_copy)
{
    const std::string game_exe = "MZ game";
    fs_test::write_host_file(folder / "bin/ifs/json/save.json", install_test::saving_game_json(game_exe));
    const stdfs::path copy = folder / "user/install/save/disk";
    fs_test::write_host_file(copy / "GAME.EXE", game_exe);
    fs_test::write_host_file(folder / "source/GAME.EXE", game_exe);
    int opened[2], go[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go), 0);
    install_test::child_reaper_t reaper;
    std::fflush(nullptr);
    const pid_t game = fork();
    if (game == 0) {
        std::unique_ptr<command_line_t> line = command_line({copy.string()});
        host->on_run = [&] {
            std::unique_ptr<zul::file_interface_t> save = game_drives->open("C:\\GAME\\SAVE.DAT", 2);
            char byte = save ? 1 : 0;
            (void)!write(opened[1], &byte, 1);
            (void)!read(go[0], &byte, 1);
            const std::string bytes(8192, 's');
            const bool written = save && save->write(reinterpret_cast<const uint8_t*>(bytes.data()), 8192) == 8192;
            save.reset();
            byte = written ? 1 : 0;
            (void)!write(opened[1], &byte, 1);
            (void)!read(go[0], &byte, 1);
        };
        _exit(line->execute() ? 0 : 1);
    }
    reaper.children.push_back(game);
    char byte = 0;
    ASSERT_EQ(read(opened[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1) << "the game could not open its save";

    const stdfs::path errors = folder / "errors.txt";
    const pid_t install = install_in_child(folder / "source", errors);
    reaper.children.push_back(install);
    int install_status = 0;
    const bool ended = install_test::child_ended_before(
        install, errors, "Waiting for Game save; disk variant to end: it is running in another VELMOX window or command",
        install_status);
    EXPECT_FALSE(ended) << "-install did not wait for the game";
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    ASSERT_EQ(read(opened[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1) << "the game's save failed";
    EXPECT_TRUE(fs_test::read_host_file(copy / "SAVE.DAT") == std::string(8192, 's')) << "the save is not in the copy";
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    int game_status = 0;
    waitpid(game, &game_status, 0);
    EXPECT_TRUE(WIFEXITED(game_status) && WEXITSTATUS(game_status) == 0) << game_status;
    if (!ended)
        waitpid(install, &install_status, 0);
    EXPECT_TRUE(WIFEXITED(install_status) && WEXITSTATUS(install_status) == 0) << fs_test::read_host_file(errors);
    EXPECT_EQ(install_test::names_in(copy.parent_path()), std::set<std::string>{"disk"});
    EXPECT_EQ(fs_test::read_host_file(copy / "GAME.EXE"), game_exe);
    EXPECT_FALSE(stdfs::exists(copy / "SAVE.DAT"));
}

// One copy of a game runs (here a run of this process's own) while -install
// reinstalls another copy of it: -install waits, and its line names the
// copy that runs, not the one it waits to change.
TEST_F(console_install_lock_test_t, the_waiting_line_names_the_copy_that_runs)
{
    using install_test::file_json;
    using install_test::variant_json_t;
    const variant_json_t one{.id = "one", .anchors = {"ONE.EXE"}, .files = {file_json("ONE.EXE", "MZ one")}};
    const variant_json_t two{.id = "two", .anchors = {"TWO.EXE"}, .files = {file_json("TWO.EXE", "MZ two")}};
    fs_test::write_host_file(folder / "bin/ifs/json/duo.json", install_test::definition_json("duo", {one, two}));
    const stdfs::path game = folder / "user/install/duo";
    fs_test::write_host_file(game / "one/ONE.EXE", "MZ one");
    fs_test::write_host_file(game / "two/TWO.EXE", "MZ two");
    fs_test::write_host_file(folder / "source/TWO.EXE", "MZ two");
    std::optional<replacement_lock_t> run(std::in_place, game / "one", replacement_lock_t::use_t::run);
    ASSERT_TRUE(run->held());

    const stdfs::path errors = folder / "errors.txt";
    install_test::child_reaper_t reaper;
    const pid_t child = install_in_child(folder / "source", errors, [&] { run.reset(); });
    reaper.children.push_back(child);
    int status = 0;
    const bool ended = install_test::child_ended_before(child, errors, "Waiting for", status);
    EXPECT_FALSE(ended) << "-install did not wait for the game";
    EXPECT_NE(fs_test::read_host_file(errors).find("Waiting for Game duo; one variant to end: it is running in "
                                                   "another VELMOX window or command"),
              std::string::npos)
        << fs_test::read_host_file(errors);
    run.reset();
    if (!ended)
        waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fs_test::read_host_file(errors);
    EXPECT_EQ(fs_test::read_host_file(game / "two/TWO.EXE"), "MZ two");
}

// Two or three -installs at once (child processes), each of a source that
// holds, in a subfolder, a whole copy of the next one's game ("lite", a
// variant of that game alone): each new copy is swapped in (its game held,
// its replacement still open) before any of them verifies, so each finds
// its nested copy's game held by the next. No install waits for that game
// while it holds its own: all end, each new copy in its place and each
// nested copy moved into its own.
TEST_F(console_install_lock_test_t, installs_whose_copies_hold_each_others_games_all_end)
{
    using install_test::file_json;
    const std::string names[] = {"a", "b", "c"};
    for (const size_t count : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(std::to_string(count) + " installs");
        stdfs::remove_all(folder / "user/install");
        // Game "g<name>" is its own file ("lite") or that and, in a folder
        // of its own, the next game's ("full").
        for (size_t i = 0; i < count; ++i) {
            const std::string own = names[i], nested = names[(i + 1) % count];
            const std::string exe = file_json(own + ".EXE", "MZ " + own);
            fs_test::write_host_file(
                folder / "bin/ifs/json" / ("g" + own + ".json"),
                install_test::definition_json(
                    "g" + own,
                    {{.id = "full",
                      .anchors = {own + ".EXE"},
                      .files = {exe, file_json("NESTED\\" + nested + ".EXE", "MZ " + nested)}},
                     {.id = "lite", .anchors = {own + ".EXE"}, .files = {exe}}},
                    "\"icon\": \"same\""));
            stdfs::remove_all(folder / ("source_" + own));
            fs_test::write_host_file(folder / ("source_" + own) / (own + ".EXE"), "MZ " + own);
            fs_test::write_host_file(folder / ("source_" + own) / "NESTED" / (nested + ".EXE"), "MZ " + nested);
        }
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        install_test::child_reaper_t reaper;
        for (size_t i = 0; i < count; ++i) {
            int swapped[2];
            ASSERT_EQ(pipe(swapped), 0);
            // Each stops right after its swap, holding its game, until all
            // are there.
            const pid_t child = install_in_child(
                folder / ("source_" + names[i]), folder / ("errors_" + names[i]),
                [&] {
                    ::close(swapped[0]);
                    kill_points::after_rename = [&](std::string_view from, std::string_view) {
                        if (!from.ends_with("/full~new"))
                            return -1;
                        char byte = 1;
                        (void)!write(swapped[1], &byte, 1);
                        (void)!read(go[0], &byte, 1);
                        return -1;
                    };
                },
                "y\nn\nn\nn\nn\n");
            reaper.children.push_back(child);
            ::close(swapped[1]);
            char byte = 0;
            ASSERT_EQ(read(swapped[0], &byte, 1), 1) << fs_test::read_host_file(folder / ("errors_" + names[i]));
            ::close(swapped[0]);
        }
        const std::string bytes(count, 'g');
        ASSERT_EQ(write(go[1], bytes.data(), count), ssize_t(count));
        ::close(go[0]);
        ::close(go[1]);
        // Installs that wait on each other never end: the give-up is far
        // past what they take.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (size_t i = 0; i < count; ++i) {
            const std::string errors = folder / ("errors_" + names[i]);
            int status = 0;
            bool ended = false;
            while (!(ended = waitpid(reaper.children[i], &status, WNOHANG) == reaper.children[i]) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(ended && WIFEXITED(status)) << "-install of " << names[i] << " did not end: "
                                                    << fs_test::read_host_file(errors);
            EXPECT_EQ(WEXITSTATUS(status), 0) << fs_test::read_host_file(errors);
        }
        for (size_t i = 0; i < count; ++i) {
            const stdfs::path game = folder / "user/install" / ("g" + names[i]);
            EXPECT_EQ(install_test::names_in(game), (std::set<std::string>{"full", "lite"}));
            EXPECT_EQ(fs_test::tree_of(game / "full"), std::set<std::string>{names[i] + ".EXE"});
            EXPECT_EQ(fs_test::tree_of(game / "lite"), std::set<std::string>{names[i] + ".EXE"});
        }
    }
}

// Two original installers at once (here two commands of this process, the
// second started while the first one's runs): each writes to a folder of
// its own, and neither start removes what the other wrote.
TEST_F(console_install_lock_test_t, two_installers_at_once_write_to_folders_of_their_own)
{
    std::unique_ptr<command_line_t> line = command_line();
    filesystem_scanner_t::possibility_t installer;
    installer.variant = line->catalogue.find("samplewin/retail");
    ASSERT_NE(installer.variant.desc, nullptr);
    // The installer's copy, which -install makes before it runs it.
    stdfs::create_directories(folder / "user/install/samplewin/retail");
    ::console_install_t first(*line, stdin, std::tmpfile(), std::tmpfile());
    ::console_install_t second(*line, stdin, std::tmpfile(), std::tmpfile());
    stdfs::path second_folder;
    host->on_run = [&] {
        const stdfs::path written = data_paths.back();
        if (data_paths.size() == 1) {
            fs_test::write_host_file(written / "FIRST.TXT", "first");
            second_folder = second.run_installer(installer);
        } else {
            fs_test::write_host_file(written / "SECOND.TXT", "second");
        }
    };
    const stdfs::path first_folder = first.run_installer(installer);
    ASSERT_FALSE(first_folder.empty());
    ASSERT_FALSE(second_folder.empty());
    EXPECT_NE(first_folder, second_folder);
    EXPECT_EQ(fs_test::read_host_file(first_folder / "FIRST.TXT"), "first");
    EXPECT_FALSE(stdfs::exists(first_folder / "SECOND.TXT"));
    EXPECT_EQ(fs_test::read_host_file(second_folder / "SECOND.TXT"), "second");
    EXPECT_FALSE(stdfs::exists(second_folder / "FIRST.TXT"));
}

} // namespace
