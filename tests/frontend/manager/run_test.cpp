#include "tests/frontend/manager/fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "game/installer_scratch.h"
#include "game/replacement_lock.h"
#include "startup/launch.h"
#include "tests/frontend/manager/install_child.h"
#include "tests/fs/fake_host.h"
#include "tests/install/definition_builder.h"
#include "tests/install/install_test_support.h"
#include "tests/install/replacement_stops.h"
#include "tests/startup/launch_test_support.h"

namespace {

using namespace frontend_test;
using fe = frontend_t;

// A bare machine; the host's calls are what the tests watch.
class fake_machine_t : public launch_machine_t {
public:
    explicit fake_machine_t(game_preparation_t& game) : machine(game) {}
    system_t* system() override { return &machine; }
    zul::logger_t* find_logger(const char*) override { return nullptr; }
    int32_t* windows_worker_count() override { return nullptr; }

private:
    system_t machine;
};

// Each UI loop runs the next scripted step at its start and then ends,
// unless the step made a launch request (which ends it by itself).
class scripted_frontend_t : public frontend_t {
public:
    using frontend_t::frontend_t;
    void activate() override
    {
        frontend_t::activate();
        const size_t step = loops++;
        if (step < steps.size())
            steps[step](*this);
        if (!launch_request.desc)
            host->exit_game(false);
    }
    std::vector<std::function<void(frontend_t&)>> steps;
    size_t loops = 0;
};

class run_test_t : public fixture_t {
protected:
    run_test_t()
    {
        set_machine_factory({nullptr, [this](game_preparation_t& game) -> std::unique_ptr<launch_machine_t> {
                                 ++machines;
                                 data_paths.push_back(game.data_path);
                                 return std::make_unique<fake_machine_t>(game);
                             }});
        put_floppy(install_root() / "samplequest/floppy");
    }
    ~run_test_t() override { set_machine_factory({}); }

    scripted_frontend_t& make(std::vector<std::function<void(frontend_t&)>> steps)
    {
        auto made = std::make_unique<scripted_frontend_t>(*command_line);
        made->steps = std::move(steps);
        scripted_frontend_t& result = *made;
        manager = std::move(made);
        return result;
    }
    // As from the details screen of the first copy.
    static void launch_first(frontend_t& m)
    {
        m.selected_game = 0;
        m.selected_variant = 0;
        m.launch({}, "", m.games[0].entries[0].ref);
    }

    int machines = 0;
    std::vector<std::string> data_paths;
};

TEST_F(run_test_t, no_request_ends_the_run_at_once)
{
    scripted_frontend_t& m = make({});
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(m.loops, 1u);
    EXPECT_EQ(sdl.windows.back()->title, "VELMOX - Game Manager");
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(run_test_t, a_restart_builds_everything_again_and_shows_the_status_each_pass)
{
    host->run_script = [](size_t run) { return run_result_t{run == 1, ""}; };
    std::string title_during_launch;
    scripted_frontend_t& m = make({[](frontend_t& m) {
                                       launch_first(m);
                                       m.launch("GO.EXE", "Hello", m.games[0].entries[0].ref);
                                   },
                                   [&](frontend_t& m) { title_during_launch = m.state == fe::state_details ? "d" : ""; }});
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(machines, 2);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"start", "status -1 Hello", "run GO.EXE", "stop", "start",
                                                     "status -1 Hello", "run GO.EXE", "stop"}));
    // The launched copy names the reports only while it runs.
    EXPECT_EQ(host->report_variants, (std::vector<std::string>{"samplequest/floppy", "(none)"}));
    EXPECT_EQ(title_during_launch, "d");  // the details screen of the launched copy comes back
    EXPECT_EQ(sdl.windows.back()->title, "VELMOX - Game Manager");
}

