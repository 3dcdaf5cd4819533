/*
 * Drives the game manager through its screens and checks what each step leaves behind. A test
 * usually creates game folders under the install root, builds the manager, and calls activate(),
 * which picks the first screen. Commands then go in through handle_command() and keys through
 * key(), and the tests read the manager's own fields, the SDL event and redraw counts and the
 * host's dialog, menu and call records. The task tests put a scanner, copier or verifier into the
 * manager and run a script in it, which decides when the body ends, so waiting and cancelling can
 * be seen while it still runs.
 */
#include "tests/frontend/manager/fixture.h"

namespace {

using namespace frontend_test;
using fe = frontend_t;

// The folders are made before make_manager() in each test that needs games, so that the manager
// finds them when it lists what is installed.
class states_test_t : public fixture_t {
protected:
    // Installs the two sample games that form two groups.
    void two_games()
    {
        // Three folders give two groups. The floppy and cd copies share games[1], which so has two
        // entries, and the boot disk becomes games[0]. Tests that step through copies therefore
        // need game 1.
        stdfs::create_directories(install_root() / "samplequest/floppy");
        stdfs::create_directories(install_root() / "samplequest/cd");
        stdfs::create_directories(install_root() / "sampleboot/disk");
    }
    // Turns a braced list into a vector that EXPECT_EQ can compare with focus_order. An entry of
    // -1 has to be written as uint32_t(-1), because narrowing a negative constant inside braces
    // does not compile.
    std::vector<uint32_t> ids(std::initializer_list<uint32_t> list) { return list; }
};

TEST_F(states_test_t, a_fresh_user_folder_shows_the_welcome_screen)
{
    frontend_t& m = make_manager();
    // Building the manager chooses no screen. It stays in state_start until activate() runs.
    EXPECT_EQ(m.state, fe::state_start);
    EXPECT_EQ(m.status_tab.selected, true);
    m.activate();
    EXPECT_EQ(m.state, fe::state_add_games);
    EXPECT_TRUE(shows(m.welcome_options_button));
    EXPECT_FALSE(shows(m.welcome_return_button));
    EXPECT_EQ(m.escape_command, -1);
    // The second slot holds -1 where the same screen has 1001 once games are installed. Tab
    // therefore goes from the search button to no focus at all, and from there back to the search
    // button.
    EXPECT_EQ(m.focus_order, ids({fe::cmd_search, uint32_t(-1)}));
    EXPECT_EQ(m.screen.focused_id(), int32_t(fe::cmd_search));
    EXPECT_EQ(m.selected_game, uint32_t(-1));
    EXPECT_EQ(sdl.icon_width, 8);
    // Escape does nothing; focus moves never reach the options button.
    key(SDLK_ESCAPE);
    EXPECT_EQ(m.state, fe::state_add_games);
    key(SDLK_TAB);
    EXPECT_EQ(m.screen.focused_id(), -1);
    key(SDLK_TAB);
    EXPECT_EQ(m.screen.focused_id(), int32_t(fe::cmd_search));
}

TEST_F(states_test_t, each_screen_has_its_focus_order_and_escape)
{
    two_games();
    frontend_t& m = make_manager();
    m.activate();
    ASSERT_EQ(m.state, fe::state_games);
    struct row_t {
        uint32_t state;
        std::vector<uint32_t> order;
        int32_t escape;
        int32_t focus;
    };
    // Each row gives a state, its focus order, its escape command and the element focused at
    // first. That element need not head the order: the options start on 1001, their last entry,
    // and the two reverify screens share one order but start on different buttons. The scanning
    // screen has nothing to focus and still has an escape command. State 25, like the blank
    // screen, must give an empty order and -1 for both ids.
    const row_t rows[] = {
        {fe::state_games, {1002, 1005, 1006}, 1006, 1002},
        {fe::state_options, {1000, 1117, 1116, 1134, 1121, 1119, 1120, 1118, 1001}, 1001, 1001},
        {fe::state_install_folder, {1114, 1115, 1001}, 1001, 1001},
        {fe::state_add_games, {1004, 1001}, 1001, 1004},
        {fe::state_scan_message, {1008}, 1008, 1008},
        {fe::state_scan_offer, {1010, 1008}, 1008, 1010},
        {fe::state_scanning, {}, 1009, -1},
        {fe::state_reverify_offer, {1011, 1012}, 1012, 1011},
        {fe::state_reverify_message, {1011, 1012}, 1012, 1012},
        {fe::state_blank, {}, -1, -1},
        {fe::state_launch_error, {}, -1, -1},
        {25, {}, -1, -1},
    };
    for (const row_t& row : rows) {
        // The second argument forces the switch. The first row asks for the game list, which is
        // already up, and unforced that call would be the one that changes nothing, as checked at
        // the end of this test.
        m.set_screen(row.state, true);
        EXPECT_EQ(m.focus_order, row.order) << row.state;
        EXPECT_EQ(m.escape_command, row.escape) << row.state;
        EXPECT_EQ(m.screen.focused_id(), row.focus) << row.state;
        EXPECT_EQ(m.screen.children.front(), &m.background) << row.state;
    }
    m.set_screen(fe::state_install_folder, true);
    EXPECT_TRUE(m.folder_text.text.ends_with("Your current install folder is:\n\n" + install_root().string()));
    // Two groups: the tooltip is the last element of the game list.
    m.set_screen(fe::state_games, true);
    EXPECT_EQ(m.screen.children.back(), &m.game_tooltip);
    EXPECT_EQ(m.game_icons.size(), 2u);
    // The same screen again, unforced, changes nothing and draws nothing.
    const int presents = sdl.presents;
    m.set_screen(fe::state_games);
    EXPECT_EQ(sdl.presents, presents);
}

TEST_F(states_test_t, one_game_has_no_tooltip_and_the_low_text_box)
{
    stdfs::create_directories(install_root() / "samplequest/floppy");
    frontend_t& m = make_manager();
    m.activate();
    EXPECT_FALSE(shows(m.game_tooltip));
    // The icon is 256 wide, so at x 512 its middle lies at 640, half of the 1280 wide canvas.
    EXPECT_EQ(m.game_icons[0]->x, 512);
    EXPECT_FALSE(m.selected_game_panel.visible);
    EXPECT_EQ(m.selected_game_text.y, 528);
    EXPECT_EQ(m.selected_game_text.text, "*_Selected Game_*\n\nSample Quest");
    // The highlight is one and a half icons wide, centred on the icon.
    EXPECT_EQ(m.selection_highlight.width, 384);
    // The highlight is 384 wide, 128 more than the icon. Half of that goes to each side, so it
    // starts at 512 - 64 = 448.
    EXPECT_EQ(m.selection_highlight.x, 512 - 64);
}

TEST_F(states_test_t, commands_act_only_in_their_states)
{
    two_games();
    frontend_t& m = make_manager();
    m.activate();
    struct row_t {
        uint32_t state;
        uint32_t command;
        uint32_t after;
    };
    // In the first eight rows the command does not belong to the state and must leave it alone;
    // the last five rows change the screen. Some commands stand in both parts, such as cmd_return,
    // which is ignored on the scan message and leads from the options to the game list. This shows
    // that the state decides, and not the command alone.
    const row_t rows[] = {
        {fe::state_options, fe::cmd_configure_launch, fe::state_options},
        {fe::state_games, fe::cmd_search, fe::state_games},
        {fe::state_scan_message, fe::cmd_return, fe::state_scan_message},
        {fe::state_scan_message, fe::cmd_options, fe::state_scan_message},
        {fe::state_scan_message, fe::cmd_set_install_folder, fe::state_scan_message},
        {fe::state_games, fe::cmd_status_tab, fe::state_games},
        {fe::state_games, fe::cmd_install, fe::state_games},
        {fe::state_games, fe::cmd_skip_folder, fe::state_games},
        {fe::state_options, fe::cmd_return, fe::state_games},
        {fe::state_games, fe::cmd_add_games, fe::state_add_games},
        {fe::state_add_games, fe::cmd_options, fe::state_options},
        {fe::state_options, fe::cmd_set_install_folder, fe::state_install_folder},
        {fe::state_games, fe::cmd_configure_launch, fe::state_details},
    };
    for (const row_t& row : rows) {
        // Every row starts from a forced screen, so the outcome of one row cannot carry over into
        // the next.
        m.set_screen(row.state, true);
        m.handle_command(row.command);
        EXPECT_EQ(m.state, row.after) << row.state << " / " << row.command;
    }
    // An ignored command must be silent as well: none of the rows may have left a dialog open.
    EXPECT_TRUE(host->dialog_stack.empty());
}

TEST_F(states_test_t, icons_select_and_open_only_on_the_game_list)
{
    two_games();
    frontend_t& m = make_manager();
    m.activate();
    m.set_screen(fe::state_options, true);
    // The offset from cmd_first_icon is the game's index. Away from the game list the command
    // still moves the selection to game 1 but does not open its details. With two games only
    // offsets 0 and 1 are valid, so offset 5 below leaves the selection at 1.
    m.handle_command(fe::cmd_first_icon + 1);
    EXPECT_EQ(m.state, fe::state_options);
    EXPECT_EQ(m.selected_game, 1u);
    m.handle_command(fe::cmd_first_icon + 5);  // beyond the list
    EXPECT_EQ(m.selected_game, 1u);
    m.set_screen(fe::state_games, true);
    m.handle_command(fe::cmd_first_icon);
    EXPECT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.selected_game, 0u);
}

