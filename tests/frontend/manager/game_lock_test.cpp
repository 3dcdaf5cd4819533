// One process at a time changes a game's copies, and none while the game
// runs from one: the manager waits for a game another process holds behind
// a screen that answers and can be cancelled, and a reinstall by the manager
// and one by -install at the same time leave one whole copy.

#include "tests/frontend/manager/fixture.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <set>

#include "game/game_preparation.h"
#include "game/replacement_lock.h"
#include "startup/launch.h"
#include "tests/frontend/manager/install_child.h"
#include "tests/fs/fake_host.h"
#include "tests/install/definition_builder.h"
#include "tests/install/install_test_support.h"
#include "tests/install/kill_points.h"
#include "tests/install/replacement_stops.h"
#include "tests/startup/launch_test_support.h"

namespace {

using namespace frontend_test;
using fe = frontend_t;

// The host and the machine of a game run from its copy by `velmox <copy>`:
// the machine is nothing, and the run is what the test scripts.
using game_run_host_t = launch_test::scripted_host_t;
using launch_test::bare_machine_t;

class game_lock_test_t : public fixture_t {
protected:
    frontend_t& started()
    {
        frontend_t& m = make_manager();
        m.activate();
        return m;
    }
    // The dropped folder's reinstall, up to the manager's answer to the
    // "Overwrite" box.
    void reinstall()
    {
        manager->drop_files({(t / "drop").string()});
        settle();
        manager->handle_command(fe::cmd_install);
        ASSERT_EQ(box_title(), "OVERWRITE EXISTING INSTALL?");
        answer(0);
    }
    bool busy() const
    {
        return manager->state == fe::state_game_busy && shows(manager->progress_cancel_button) &&
               manager->message_text.text.find("VELMOX window or command") != std::string::npos;
    }