TEST_F(run_test_t, an_error_text_is_shown_as_it_stands_and_its_box_leads_on)
{
    host->run_script = [](size_t) { return run_result_t{true, "100% broken %s"}; };
    std::string title_in_launch;
    scripted_frontend_t& m = make({launch_first, [&](frontend_t& m) {
                                       EXPECT_EQ(m.state, fe::state_launch_error);
                                       EXPECT_EQ(box_title(), "UNEXPECTED ERROR");
                                       EXPECT_EQ(box_text(), "100% broken %s");
                                       answer(0);
                                       EXPECT_EQ(m.state, fe::state_details);
                                   }});
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(m.loops, 2u);
    EXPECT_EQ(machines, 1);  // the error wins over the restart
    ASSERT_EQ(host->calls.size(), 3u);
    EXPECT_TRUE(host->calls[1].starts_with("run QUEST.EXE"));
}

TEST_F(run_test_t, a_machine_the_host_refuses_is_not_run)
{
    host->start_result = false;
    scripted_frontend_t& m = make({launch_first});
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(host->calls, std::vector<std::string>{"start"});
    EXPECT_NE(m.state, fe::state_launch_error);
}

TEST_F(run_test_t, a_failing_preparation_gives_the_error_box)
{
    stdfs::remove_all(install_root() / "samplequest/floppy");
    stdfs::create_directories(install_root() / "samplequest/floppy");
    set_machine_factory({[](osenv_t) -> const char* { return "the missing part"; },
                         [](game_preparation_t& game) -> std::unique_ptr<launch_machine_t> {
                             return std::make_unique<fake_machine_t>(game);
                         }});
    scripted_frontend_t& m = make({launch_first, [&](frontend_t&) {
                                       EXPECT_EQ(box_text(), "Sample Quest; Floppy needs the missing part, which is "
                                                             "not part of this build yet.");
                                   }});
    EXPECT_EQ(m.run(), 0);
    EXPECT_TRUE(host->calls.empty());
}

// A copy runs only while no other process changes its game: the launch
// waits on the busy screen for another process's change (here a lock of
// this process's own, which the manager cannot share), a cancel goes back to
// the details, and from the launch to the game's end the run keeps changes
// out and lets other runs share the game.
TEST_F(run_test_t, a_launch_waits_for_a_change_and_holds_the_game_while_it_runs)
{
    const stdfs::path copy = install_root() / "samplequest/floppy";
    std::optional<replacement_lock_t> other(std::in_place, copy);
    std::vector<bool> during;
    host->run_script = [&](size_t) {
        const replacement_lock_t change(copy);
        const replacement_lock_t run(copy, replacement_lock_t::use_t::run);
        during = {change.busy() && change.holder() == replacement_lock_t::use_t::run, run.held()};
        return run_result_t{};
    };
    std::vector<uint32_t> states;
    std::string busy_text;
    scripted_frontend_t& m = make({[&](frontend_t& m) {
                                       launch_first(m);
                                       states.push_back(m.state);
                                       busy_text = m.message_text.text;
                                       m.handle_command(fe::cmd_cancel);
                                       states.push_back(m.state);
                                       launch_first(m);
                                       m.tick();
                                       states.push_back(m.state);
                                       other.reset();
                                       m.tick();
                                   },
                                   [&](frontend_t&) { EXPECT_TRUE(replacement_lock_t(copy).held()); }});
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(states, (std::vector<uint32_t>{fe::state_game_busy, fe::state_details, fe::state_game_busy}));
    EXPECT_TRUE(busy_text.starts_with("Another VELMOX window or command is changing this game.")) << busy_text;
    EXPECT_EQ(during, (std::vector<bool>{true, true}));
    EXPECT_EQ(host->calls.size(), 3u);
    EXPECT_EQ(m.loops, 2u);
}