TEST_F(states_test_t, launch_waits_for_a_free_host_and_ignores_further_option_ids)
{
    stdfs::create_directories(install_root() / "samplequest/floppy");
    frontend_t& m = make_manager();
    m.activate();
    m.handle_command(fe::cmd_configure_launch);
    ASSERT_EQ(m.state, fe::state_details);
    // The open message box keeps the host busy. A launch command given meanwhile is dropped and
    // not kept for later: after the box is answered the request is still empty, and it takes a
    // second cmd_launch to fill it.
    m.message_box("T", "x", "*_O_*K", 'o', nullptr, 0, {});
    m.handle_command(fe::cmd_launch);
    EXPECT_EQ(m.launch_request.desc, nullptr);
    answer(0);
    // The first id after the option range must not be taken for an option, nor start a launch or a
    // quit.
    m.handle_command(fe::cmd_last_option + 1);
    EXPECT_EQ(m.launch_request.desc, nullptr);
    EXPECT_EQ(sdl.queued(SDL_QUIT), 0u);
    m.handle_command(fe::cmd_launch);
    // A launch is a request plus a quit: the copy is noted in launch_request, and one SDL_QUIT is
    // queued to end the manager's loop.
    EXPECT_EQ(m.launch_request.key(), "samplequest/floppy");
    EXPECT_EQ(sdl.queued(SDL_QUIT), 1u);
}