    // Another manager in a child process, stepped by the test: told to go,
    // it starts, runs `begin`, and then answers each step with what it shows
    // ('b' the busy screen, 'd' `done`, 'x' anything else) and ticks.
    struct stepped_manager_t {
        pid_t pid = -1;
        int socket = -1;
        // What the child shows after it has been sent `step`; 'e' once it
        // has ended.
        char step(char step) const
        {
            char state = 0;
            if (send(socket, &step, 1, MSG_NOSIGNAL) != 1)
                return 'e';
            return read(socket, &state, 1) == 1 ? state : 'e';
        }
        void end()
        {
            close(socket);
            waitpid(pid, nullptr, 0);
        }
    };
    stepped_manager_t fork_stepped_manager(const std::function<void(frontend_t&)>& begin, uint32_t done,
                                           install_test::child_reaper_t& reaper)
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            install_test::close_inherited_game_locks();
            char step = 0;
            if (read(ends[1], &step, 1) != 1)
                _exit(1);
            frontend_t& m = started();
            begin(m);
            settle();
            for (;;) {
                const char state = busy() ? 'b' : m.state == done ? 'd' : 'x';
                if (write(ends[1], &state, 1) != 1 || read(ends[1], &step, 1) != 1 || step != 't')
                    _exit(0);
                m.tick();
            }
        }
        reaper.children.push_back(child);
        close(ends[1]);
        return {child, ends[0]};
    }
    // Steps the other manager first and then this one, round by round, until
    // neither waits: the other then finds a game free before this one does.
    // Two managers that wait on each other never end, so the rounds stop at
    // far more than the changes take. What the other shows last.
    char step_both_until_neither_waits(const stepped_manager_t& other)
    {
        char other_state = 'b';
        for (int round = 0; round < 20 && (other_state == 'b' || busy()); ++round) {
            other_state = other.step('t');
            manager->tick();
        }
        return other_state;
    }
    // The game "save" with a second variant, "tape" (TAPE.EXE), beside
    // "disk" (GAME.EXE), in the catalogue with the sample games.
    void define_save_with_two_variants()
    {
        using install_test::file_json;
        fs_test::write_host_file(
            t / "bin/ifs/json/save.json",
            install_test::definition_json(
                "save", {{.id = "disk", .anchors = {"GAME.EXE"}, .files = {file_json("GAME.EXE", "MZ game")}},
                         {.id = "tape", .anchors = {"TAPE.EXE"}, .files = {file_json("TAPE.EXE", "MZ tape")}}}));
        load_catalogue("*");
    }

    // An updater of the game "save" (disk) whose configid, "upgrade", sorts
    // after the game it changes, in the folder "patch"; the copy it changes,
    // and a copy of save's tape variant in the updater's game folder, which
    // a Re-Verify moves into save's.
    void define_upgrade_and_a_stray_copy()
    {
        fs_test::write_host_file(t / "bin/ifs/json/upgrade.json", R"({ "name": "Sample Upgrade", "configid": "upgrade",
            "osenv": "dos", "rootpath": "C:\\", "upgradeid": "save", "launch": "PATCH.EXE", "variants": [
            { "name": "Update", "id": "update", "upgradeids": [ "disk" ], "anchorfiles": [ "PATCH.EXE" ],
              "files": [ )" + install_test::file_json("PATCH.EXE", "MZ patch") +
                                                                      " ] } ] }");
        define_save_with_two_variants();
        fs_test::write_host_file(t / "patch/PATCH.EXE", "MZ patch");
        fs_test::write_host_file(disk / "GAME.EXE", "MZ game");
        fs_test::write_host_file(install_root() / "upgrade/stray/TAPE.EXE", "MZ tape");
    }

    // As Add Games' verification of its new copy `new_copy` of save's disk
    // variant leaves it: the copy's game held since the copy began, and a
    // copy of samplequest's floppy found in its folder INNER, to be moved
    // out. Then the verification's end, from which the moves go on.
    void verified_with_inner(frontend_t& m, const stdfs::path& new_copy)
    {
        m.replacing.emplace(new_copy);
        ASSERT_TRUE(m.replacing->held());
        m.verified_copy = new_copy;
        m.verifier = std::make_unique<install_verifier_t>(*host, m.folders, m.log);
        m.verifier->found = {{command_line->catalogue.find("save/disk"), {}, {}},
                             {command_line->catalogue.find("samplequest/floppy"), (new_copy / "INNER").string(),
                              copy.string()}};
    }
    void end_verification(frontend_t& m)
    {
        task_script_t verified;
        verified.released = true;
        verified.start(*m.verifier);
        m.rename_index = 0;
        m.set_screen(fe::state_verifying, true);
        run_task(fe::state_verifying);
    }

    const stdfs::path game = install_root() / "samplequest";
    const stdfs::path copy = game / "floppy";
    const stdfs::path disk = install_root() / "save/disk";
};

// Another process's hold on the game (here a lock of this process's own,
// which the manager cannot share) keeps the manager's window answering: the
// reinstall and the uninstall wait on a screen of their own, a cancel goes
// back untouched, and the step goes on at the tick after the game is free.
TEST_F(game_lock_test_t, the_window_answers_while_another_process_changes_the_game)
{
    put_floppy(t / "drop");
    put_floppy(copy);
    fs_test::write_host_file(copy / "SAVE.DAT", "old");
    frontend_t& m = started();
    std::optional<replacement_lock_t> other(std::in_place, copy);
    ASSERT_TRUE(other->held());

    reinstall();
    ASSERT_TRUE(busy());
    for (int i = 0; i < 3; ++i)
        m.tick();
    EXPECT_TRUE(busy());
    key(SDLK_ESCAPE);
    EXPECT_NE(m.state, fe::state_game_busy);
    EXPECT_EQ(fs_test::read_host_file(copy / "SAVE.DAT"), "old");
    EXPECT_EQ(install_test::names_in(game), std::set<std::string>{"floppy"});

    reinstall();
    ASSERT_TRUE(busy());
    other.reset();
    m.tick();
    settle();
    EXPECT_EQ(m.state, fe::state_details);
    EXPECT_FALSE(stdfs::exists(copy / "SAVE.DAT"));
    EXPECT_EQ(install_test::names_in(game), std::set<std::string>{"floppy"});

    // The manager lets go of the game once its reinstall is done.
    other.emplace(copy);
    ASSERT_TRUE(other->held());
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled);
        m.handle_command(fe::cmd_uninstall);
        answer(0);
        ASSERT_TRUE(busy());
        if (cancelled) {
            m.handle_command(fe::cmd_cancel);
            EXPECT_EQ(m.state, fe::state_details);
            EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
        } else {
            other.reset();
            m.tick();
            EXPECT_FALSE(stdfs::exists(copy));
            EXPECT_TRUE(m.games.empty());
        }
    }
}

// A start passes over a game another process holds, though a stopped
// reinstall left its copy set aside; once the game is free, a refresh of
// the list puts the copy back and lists it.
TEST_F(game_lock_test_t, a_game_held_at_the_start_is_put_right_by_the_next_refresh)
{
    put_floppy(aside_folder(copy));
    std::optional<replacement_lock_t> other(std::in_place, copy);
    frontend_t& m = started();
    EXPECT_TRUE(m.games.empty());
    EXPECT_EQ(install_test::names_in(game), std::set<std::string>{"floppy~old"});
    other.reset();
    m.handle_command(fe::cmd_refresh);
    EXPECT_EQ(m.games.size(), 1u);
    EXPECT_EQ(install_test::names_in(game), std::set<std::string>{"floppy"});
}