// The manager's original installer keeps its copy through its run and the
// verification of what it wrote, whose cleanup removes it: -install of
// the same installer meanwhile (a child process) waits, saying that another
// process changes it, and the copy stays as it is until the manager lets go.
TEST_F(run_test_t, an_installers_copy_stays_the_managers_through_its_run)
{
    put("samplewin", {"SAMPLEWN.EXE", "SAMPLEWN.DLL", "SETUP.EXE"}, t / "drop");
    const stdfs::path copy = install_root() / "samplewin/retail";
    const stdfs::path errors = t / "install-errors.txt";
    install_test::child_reaper_t reaper;
    pid_t install = 0;
    bool waited = false, intact = false;
    host->run_script = [&](size_t) {
        std::fflush(nullptr);
        install = fork();
        reaper.children.push_back(install);
        if (install == 0) {
            // Yes to the upgrade of the installed game the installer offers too,
            // and to its run.
            frontend_test::install_in_this_child(t, "drop", errors, std::make_unique<fs_test::fake_host_t>(),
                                                 "y\ny\n");
        }
        int status = 0;
        const std::string line = "Waiting for another VELMOX process to finish changing Sample Windows Game; Retail";
        waited = !install_test::child_ended_before(install, errors, line, status) &&
                 fs_test::read_host_file(errors).find(line) != std::string::npos;
        intact = install_test::folder_contents(copy) == install_test::folder_contents(t / "drop");
        return run_result_t{};
    };
    bool held_for_verification = false, free_after = false;
    scripted_frontend_t& m = make({[&](frontend_t& m) {
                                       m.drop_files({(t / "drop").string()});
                                       settle();
                                       m.handle_command(fe::cmd_install);
                                       for (int i = 0; i < 10000 && !m.launch_request.desc; ++i) {
                                           m.tick();
                                           std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                       }
                                   },
                                   [&](frontend_t& m) {
                                       kill(install, SIGKILL);
                                       waitpid(install, nullptr, 0);
                                       held_for_verification =
                                           m.state == fe::state_verifying && replacement_lock_t(copy).busy();
                                       settle();
                                       free_after = replacement_lock_t(copy).held();
                                   }});
    EXPECT_EQ(m.run(), 0);
    EXPECT_TRUE(waited) << fs_test::read_host_file(errors);
    EXPECT_TRUE(intact);
    EXPECT_TRUE(held_for_verification);
    EXPECT_TRUE(free_after);
    EXPECT_EQ(m.loops, 2u);
}

// Each run of an installer writes to an empty folder of its own, restarts
// included. What runs that are gone left goes first; the folder of a run
// that lives on (here one of this process's own, which the manager cannot
// take) stays as it is.
TEST_F(run_test_t, an_installer_runs_on_an_emptied_folder_of_its_own_and_is_verified)
{
    stdfs::create_directories(install_root() / "samplewin/retail");
    const stdfs::path earlier = install_root() / "~installtemp", gone = install_root() / "~installtemp-1-0";
    fs_test::write_host_file(earlier / "OLD.TXT", "left over");
    fs_test::write_host_file(gone / "OLD.TXT", "left over");
    const installer_scratch_t live({t / "user", t / "bin", command_line->settings, command_line->resources});
    ASSERT_FALSE(live.folder().empty());
    fs_test::write_host_file(live.folder() / "LIVE.TXT", "written");
    std::vector<bool> clean;
    host->run_script = [&](size_t run) {
        const stdfs::path temp = data_paths.back();
        clean.push_back(temp.parent_path() == install_root() && stdfs::is_empty(temp) && !stdfs::exists(earlier) &&
                        !stdfs::exists(gone) && stdfs::exists(live.folder() / "LIVE.TXT"));
        fs_test::write_host_file(temp / "PASS1.TXT", "written");
        return run_result_t{run == 1, ""};
    };
    const variant_ref_t installer = command_line->catalogue.find("samplewin/retail");
    ASSERT_NE(installer.desc, nullptr);
    scripted_frontend_t& m = make({[&](frontend_t& m) {
                                       m.verifier = std::make_unique<install_verifier_t>(*host, m.folders, m.log);
                                       m.launch({}, "Use the installer", installer);
                                   },
                                   [&](frontend_t& m) { EXPECT_EQ(m.state, fe::state_verifying); }});
    EXPECT_EQ(m.run(), 0);
    EXPECT_EQ(clean, (std::vector<bool>{true, true}));
    ASSERT_EQ(data_paths.size(), 2u);
    EXPECT_NE(data_paths[0], live.folder().string());
    EXPECT_EQ(fs_test::read_host_file(live.folder() / "LIVE.TXT"), "written");
    EXPECT_EQ(m.loops, 2u);
}