TEST_F(states_test_t, an_activated_button_loses_its_focus)
{
    stdfs::create_directories(install_root() / "samplequest/floppy");
    frontend_t& m = make_manager();
    m.activate();
    m.set_screen(fe::state_options, true);
    // The options screen starts with focus on 1001, so the button under test has to be focused by
    // hand first.
    m.screen.set_focus(fe::cmd_fullscreen);
    m.handle_command(fe::cmd_fullscreen);
    // Focus is recorded twice, as a flag in the button and as an id in the screen. Both must be
    // cleared, or the two would disagree about who has it.
    EXPECT_FALSE(m.fullscreen_button.focused);
    EXPECT_EQ(m.screen.focused_id(), -1);
}

TEST_F(states_test_t, activation_resumes_where_the_loop_left)
{
    two_games();
    frontend_t& m = make_manager();
    // A verifier in hand: the screen is left alone.
    m.verifier = std::make_unique<install_verifier_t>(*host, m.folders, m.log);
    m.activate();
    EXPECT_EQ(m.state, fe::state_start);
    // As long as a verifier exists activate() keeps the current screen, so it has to go before the
    // next cases can reach theirs.
    m.verifier.reset();
    // A launched copy: its details come back.
    ASSERT_EQ(m.games[1].entries.size(), 2u);
    m.selected_game = 1;
    m.selected_variant = 1;
    m.activate();
    EXPECT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.selected_variant, 1u);
    // Otherwise the game list.
    m.selected_variant = 7;
    m.activate();
    EXPECT_EQ(m.state, fe::state_games);
    // A scan in hand goes on with its results: here, none.
    auto& scan = *(m.scanner = std::make_unique<filesystem_scanner_t>(*host, m.folders, m.log));
    (void)scan;
    // This scanner was never started and so has found nothing. Activation leaves the progress
    // screen for the message screen and does not wait for a body that will never run.
    m.set_screen(fe::state_scanning, true);
    m.activate();
    EXPECT_EQ(m.state, fe::state_scan_message);
}