// Re-Verify moves a copy it re-identifies into the place of the game it
// proves to be only while no other process changes that game: it waits on
// the busy screen, a cancel leaves the copy where it was and goes on, and
// the move is made once the game is free.
TEST_F(game_lock_test_t, reverify_moves_a_copy_into_a_game_another_process_changes_once_it_is_free)
{
    const stdfs::path found = install_root() / "unknown/copy";
    put_floppy(found);
    frontend_t& m = started();
    std::optional<replacement_lock_t> other(std::in_place, copy);
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled);
        m.reverify_begin({"unknown/copy"});
        settle();
        ASSERT_TRUE(busy());
        m.tick();
        EXPECT_TRUE(busy());
        EXPECT_TRUE(stdfs::exists(found / "QUEST.EXE"));
        EXPECT_FALSE(stdfs::exists(copy));
        if (cancelled) {
            m.handle_command(fe::cmd_cancel);
            EXPECT_NE(m.state, fe::state_game_busy);
            EXPECT_TRUE(stdfs::exists(found / "QUEST.EXE"));
            EXPECT_FALSE(stdfs::exists(copy));
        } else {
            other.reset();
            m.tick();
            EXPECT_EQ(m.state, fe::state_reverify_message);
            EXPECT_TRUE(m.message_text.text.ends_with(" has been re-identified as:"));
            EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
            EXPECT_FALSE(stdfs::exists(found));
            // The manager lets go of the game once the copy is in place.
            EXPECT_TRUE(replacement_lock_t(copy).held());
        }
    }
}

// Re-Verify moves a copy it re-identifies out of its place only while no
// other process runs a game from it: it waits on the busy screen, which says
// so, and moves the copy once the run has ended.
TEST_F(game_lock_test_t, reverify_moves_a_copy_that_a_game_runs_from_once_the_run_has_ended)
{
    const stdfs::path found = install_root() / "unknown/copy";
    put_floppy(found);
    frontend_t& m = started();
    std::optional<replacement_lock_t> run(std::in_place, found, replacement_lock_t::use_t::run);
    m.reverify_begin({"unknown/copy"});
    settle();
    ASSERT_TRUE(busy());
    EXPECT_TRUE(m.message_text.text.starts_with("This game is running in another VELMOX window or command."));
    m.tick();
    EXPECT_TRUE(stdfs::exists(found / "QUEST.EXE"));
    run.reset();
    m.tick();
    EXPECT_EQ(m.state, fe::state_reverify_message);
    EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
    EXPECT_FALSE(stdfs::exists(found));
    EXPECT_TRUE(replacement_lock_t(found).held());
}

// Two managers Re-Verify at once, each a copy that holds the other game's
// files, while one of the games runs: this one moves a copy in
// samplequest's folder into the place of the game "save", the other (a
// child process stepped tick by tick) one in save's folder into
// samplequest's. Both wait for the run; once it has ended neither holds
// one game while it waits for the other, and both moves are made.
TEST_F(game_lock_test_t, two_reverify_moves_between_two_games_in_opposite_directions_both_end)
{
    fs_test::write_host_file(t / "bin/ifs/json/save.json", install_test::saving_game_json("MZ game"));
    load_catalogue("*");
    const stdfs::path quest_in_save = install_root() / "save/two";
    const stdfs::path save_in_quest = install_root() / "samplequest/one";
    const stdfs::path save_copy = install_root() / "save/disk";
    put_floppy(quest_in_save);
    fs_test::write_host_file(save_in_quest / "GAME.EXE", "MZ game");
    install_test::child_reaper_t reaper;
    stepped_manager_t other = fork_stepped_manager([](frontend_t& m) { m.reverify_begin({"save/two"}); },
                                                   fe::state_reverify_message, reaper);

    std::optional<replacement_lock_t> run(std::in_place, save_copy, replacement_lock_t::use_t::run);
    ASSERT_TRUE(run->held());
    frontend_t& m = started();
    m.reverify_begin({"samplequest/one"});
    settle();
    ASSERT_TRUE(busy()) << m.message_text.text;
    EXPECT_TRUE(m.message_text.text.starts_with("This game is running in another VELMOX window or command."));
    ASSERT_EQ(other.step('g'), 'b');
    run.reset();
    const char other_state = step_both_until_neither_waits(other);
    EXPECT_EQ(m.state, fe::state_reverify_message) << m.message_text.text;
    EXPECT_EQ(other_state, 'd');
    other.end();
    EXPECT_EQ(fs_test::read_host_file(save_copy / "GAME.EXE"), "MZ game");
    EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
    EXPECT_FALSE(stdfs::exists(quest_in_save));
    EXPECT_FALSE(stdfs::exists(save_in_quest));
    // Neither manager holds a game once its move is made.
    EXPECT_TRUE(replacement_lock_t(copy).held());
    EXPECT_TRUE(replacement_lock_t(save_copy).held());
}