// An updater changes the copy it applies to only while no other process
// changes that game: the manager waits for it on its busy screen before the
// updater's copy, holding neither game meanwhile (a change that held one
// while it waited for the other could wait for ever with a change that holds
// the other), holds both through the run and the verification, and lets go
// after.
TEST_F(run_test_t, an_updater_runs_only_while_its_target_game_is_the_managers)
{
    fs_test::write_host_file(t / "bin/ifs/json/samplepatch.json", R"({ "name": "Sample Patch",
        "configid": "samplepatch", "icon": "samplepatch.png", "osenv": "dos", "rootpath": "C:\\", "upgradeid": "samplequest",
        "launch": "PATCH.EXE", "variants": [ { "name": "Update", "id": "update", "upgradeids": [ "floppy" ],
            "anchorfiles": [ "PATCH.EXE" ], "files": [ )" + install_test::file_json("PATCH.EXE", "MZ patch") +
                                                              " ] } ] }");
    load_catalogue("*");
    fs_test::write_host_file(t / "patch/PATCH.EXE", "MZ patch");
    const stdfs::path target = install_root() / "samplequest/floppy";
    const stdfs::path updater_copy = install_root() / "samplepatch/update";
    std::optional<replacement_lock_t> other(std::in_place, target);
    std::vector<bool> held_while_running;
    host->run_script = [&](size_t) {
        held_while_running = {replacement_lock_t(target).busy(), replacement_lock_t(updater_copy).busy()};
        fs_test::write_host_file(target / "PATCHED.TXT", "patched");
        return run_result_t{};
    };
    bool waited = false, nothing_held = false;
    scripted_frontend_t& m = make({[&](frontend_t& m) {
                                       m.drop_files({(t / "patch").string()});
                                       settle();
                                       m.handle_command(fe::cmd_install);
                                       settle();
                                       m.tick();
                                       waited = m.state == fe::state_game_busy && !stdfs::exists(updater_copy) &&
                                                !stdfs::exists(target / "PATCHED.TXT");
                                       nothing_held = replacement_lock_t(updater_copy).held();
                                       other.reset();
                                       for (int i = 0; i < 10000 && !m.launch_request.desc; ++i) {
                                           m.tick();
                                           std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                       }
                                   },
                                   [&](frontend_t&) {
                                       settle();
                                       EXPECT_TRUE(replacement_lock_t(target).held());
                                       EXPECT_TRUE(replacement_lock_t(updater_copy).held());
                                   }});
    EXPECT_EQ(m.run(), 0);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(nothing_held) << "the manager held the updater's game while it waited for the game it changes";
    EXPECT_EQ(held_while_running, (std::vector<bool>{true, true}));
    EXPECT_EQ(m.loops, 2u);
    EXPECT_EQ(fs_test::read_host_file(target / "PATCHED.TXT"), "patched");
    EXPECT_FALSE(stdfs::exists(install_root() / "samplepatch"));
}

// The manager's updater and -install of the same updater (a child process)
// at once, while the game they update runs (here a run of this process's
// own): both wait for the game, holding neither game meanwhile. The game
// ends while -install is stopped, so the manager takes both first; -install
// then waits for the manager, saying so, and the manager's updater changes
// the game and -install's after it, each change whole.
TEST_F(run_test_t, the_managers_updater_and_install_of_it_at_once_change_the_game_in_turn)
{
    fs_test::write_host_file(t / "bin/ifs/json/samplepatch.json", R"({ "name": "Sample Patch",
        "configid": "samplepatch", "icon": "samplepatch.png", "osenv": "dos", "rootpath": "C:\\", "upgradeid": "samplequest",
        "launch": "PATCH.EXE", "variants": [ { "name": "Update", "id": "update", "upgradeids": [ "floppy" ],
            "anchorfiles": [ "PATCH.EXE" ], "files": [ )" + install_test::file_json("PATCH.EXE", "MZ patch") +
                                                              " ] } ] }");
    load_catalogue("*");
    fs_test::write_host_file(t / "patch/PATCH.EXE", "MZ patch");
    const stdfs::path target = install_root() / "samplequest/floppy";
    const stdfs::path errors = t / "install-errors.txt";
    std::optional<replacement_lock_t> game(std::in_place, target, replacement_lock_t::use_t::run);
    install_test::child_reaper_t reaper;
    pid_t install = 0;
    int install_status = -1;
    std::vector<bool> held_while_running;
    host->run_script = [&](size_t) {
        held_while_running.push_back(replacement_lock_t(target).busy());
        fs_test::write_host_file(target / "MANAGER.TXT", "patched");
        return run_result_t{};
    };
    bool waited_for_the_game = false, launched = false, free_after = false;
    scripted_frontend_t& m = make(
        {[&](frontend_t& m) {
             m.drop_files({(t / "patch").string()});
             settle();
             m.handle_command(fe::cmd_install);
             settle();
             waited_for_the_game = m.state == fe::state_game_busy;
             if (!waited_for_the_game)
                 return;
             std::fflush(nullptr);
             install = fork();
             if (install == 0) {
                 install_test::close_inherited_game_locks();
                 auto run_host = std::make_unique<launch_test::scripted_host_t>();
                 run_host->on_run = [&] { fs_test::write_host_file(target / "INSTALL.TXT", "patched"); };
                 frontend_test::install_in_this_child(t, "patch", errors, std::move(run_host));
             }
             reaper.children.push_back(install);
             if (install_test::child_ended_before(install, errors, "Waiting for", install_status))
                 return;
             kill(install, SIGSTOP);
             waitpid(install, &install_status, WUNTRACED);
             game.reset();
             // The updater's copy and its verification, up to its launch.
             for (int i = 0; i < 10000 && !m.launch_request.desc; ++i) {
                 m.tick();
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
             launched = m.launch_request.desc != nullptr;
             kill(install, SIGCONT);
             // The manager holds both games until its updater's verification has ended.
             install_test::child_ended_before(
                 install, errors, "Waiting for another VELMOX process to finish changing Sample Patch; Update",
                 install_status);
         },
         [&](frontend_t&) {
             settle();
             // -install changes the game once the manager has let go of it,
             // and holds its lock until it ends.
             waitpid(install, &install_status, 0);
             free_after = replacement_lock_t(target).held();
         }});
    EXPECT_EQ(m.run(), 0);
    ASSERT_TRUE(waited_for_the_game);
    EXPECT_NE(fs_test::read_host_file(errors).find(
                  "Waiting for another VELMOX process to finish changing Sample Patch; Update"),
              std::string::npos)
        << fs_test::read_host_file(errors);
    ASSERT_TRUE(launched) << "the manager waits for the updater -install holds";
    EXPECT_EQ(held_while_running, std::vector<bool>{true});
    EXPECT_TRUE(free_after);
    EXPECT_TRUE(WIFEXITED(install_status) && WEXITSTATUS(install_status) == 0) << fs_test::read_host_file(errors);
    EXPECT_EQ(fs_test::read_host_file(target / "MANAGER.TXT"), "patched");
    EXPECT_EQ(fs_test::read_host_file(target / "INSTALL.TXT"), "patched");
    EXPECT_EQ(install_test::names_in(install_root() / "samplequest"), std::set<std::string>{"floppy"});
    EXPECT_FALSE(stdfs::exists(install_root() / "samplepatch"));
    EXPECT_EQ(m.loops, 2u);
}

} // namespace