TEST_F(states_test_t, a_running_task_is_polled_shown_and_cancelled)
{
    frontend_t& m = make_manager();
    task_script_t script;
    // The detail text serves as a marker: once it can be read back, the script's thread has posted
    // its values.
    script.detail = "one";
    m.scanner = std::make_unique<filesystem_scanner_t>(*host, m.folders, m.log);
    filesystem_scanner_t& task = *m.scanner;
    script.start(task);
    m.set_screen(fe::state_scanning, true);
    // The comma operator first fetches the current status into the manager's fields and then tests
    // the detail, so each round looks at fresh values.
    while (task.get_status(m.shown_title, m.shown_detail), m.shown_detail != "one")
        std::this_thread::yield();
    // The wait above has already put "one" into the field that remembers what is on screen.
    // Clearing it gives the next tick a difference to find; otherwise it could count the text as
    // shown and skip the redraw that is checked here.
    m.shown_detail.clear();
    int presents = sdl.presents;
    m.tick();
    EXPECT_EQ(m.task_detail_text.text, "one");
    EXPECT_EQ(m.task_progress.value, 0.5f);
    EXPECT_GT(sdl.presents, presents);
    // The count is taken again after the first redraw, so the two idle ticks are measured on their
    // own.
    presents = sdl.presents;
    m.tick();
    m.tick();
    EXPECT_EQ(sdl.presents, presents);  // nothing changed: no redraw
    m.handle_command(fe::cmd_next);  // nothing to go on with while it runs
    EXPECT_EQ(m.state, fe::state_scanning);
    m.handle_command(fe::cmd_cancel);
    EXPECT_TRUE(task.cancel_requested.load());
    EXPECT_EQ(m.state, fe::state_scanning);  // Cancel only sets the flag
    // The cancelled body still has to return before the screen can change. Only then does the
    // message replace the progress display, and Next on that message lets go of the scanner.
    run_task(fe::state_scanning);
    EXPECT_EQ(m.state, fe::state_scan_message);
    EXPECT_EQ(m.message_text.text, "Operation cancelled.");
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.scanner, nullptr);
}

// The verifier goes on after "Unable to locate…" (it lists what to clean
// up): Next must not free it before its body has returned.
TEST_F(states_test_t, a_task_that_posted_is_not_gone_on_with_while_its_body_runs)
{
    frontend_t& m = make_manager();
    task_script_t script;
    // The script posts this message and then stays in its body until it is released, which keeps
    // open the moment between posting and returning that this test is about.
    script.queued = {"Unable to locate any known games in target directory."};
    m.verifier = std::make_unique<install_verifier_t>(*host, m.folders, m.log);
    script.start(*m.verifier);
    m.set_screen(fe::state_verifying, true);
    // Waits for the script's thread to post. Pressing Next earlier would only test a task with no
    // message, which is a different case.
    while (!m.verifier->has_messages())
        std::this_thread::yield();
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.state, fe::state_verifying);
    // An assertion that stops the test, because the lines below need a living verifier whose body
    // can return.
    ASSERT_NE(m.verifier, nullptr);
    // Lets the body return. After that the same message may lead to the result screen.
    script.released = true;
    run_task(fe::state_verifying);
    EXPECT_EQ(m.state, fe::state_verify_result);
    EXPECT_EQ(m.message_text.text, "Unable to locate any known games in target directory.");
}