// Another manager uninstalls a copy (its folder goes) while this one lists
// it: opening its details, or Launch from the details already shown, makes
// nothing of it and shows the list made anew, without it, as the next start
// does.
TEST_F(game_lock_test_t, a_copy_another_process_removed_is_shown_gone_and_not_made_again)
{
    fs_test::write_host_file(t / "bin/ifs/json/save.json", install_test::saving_game_json("MZ game"));
    load_catalogue("*");
    const stdfs::path saving = install_root() / "save/disk";
    for (const bool details_shown : {false, true}) {
        SCOPED_TRACE(details_shown ? "launch from the details" : "open the details");
        fs_test::write_host_file(saving / "GAME.EXE", "MZ game");
        frontend_t& m = started();
        ASSERT_EQ(m.games.size(), 1u);
        if (details_shown) {
            m.handle_command(fe::cmd_configure_launch);
            ASSERT_EQ(m.state, fe::state_details);
        }
        stdfs::remove_all(saving);
        m.handle_command(details_shown ? fe::cmd_launch : fe::cmd_configure_launch);
        EXPECT_NE(m.state, fe::state_details);
        EXPECT_EQ(m.launch_request.desc, nullptr);
        EXPECT_FALSE(stdfs::exists(saving));
        EXPECT_TRUE(m.games.empty());
        EXPECT_TRUE(replacement_lock_t(saving).held());
        EXPECT_TRUE(make_manager().games.empty());
    }
}