TEST_F(states_test_t, exit_cancels_and_waits_for_the_tasks)
{
    frontend_t& m = make_manager();
    m.handle_command(fe::cmd_exit);  // no task: at once, without the status line
    EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "status 0 Canceling operation\u2026"), 0);
    EXPECT_EQ(sdl.queued(SDL_QUIT), 1u);

    task_script_t script;
    // This body ignores the cancel flag and ends only when released, so Exit cannot get by with
    // setting the flag and has to wait.
    script.honour_cancel = false;
    m.scanner = std::make_unique<filesystem_scanner_t>(*host, m.folders, m.log);
    script.start(*m.scanner);
    // Exit blocks the calling thread until the body returns, so the release must come from a
    // second thread. The 50 ms give Exit time to begin waiting first.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        script.released = true;
    });
    m.handle_command(fe::cmd_exit);
    // The thread refers to the local script and must be joined before that goes out of scope.
    // Destroying a std::thread that is still joinable would end the program.
    release.join();
    EXPECT_EQ(m.scanner, nullptr);
    // The first Exit had no task and wrote no status line, so the single entry belongs to this
    // one.
    EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "status 0 Canceling operation\u2026"), 1);
}

// Exit and the manager's end cancel every task and wait for the bodies,
// which use the manager: bodies that stop only on a cancel have seen it,
// and returned, by the time either is done.
TEST_F(states_test_t, exit_and_the_managers_end_cancel_every_task_and_wait_for_its_body)
{
    for (const bool by_exit : {true, false}) {
        SCOPED_TRACE(by_exit ? "Exit" : "the manager's end");
        frontend_t& m = make_manager();
        // The scripts are declared outside the inner block so that they outlive the tasks, and in
        // the second round the manager too. Their saw_cancel flags can then still be read after
        // everything has been torn down.
        task_script_t scan_script, copy_script, verify_script;
        scan_script.start(*(m.scanner = std::make_unique<filesystem_scanner_t>(*host, m.folders, m.log)));
        copy_script.start(*(m.copier = std::make_unique<filesystem_copier_t>(*host, m.folders, m.log)));
        verify_script.start(*(m.verifier = std::make_unique<install_verifier_t>(*host, m.folders, m.log)));
        {
            late_release_t release({&scan_script, &copy_script, &verify_script});
            if (by_exit) {
                m.handle_command(fe::cmd_exit);
                EXPECT_EQ(m.scanner, nullptr);
                EXPECT_EQ(m.copier, nullptr);
                EXPECT_EQ(m.verifier, nullptr);
            } else {
                // The host lives on after the manager. Its client pointer and its list of elements
                // are emptied first, so that it keeps no pointer into the manager being destroyed.
                host->ui_client = nullptr;
                host->ui.children.clear();
                manager.reset();
            }
        }
        EXPECT_TRUE(scan_script.saw_cancel.load());
        EXPECT_TRUE(copy_script.saw_cancel.load());
        EXPECT_TRUE(verify_script.saw_cancel.load());
    }
}

TEST_F(states_test_t, shortcut_keys)
{
    stdfs::create_directories(install_root() / "samplequest/floppy");
    frontend_t& m = make_manager();
    m.activate();
    struct row_t {
        SDL_Keycode sym;
        uint16_t mod;
        uint32_t from;
        uint32_t to;
    };
    // Keys with a modifier and plain letters are both covered. A plain letter is a hotkey of the
    // screen in view, which is why each row forces its starting screen: C, for example, opens the
    // details from the game list.
    const row_t rows[] = {
        {SDLK_F12, KMOD_LSHIFT, fe::state_games, fe::state_options},
        {SDLK_u, KMOD_RGUI, fe::state_games, fe::state_options},
        {SDLK_a, KMOD_LGUI, fe::state_options, fe::state_add_games},
        {SDLK_a, 0, fe::state_options, fe::state_add_games},  // the options screen's own hotkey
        {SDLK_o, 0, fe::state_games, fe::state_options},
        {SDLK_r, 0, fe::state_options, fe::state_games},
        {SDLK_ESCAPE, 0, fe::state_options, fe::state_games},
        {SDLK_c, 0, fe::state_games, fe::state_details},
    };
    for (const row_t& row : rows) {
        m.set_screen(row.from, true);
        key(row.sym, row.mod);
        EXPECT_EQ(m.state, row.to) << SDL_GetKeyName(row.sym);
    }
    m.set_screen(fe::state_games, true);
    key(SDLK_x, KMOD_LALT);
    // Nothing takes events off the queue between the two keys, so the counts add up: one quit
    // after Alt+X and two after the GUI key with F4.
    EXPECT_EQ(sdl.queued(SDL_QUIT), 1u);
    key(SDLK_F4, KMOD_LGUI);
    EXPECT_EQ(sdl.queued(SDL_QUIT), 2u);
}

TEST_F(states_test_t, details_arrows_step_copies_and_the_list_arrows_step_games)
{
    two_games();
    frontend_t& m = make_manager();
    m.activate();
    EXPECT_EQ(m.selected_game, 0u);
    key(SDLK_LEFT);  // from the first: wraps to the first as -1 does
    EXPECT_EQ(m.selected_game, 0u);
    key(SDLK_RIGHT);
    EXPECT_EQ(m.selected_game, 1u);
    // Going right from the last game wraps: with two games, 1 + 1 comes round to 0.
    key(SDLK_RIGHT);
    EXPECT_EQ(m.selected_game, 0u);
    ASSERT_EQ(m.games[0].title, "Sample Boot Disk");
    // Moves to game 1 before opening the details, because it has two copies and the arrow has
    // something to step to. Game 0 has only one.
    key(SDLK_RIGHT);
    m.handle_command(fe::cmd_configure_launch);
    ASSERT_EQ(m.state, fe::state_details);
    ASSERT_EQ(m.games[1].entries.size(), 2u);
    // The copy shown first is read and not assumed. With two copies, one step gives (variant + 1)
    // % 2, so 0 becomes 1 and 1 becomes 0.
    const uint32_t variant = m.selected_variant;
    key(SDLK_RIGHT);
    EXPECT_EQ(m.selected_variant, (variant + 1) % 2);
    EXPECT_EQ(m.selected_game, 1u);
    // The counter starts at one while selected_variant starts at zero, so variant 0 reads "Version
    // 1/2".
    EXPECT_EQ(m.details_counter.text, "Version " + std::to_string(m.selected_variant + 1) + "/2");
    EXPECT_EQ(m.screen.focused_id(), int32_t(fe::cmd_launch));
}

TEST_F(states_test_t, the_status_note_tells_releases_from_unrecognized_copies)
{
    put("sampleboot", {"BOOT.IMG"}, install_root() / "sampleboot/disk");
    // Both folders get the same file, so only the name tells the copies apart. The ending in
    // parentheses marks this one as unrecognized, and its digits come back in square brackets in
    // the variant's title.
    put("sampleboot", {"BOOT.IMG"}, install_root() / "sampleboot/disk(0000abcd)");
    frontend_t& m = make_manager();
    m.activate();
    m.handle_command(fe::cmd_configure_launch);
    ASSERT_EQ(m.games[0].entries.size(), 2u);
    // Picks the first copy explicitly, so the test does not depend on which one the details open
    // with.
    m.select_variant(0);
    EXPECT_EQ(m.details_note.text, "This game version is fully supported.");
    key(SDLK_RIGHT);
    EXPECT_EQ(m.details_variant.text, "360K disk [0000abcd]");
    // Without a support address in this build the note ends after its first sentence.
    EXPECT_EQ(m.details_note.text, "This game version is not recognized by VELMOX and has not been verified to work.");
    // The copy shown is remembered for the next visit.
    m.handle_command(fe::cmd_return);
    m.handle_command(fe::cmd_configure_launch);
    EXPECT_EQ(m.selected_variant_ref().key(), "sampleboot/disk(0000abcd)");
}