// Another process runs a game from its copy (`velmox <copy>`), writing its
// save through a file it opened before: the manager's Uninstall waits on the
// busy screen, which says that the game is running, the save lands in the
// copy, and the copy goes once the game has ended.
TEST_F(game_lock_test_t, an_uninstall_waits_for_the_game_running_from_the_copy)
{
    const std::string game_exe = "MZ game";
    fs_test::write_host_file(t / "bin/ifs/json/save.json", install_test::saving_game_json(game_exe));
    load_catalogue("*");
    const stdfs::path saving = install_root() / "save/disk";
    fs_test::write_host_file(saving / "GAME.EXE", game_exe);
    int opened[2], go[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go), 0);
    install_test::child_reaper_t reaper;
    std::fflush(nullptr);
    const pid_t game = fork();
    if (game == 0) {
        filesystem_collection_t* drives = nullptr;
        set_machine_factory({nullptr, [&](game_preparation_t& prepared) -> std::unique_ptr<launch_machine_t> {
                                 drives = &prepared.drives;
                                 return std::make_unique<bare_machine_t>();
                             }});
        const std::string program = (t / "bin/velmox").string(), user = (t / "user").string();
        const char* argv[] = {program.c_str(), "-userpath", user.c_str(), saving.c_str()};
        command_line_t line(4, argv);
        load_user_config(line);
        auto run_host = std::make_unique<game_run_host_t>();
        run_host->on_run = [&] {
            std::unique_ptr<zul::file_interface_t> save = drives->open("C:\\GAME\\SAVE.DAT", 2);
            char byte = save ? 1 : 0;
            (void)!write(opened[1], &byte, 1);
            (void)!read(go[0], &byte, 1);
            const std::string bytes(8192, 's');
            byte = save && save->write(reinterpret_cast<const uint8_t*>(bytes.data()), 8192) == 8192;
            save.reset();
            (void)!write(opened[1], &byte, 1);
        };
        line.host = std::move(run_host);
        _exit(line.execute() ? 0 : 1);
    }
    reaper.children.push_back(game);
    char byte = 0;
    ASSERT_EQ(read(opened[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1) << "the game could not open its save";

    frontend_t& m = started();
    m.handle_command(fe::cmd_configure_launch);
    ASSERT_EQ(m.state, fe::state_details);
    m.handle_command(fe::cmd_uninstall);
    answer(0);
    for (int i = 0; i < 3; ++i)
        m.tick();
    EXPECT_EQ(m.state, fe::state_game_busy);
    EXPECT_EQ(m.message_text.text, "This game is running in another VELMOX window or command.\n\nVELMOX goes on as "
                                   "soon as it has ended. Select \u201cCancel\u201d to stop waiting.");
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    ASSERT_EQ(read(opened[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1) << "the game's save failed";
    EXPECT_TRUE(fs_test::read_host_file(saving / "SAVE.DAT") == std::string(8192, 's')) << "the save is not in the copy";
    int status = 0;
    waitpid(game, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    m.tick();
    EXPECT_FALSE(stdfs::exists(saving));
    EXPECT_TRUE(m.games.empty());
}

// The manager's reinstall stops right after its swap while -install
// reinstalls the same game; the manager's copy then fails its verification.
// -install waits, saying so, until the manager has put the old copy back,
// and then replaces it: one whole copy, nothing beside it.
TEST_F(game_lock_test_t, a_reinstall_by_the_manager_and_by_install_at_once_leaves_one_whole_copy)
{
    put_floppy(t / "drop");
    put_floppy(copy);
    fs_test::write_host_file(copy / "SAVE.DAT", "old");
    int paused[2], go[2];
    ASSERT_EQ(pipe(paused), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    const pid_t manager_child = fork();
    if (manager_child == 0) {
        kill_points::after_rename = [&](std::string_view from, std::string_view) {
            if (!from.ends_with("/floppy~new"))
                return -1;
            char byte = 1;
            (void)!write(paused[1], &byte, 1);
            (void)!read(go[0], &byte, 1);
            // What the manager verifies now fails its check.
            std::filesystem::remove(copy / "QUEST.EXE");
            return -1;
        };
        started();
        reinstall();
        settle();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(paused[0], &byte, 1), 1);

    const stdfs::path errors = t / "install-errors.txt";
    const pid_t install_child = fork();
    if (install_child == 0) {
        frontend_test::install_in_this_child(t, "drop", errors, std::make_unique<fs_test::fake_host_t>());
    }
    // -install's waiting line, or its end when it does not wait.
    int install_status = 0;
    const bool install_ended =
        install_test::child_ended_before(install_child, errors, "Waiting for another VELMOX process", install_status);
    EXPECT_FALSE(install_ended) << "-install did not wait for the manager";
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    int manager_status = 0;
    waitpid(manager_child, &manager_status, 0);
    if (!install_ended)
        waitpid(install_child, &install_status, 0);
    EXPECT_TRUE(WIFEXITED(install_status) && WEXITSTATUS(install_status) == 0) << install_status;

    EXPECT_EQ(install_test::names_in(game), std::set<std::string>{"floppy"});
    EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
    EXPECT_FALSE(stdfs::exists(copy / "SAVE.DAT"));
    make_manager().activate();
    EXPECT_EQ(install_test::names_in(game), std::set<std::string>{"floppy"});
    EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
}

// Add Games' move of a game found in a folder of its new copy (of "save")
// waits for the found game's, which runs, once the new copy is in place and
// its game let go; another manager's Re-Verify moves a copy the opposite
// way, from samplequest's folder into save's, and waits for the run too.
// Once the run has ended (the Re-Verify stepped first) neither holds one
// game while it waits for the other, and both end, each copy where its
// change put it.
TEST_F(game_lock_test_t, an_add_games_move_and_a_reverify_the_opposite_way_both_end)
{
    define_save_with_two_variants();
    const stdfs::path new_copy = install_root() / "save/disk";
    const stdfs::path tape_in_quest = install_root() / "samplequest/one";
    fs_test::write_host_file(new_copy / "GAME.EXE", "MZ game");
    put_floppy(new_copy / "INNER");
    fs_test::write_host_file(tape_in_quest / "TAPE.EXE", "MZ tape");
    install_test::child_reaper_t reaper;
    stepped_manager_t other = fork_stepped_manager([](frontend_t& m) { m.reverify_begin({"samplequest/one"}); },
                                                   fe::state_reverify_message, reaper);

    std::optional<replacement_lock_t> run(std::in_place, install_root() / "samplequest/cd",
                                          replacement_lock_t::use_t::run);
    frontend_t& m = started();
    verified_with_inner(m, new_copy);
    end_verification(m);
    ASSERT_TRUE(busy()) << m.message_text.text;
    ASSERT_EQ(other.step('g'), 'b');
    run.reset();
    const char other_state = step_both_until_neither_waits(other);
    EXPECT_EQ(m.state, fe::state_verify_result) << m.message_text.text;
    EXPECT_EQ(m.message_text.text, "Added 2 new games");
    EXPECT_EQ(other_state, 'd');
    other.end();
    EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
    EXPECT_EQ(install_test::names_in(new_copy), std::set<std::string>{"GAME.EXE"});
    EXPECT_EQ(fs_test::read_host_file(install_root() / "save/tape/TAPE.EXE"), "MZ tape");
    EXPECT_FALSE(stdfs::exists(tape_in_quest));
    EXPECT_TRUE(replacement_lock_t(copy).held());
    EXPECT_TRUE(replacement_lock_t(new_copy).held());
}

// Add Games' new copy of "save" holds a copy of samplequest in a folder,
// and another process (a child) holds samplequest for a change of its own
// that waits for save, as a second Add Games or -install whose new copy
// holds the other way does. The move of the found copy does not wait while
// the new copy's game is held: it waits once the new copy is in place and
// its game let go, so the other change takes save and ends, and then the
// move is made.
TEST_F(game_lock_test_t, an_add_games_move_into_a_game_held_by_a_change_waiting_for_the_new_copys_game_ends)
{
    define_save_with_two_variants();
    const stdfs::path new_copy = install_root() / "save/disk";
    fs_test::write_host_file(new_copy / "GAME.EXE", "MZ game");
    put_floppy(new_copy / "INNER");
    frontend_t& m = started();
    verified_with_inner(m, new_copy);

    int held[2];
    ASSERT_EQ(pipe(held), 0);
    install_test::child_reaper_t reaper;
    std::fflush(nullptr);
    const pid_t other = fork();
    if (other == 0) {
        install_test::close_inherited_game_locks();
        std::optional<replacement_lock_t> own(std::in_place, copy), waited;
        char byte = own->held() ? 1 : 0;
        (void)!write(held[1], &byte, 1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const bool got = replacement_lock_t::wait(
            waited, new_copy, replacement_lock_t::use_t::change, [](replacement_lock_t::use_t) {},
            [&] { return std::chrono::steady_clock::now() > until; });
        _exit(got ? 0 : 1);
    }
    reaper.children.push_back(other);
    char byte = 0;
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);

    end_verification(m);
    // Two changes that wait on each other never end: the give-up is far
    // past what both take.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 60000 && !(ended && !busy()); ++i) {
        ended = ended || waitpid(other, &status, WNOHANG) == other;
        m.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ended) << "the other change did not end: " << m.message_text.text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(m.state, fe::state_verify_result) << m.message_text.text;
    EXPECT_EQ(m.message_text.text, "Added 2 new games");
    EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
    EXPECT_EQ(install_test::names_in(new_copy), std::set<std::string>{"GAME.EXE"});
    EXPECT_TRUE(replacement_lock_t(copy).held());
    EXPECT_TRUE(replacement_lock_t(new_copy).held());
}

// A Re-Verify finds a game in a folder of a copy from which its own game
// runs: the folder leaves that copy's game, so the move waits for the run,
// and no lock file is made beside the copy.
TEST_F(game_lock_test_t, a_game_found_in_a_folder_of_a_running_copy_waits_for_that_copys_game)
{
    fs_test::write_host_file(t / "bin/ifs/json/save.json", install_test::saving_game_json("MZ game"));
    load_catalogue("*");
    const stdfs::path outer = install_root() / "save/disk";
    fs_test::write_host_file(outer / "SAVE.DAT", "saved");
    put_floppy(outer / "INNER");
    std::optional<replacement_lock_t> run(std::in_place, outer, replacement_lock_t::use_t::run);
    frontend_t& m = started();
    m.reverify_begin({"save/disk"});
    settle();
    ASSERT_TRUE(busy()) << m.message_text.text;
    EXPECT_TRUE(m.message_text.text.starts_with("This game is running in another VELMOX window or command."));
    m.tick();
    EXPECT_TRUE(stdfs::exists(outer / "INNER/QUEST.EXE"));
    EXPECT_FALSE(stdfs::exists(copy));
    EXPECT_EQ(install_test::names_in(install_root() / "save"), std::set<std::string>{"disk"});
    run.reset();
    m.tick();
    EXPECT_EQ(m.state, fe::state_reverify_message) << m.message_text.text;
    EXPECT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
    EXPECT_EQ(install_test::names_in(outer), std::set<std::string>{"SAVE.DAT"});
}

// A Re-Verify waits to move a copy into the place of a game that runs, and
// meanwhile -install (a child process) reinstalls the copy it verified in
// place: once the run has ended the move finds another folder there, and
// verifies it again, which finds it where it belongs and leaves it with its
// game.
TEST_F(game_lock_test_t, a_reverify_that_waited_verifies_again_a_copy_another_process_reinstalled)
{
    fs_test::write_host_file(t / "bin/ifs/json/save.json", install_test::saving_game_json("MZ game"));
    load_catalogue("*");
    const stdfs::path saving = install_root() / "save/disk";
    put_floppy(saving);
    fs_test::write_host_file(t / "drop/GAME.EXE", "MZ game");
    std::optional<replacement_lock_t> run(std::in_place, game / "cd", replacement_lock_t::use_t::run);
    frontend_t& m = started();
    m.reverify_begin({"save/disk"});
    settle();
    ASSERT_TRUE(busy()) << m.message_text.text;

    const stdfs::path errors = t / "install-errors.txt";
    install_test::child_reaper_t reaper;
    std::fflush(nullptr);
    const pid_t install = fork();
    if (install == 0) {
        install_test::close_inherited_game_locks();
        frontend_test::install_in_this_child(t, "drop", errors, std::make_unique<fs_test::fake_host_t>());
    }
    reaper.children.push_back(install);
    int status = 0;
    waitpid(install, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fs_test::read_host_file(errors);
    ASSERT_EQ(fs_test::read_host_file(saving / "GAME.EXE"), "MZ game");

    run.reset();
    m.tick();
    settle();
    EXPECT_EQ(m.state, fe::state_reverify_message) << m.message_text.text;
    EXPECT_EQ(m.message_text.text, "This game has been verified successfully.");
    EXPECT_EQ(install_test::names_in(saving), std::set<std::string>{"GAME.EXE"});
    EXPECT_FALSE(stdfs::exists(copy));
    EXPECT_TRUE(replacement_lock_t(saving).held());
    EXPECT_TRUE(replacement_lock_t(copy).held());
}

// A Re-Verify waits to move a copy into the place of a game that runs, and
// meanwhile its folder is made again by hand at the same path with another
// game's files (in the folder itself, which so keeps its inode, as a folder
// removed and made again may get it back), or is replaced by a link to the
// folder moved elsewhere. Once the run has ended, the one made again is
// verified again and stays where it belongs; the link is left as it is, and
// the folder it leads to with it.
TEST_F(game_lock_test_t, a_reverify_moves_only_the_folder_it_verified)
{
    fs_test::write_host_file(t / "bin/ifs/json/save.json", install_test::saving_game_json("MZ game"));
    load_catalogue("*");
    const stdfs::path saving = install_root() / "save/disk", elsewhere = t / "elsewhere";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "replaced by a link" : "made again");
        stdfs::remove_all(install_root());
        stdfs::remove_all(elsewhere);
        put_floppy(saving);
        std::optional<replacement_lock_t> run(std::in_place, game / "cd", replacement_lock_t::use_t::run);
        frontend_t& m = started();
        m.reverify_begin({"save/disk"});
        settle();
        ASSERT_TRUE(busy()) << m.message_text.text;
        if (linked) {
            stdfs::rename(saving, elsewhere);
            stdfs::create_directory_symlink(elsewhere, saving);
        } else {
            for (const stdfs::directory_entry& entry : stdfs::directory_iterator(saving))
                stdfs::remove_all(entry.path());
            fs_test::write_host_file(saving / "GAME.EXE", "MZ game");
        }
        run.reset();
        m.tick();
        settle();
        EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(copy))) << m.message_text.text;
        if (linked) {
            EXPECT_TRUE(stdfs::is_symlink(saving));
            EXPECT_TRUE(stdfs::exists(elsewhere / "QUEST.EXE"));
        } else {
            EXPECT_EQ(m.state, fe::state_reverify_message) << m.message_text.text;
            EXPECT_EQ(m.message_text.text, "This game has been verified successfully.");
            EXPECT_EQ(install_test::names_in(saving), std::set<std::string>{"GAME.EXE"});
        }
        EXPECT_TRUE(replacement_lock_t(saving).held());
        EXPECT_TRUE(replacement_lock_t(copy).held());
    }
}

// The manager's updater (this one) waits for the game it changes, which
// runs, and another manager's Re-Verify moves a copy from the updater's
// folder into that game's place and waits for the run too. The updater
// sorts after the game it changes, so a change that held the updater's game
// while it waited would wait for ever with the Re-Verify holding the other.
// Once the run has ended (the Re-Verify stepped first) both end: the copy
// moved, the updater's copy made and its run requested.
TEST_F(game_lock_test_t, the_managers_updater_and_a_reverify_the_opposite_way_both_end)
{
    define_upgrade_and_a_stray_copy();
    install_test::child_reaper_t reaper;
    stepped_manager_t other = fork_stepped_manager([](frontend_t& m) { m.reverify_begin({"upgrade/stray"}); },
                                                   fe::state_reverify_message, reaper);
    std::optional<replacement_lock_t> run(std::in_place, disk, replacement_lock_t::use_t::run);
    frontend_t& m = started();
    m.drop_files({(t / "patch").string()});
    settle();
    m.handle_command(fe::cmd_install);
    settle();
    ASSERT_TRUE(busy()) << m.message_text.text;
    ASSERT_EQ(other.step('g'), 'b');
    run.reset();
    const char other_state = step_both_until_neither_waits(other);
    // The copy and its verification, up to the updater's launch, which
    // leaves the screen as it is.
    for (int i = 0; i < 10000 && !m.launch_request.desc; ++i) {
        m.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(other_state, 'd');
    other.end();
    ASSERT_NE(m.launch_request.desc, nullptr) << m.message_text.text;
    EXPECT_EQ(m.launch_request.key(), "upgrade/update");
    EXPECT_EQ(m.upgrade_target, disk.string());
    EXPECT_TRUE(stdfs::exists(install_root() / "upgrade/update/PATCH.EXE"));
    EXPECT_EQ(fs_test::read_host_file(install_root() / "save/tape/TAPE.EXE"), "MZ tape");
    EXPECT_FALSE(stdfs::exists(install_root() / "upgrade/stray"));
}

// -install of an updater (a child process) waits for the game it changes,
// which runs, and this manager's Re-Verify moves a copy from the updater's
// folder into that game's place and waits for the run too. The updater
// sorts after the game it changes, so a change that took the updater's game
// first would hold it while it waits for the other. The run ends while
// -install is stopped, the manager takes its games, and then -install goes
// on: both end, each change whole.
TEST_F(game_lock_test_t, install_of_an_updater_and_a_reverify_the_opposite_way_both_end)
{
    define_upgrade_and_a_stray_copy();
    std::optional<replacement_lock_t> run(std::in_place, disk, replacement_lock_t::use_t::run);

    const stdfs::path errors = t / "install-errors.txt";
    install_test::child_reaper_t reaper;
    std::fflush(nullptr);
    const pid_t install = fork();
    if (install == 0) {
        install_test::close_inherited_game_locks();
        set_machine_factory({nullptr, [](game_preparation_t&) -> std::unique_ptr<launch_machine_t> {
                                 return std::make_unique<bare_machine_t>();
                             }});
        auto run_host = std::make_unique<game_run_host_t>();
        run_host->on_run = [&] { fs_test::write_host_file(disk / "PATCHED.TXT", "patched"); };
        frontend_test::install_in_this_child(t, "patch", errors, std::move(run_host));
    }
    reaper.children.push_back(install);
    int status = 0;
    ASSERT_FALSE(install_test::child_ended_before(install, errors, "Waiting for", status))
        << fs_test::read_host_file(errors);
    frontend_t& m = started();
    m.reverify_begin({"upgrade/stray"});
    settle();
    ASSERT_TRUE(busy()) << m.message_text.text;

    ASSERT_EQ(kill(install, SIGSTOP), 0);
    ASSERT_EQ(waitpid(install, &status, WUNTRACED), install);
    run.reset();
    m.tick();
    ASSERT_EQ(kill(install, SIGCONT), 0);
    // -install ends by itself unless the two wait on each other: the give-up
    // is far past what both changes take.
    bool ended = false;
    for (int i = 0; i < 60000 && !(ended && !busy()); ++i) {
        ended = ended || waitpid(install, &status, WNOHANG) == install;
        m.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ended) << "-install did not end: " << fs_test::read_host_file(errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fs_test::read_host_file(errors);
    EXPECT_EQ(m.state, fe::state_reverify_message) << m.message_text.text;
    EXPECT_EQ(fs_test::read_host_file(install_root() / "save/tape/TAPE.EXE"), "MZ tape");
    EXPECT_EQ(fs_test::read_host_file(disk / "PATCHED.TXT"), "patched");
    EXPECT_FALSE(stdfs::exists(install_root() / "upgrade"));
    EXPECT_TRUE(replacement_lock_t(disk).held());
}

} // namespace