TEST_F(states_test_t, configure_buttons_act_as_the_host_menu_items)
{
    stdfs::create_directories(install_root() / "samplequest/floppy");
    frontend_t& m = make_manager();
    m.activate();
    m.handle_command(fe::cmd_configure_launch);
    ASSERT_NE(m.config_menu, nullptr);
    // On the details screen C turns to the configure tab, although on the game list the same key
    // opens the details. The tab hides the status note and puts the focus on its first option
    // button.
    key(SDLK_c);
    EXPECT_TRUE(m.configure_tab.selected);
    EXPECT_FALSE(m.details_note.visible);
    ASSERT_EQ(m.option_buttons[0].label.text, "Video card\u2026");
    EXPECT_TRUE(m.option_buttons[0].visible);
    EXPECT_EQ(m.screen.focused_id(), m.option_buttons[0].id);
    // Its labels carry no accelerators, and no title, separator or "Back" made a button.
    for (const ui_button_t& button : m.option_buttons) {
        EXPECT_EQ(button.label.text.find("*_"), std::string::npos);
        EXPECT_NE(button.id, int32_t(fe::cmd_close_menu));
    }
    key(SDLK_RETURN);  // as a click: the host opens the group's menu
    EXPECT_EQ(host->menu_stack.size(), 1u);
    m.handle_command(fe::cmd_close_menu);
    EXPECT_TRUE(host->menu_stack.empty());
    // Changing to the manage tab must hide the option buttons as well as show its own, and the
    // focus moves to the verify button so that it does not stay on a hidden one.
    key(SDLK_m);
    EXPECT_TRUE(m.verify_button.visible);
    EXPECT_FALSE(m.option_buttons[0].visible);
    EXPECT_EQ(m.screen.focused_id(), int32_t(fe::cmd_verify));
}

TEST_F(states_test_t, focus_moves_wrap_and_skip_what_cannot_take_it)
{
    stdfs::create_directories(install_root() / "samplequest/floppy");
    frontend_t& m = make_manager();
    m.activate();
    m.set_screen(fe::state_options, true);
    m.screen.set_focus(-1);
    key(SDLK_TAB);
    EXPECT_EQ(m.screen.focused_id(), 1000);
    key(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(m.screen.focused_id(), 1001);  // back from the first wraps to the last
    // These two buttons are the entries between 1000 and 1134 in the focus order. One is disabled
    // and the other hidden, and either is enough to be passed over, going down as well as up.
    m.reverify_button.set_disabled(true);
    m.install_folder_button.set_visible(false);
    m.screen.set_focus(1000);
    key(SDLK_DOWN);
    EXPECT_EQ(m.screen.focused_id(), 1134);
    key(SDLK_UP);
    EXPECT_EQ(m.screen.focused_id(), 1000);
    for (ui_element_t* child : m.screen.children)
        child->visible = false;
    key(SDLK_TAB);  // nothing can take it: the search ends
    // With every element hidden the search must stop after going round once. The focus then stays
    // where it was, on 1000.
    EXPECT_EQ(m.screen.focused_id(), 1000);
}

TEST_F(states_test_t, the_tooltip_names_the_hovered_game)
{
    two_games();
    frontend_t& m = make_manager();
    m.activate();
    // The first call settles whatever activation left behind, and its answer does not matter. From
    // then on true means that the tooltip changed and a redraw is due.
    m.update_tooltip();
    EXPECT_FALSE(m.update_tooltip());
    ui_bitmap_element_t& icon = *m.game_icons[1];
    m.screen.update_hover(icon.x + 2, icon.y + 2);
    EXPECT_TRUE(m.update_tooltip());
    EXPECT_TRUE(m.game_tooltip.visible);
    EXPECT_EQ(m.game_tooltip.text, m.games[1].title);
    // The tooltip's top edge lies on the icon's bottom edge.
    EXPECT_EQ(m.game_tooltip.y, icon.y + icon.height);
    EXPECT_FALSE(m.update_tooltip());  // within the same icon: no redraw
    m.screen.update_hover(5, 5);
    EXPECT_TRUE(m.update_tooltip());
    EXPECT_FALSE(m.game_tooltip.visible);
    EXPECT_FALSE(m.update_tooltip());
}

} // namespace
