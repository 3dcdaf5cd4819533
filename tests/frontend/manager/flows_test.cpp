#include "tests/frontend/manager/fixture.h"

namespace {

using namespace frontend_test;
using fe = frontend_t;

class flows_test_t : public fixture_t {
protected:
    frontend_t& started()
    {
        frontend_t& m = make_manager();
        m.activate();
        return m;
    }
    // Drops the folder and settles on the first result.
    void drop(const stdfs::path& folder)
    {
        manager->drop_files({folder.string()});
        settle();
    }
    std::string text() const { return manager->message_text.text; }
};

TEST_F(flows_test_t, a_dropped_folder_is_offered_installed_verified_and_selected)
{
    put_floppy(t / "drop");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer) << text();
    EXPECT_EQ(text(), "*[Found an exact match]*.\nAll necessary files are present.\n\nSelect \u201cInstall This "
                      "Game\u201d to copy game files.");
    EXPECT_EQ(m.message_text.link_targets, std::vector<std::string>{(t / "drop").string()});
    EXPECT_EQ(m.message_title.text, "Sample Quest; Floppy");
    EXPECT_TRUE(m.install_button.visible);
    EXPECT_EQ(m.install_button.label.text, "*_I_*nstall This Game");
    EXPECT_EQ(m.screen.focused_id(), int32_t(fe::cmd_install));
    key(SDLK_i);
    EXPECT_EQ(m.state, fe::state_copying);
    settle();
    EXPECT_EQ(m.state, fe::state_details);
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/QUEST.EXE"));
    ASSERT_EQ(m.games.size(), 1u);
    EXPECT_TRUE(m.games[0].has_new);
    EXPECT_TRUE(m.games[0].entries[0].is_new);
    EXPECT_EQ(m.selected_variant_ref().key(), "samplequest/floppy");
    config_section_t section = host->settings_group();
    EXPECT_STREQ(section.get_string("lasticon", ""), "samplequest.png");
    EXPECT_STREQ(section.get_string("lastvariant/samplequest.png", ""), "samplequest/floppy");
}

TEST_F(flows_test_t, installing_again_asks_first_and_escape_copies_nothing)
{
    put_floppy(t / "drop");
    put_floppy(install_root() / "samplequest/floppy");
    fs_test::write_host_file(install_root() / "samplequest/floppy/SAVE.DAT", "keep");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer);
    EXPECT_EQ(m.install_button.label.text, "Re*_i_*nstall This Game");
    EXPECT_TRUE(text().ends_with("This game is already installed.\nSelect \u201cReinstall This Game\u201d to "
                                 "re-copy game files."));
    m.handle_command(fe::cmd_install);
    EXPECT_EQ(box_title(), "OVERWRITE EXISTING INSTALL?");
    key(SDLK_ESCAPE);
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_EQ(m.state, fe::state_games);
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/SAVE.DAT"));
}

TEST_F(flows_test_t, a_cancelled_copy_leaves_nothing)
{
    put_floppy(t / "drop");
    put_floppy(install_root() / "samplequest/floppy");
    frontend_t& m = started();
    drop(t / "drop");
    m.handle_command(fe::cmd_install);
    ASSERT_EQ(box_title(), "OVERWRITE EXISTING INSTALL?");
    // The copy starts with its cancel flag already set. The old copy must be
    // gone by then: once the copy runs, it may make the folder again.
    asynchronous_task_t& copy = *m.copier;
    bool removed_before_copy = false;
    copy.launcher = [&copy, &removed_before_copy, this](std::function<bool()> runner) {
        removed_before_copy = !stdfs::exists(install_root() / "samplequest/floppy");
        copy.cancel();
        return std::async(std::launch::async, std::move(runner));
    };
    answer(0);
    EXPECT_TRUE(removed_before_copy);
    settle();
    EXPECT_EQ(m.state, fe::state_copy_done);
    EXPECT_EQ(text(), "Operation cancelled.");
    EXPECT_FALSE(stdfs::exists(install_root() / "samplequest/floppy"));
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.copier, nullptr);
}

TEST_F(flows_test_t, an_unfamiliar_set_goes_to_a_tagged_folder)
{
    put_floppy_disks(t / "drop");
    fs_test::write_host_file(t / "drop/MUSIC.DAT", std::string(3000, 'm'));  // right size, other contents
    put_floppy(install_root() / "samplequest/floppy");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer) << text();
    EXPECT_TRUE(text().starts_with("*[Found an unfamiliar set of matching files]*")) << text();
    const variant_ref_t ref = m.scanner->results[m.scan_index].variant;
    ASSERT_NE(ref.copy_tag, 0u);
    m.handle_command(fe::cmd_install);
    settle();
    char tagged[32];
    std::snprintf(tagged, sizeof tagged, "floppy(%08x)", ref.copy_tag);
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest" / tagged / "QUEST.EXE"));
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/README.TXT"));
    EXPECT_EQ(m.unrecognized, std::vector<std::string>{"samplequest/" + std::string(tagged)});
    // The flow ends on the new copy, which names its tag.
    ASSERT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.details_variant.text, "Floppy [" + std::string(tagged).substr(7, 8) + "]");
    EXPECT_EQ(m.details_counter.text, "Version " + std::to_string(m.selected_variant + 1) + "/2");
    EXPECT_TRUE(m.prev_variant_button.visible);
}

TEST_F(flows_test_t, file_details_are_sent_only_after_consent)
{
    for (const bool agree : {true, false}) {
        SCOPED_TRACE(agree);
        stdfs::remove_all(install_root());
        put_floppy_disks(t / "drop");
        fs_test::write_host_file(t / "drop/MUSIC.DAT", std::string(3000, 'm'));
        host->sends = true;
        host->reports.clear();
        frontend_t& m = started();
        drop(t / "drop");
        m.handle_command(fe::cmd_install);
        ASSERT_EQ(box_title(), "SEND FILE DETAILS?");
        EXPECT_NE(box_text().find("MUSIC.DAT"), std::string::npos);
        EXPECT_EQ(m.state, fe::state_scan_offer);
        EXPECT_TRUE(host->reports.empty());
        if (agree)
            key(SDLK_s);
        else
            key(SDLK_ESCAPE);
        EXPECT_EQ(host->reports.size(), agree ? 1u : 0u);
        EXPECT_EQ(m.state, fe::state_copying);
        settle();
    }
    // A host that would not send asks nothing.
    stdfs::remove_all(install_root());
    host->sends = false;
    frontend_t& m = started();
    drop(t / "drop");
    m.handle_command(fe::cmd_install);
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_EQ(m.state, fe::state_copying);
    settle();
    EXPECT_TRUE(host->reports.empty());
}

TEST_F(flows_test_t, several_results_are_numbered_and_offered_in_turn)
{
    put_floppy_disks(t / "drop/floppy");
    put("sampleboot", {"BOOT.IMG"}, t / "drop/boot");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer) << text();
    ASSERT_EQ(m.scanner->results.size(), 2u);
    EXPECT_TRUE(text().starts_with("ITEM #1 of 2\n\n*[Found an exact match]*")) << text();
    key(SDLK_s);  // skip
    EXPECT_EQ(m.state, fe::state_scan_offer);
    EXPECT_TRUE(text().starts_with("ITEM #2 of 2\n\n")) << text();
    key(SDLK_i);
    settle();
    EXPECT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.games.size(), 1u);
    EXPECT_EQ(m.games[0].entries.size(), 1u);
    EXPECT_EQ(m.message_text.link_targets.size(), 1u);
}

TEST_F(flows_test_t, a_drop_without_games_says_so)
{
    fs_test::write_host_file(t / "drop/NOTES.TXT", "nothing here");
    frontend_t& m = started();
    drop(t / "drop");
    EXPECT_EQ(m.state, fe::state_scan_message);
    EXPECT_EQ(text(), "Sorry, VELMOX was unable to recognize any complete games in the provided folders or image "
                      "files.");
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.state, fe::state_add_games);
}

TEST_F(flows_test_t, reverify_renames_offers_and_confirms)
{
    put_floppy(install_root() / "samplequest/cd");  // the floppy copy under another name
    fs_test::write_host_file(install_root() / "junk/folder/FILE.TXT", "x");
    frontend_t& m = started();
    ASSERT_EQ(m.unrecognized, std::vector<std::string>{"junk/folder"});
    m.set_screen(fe::state_options, true);
    m.handle_command(fe::cmd_reverify);
    ASSERT_EQ(box_title(), "RE-VERIFY WHICH GAMES?");
    EXPECT_EQ(box_text(), "VELMOX detected 2 total games, 1 of which is not recognized as official releases.\n\nDo "
                          "you want to re-verify all installed games or just the unrecognized ones?");
    key(SDLK_ESCAPE);  // the last button: all games
    ASSERT_EQ(m.verify_folders.size(), 2u);
    settle();
    // Folders come in the host's order; answer each as it comes.
    for (int step = 0; step < 2; ++step) {
        if (m.state == fe::state_reverify_message) {
            EXPECT_TRUE(text().starts_with("The game directory identified as\n\n*[Sample Quest; CD-ROM]*"));
            EXPECT_TRUE(text().ends_with(" has been re-identified as:"));
            EXPECT_EQ(m.message_title.text, "Sample Quest; Floppy");
            EXPECT_TRUE(stdfs::exists(install_root() / "samplequest/floppy/QUEST.EXE"));
            EXPECT_FALSE(stdfs::exists(install_root() / "samplequest/cd"));
            m.handle_command(fe::cmd_skip_folder);
        } else {
            ASSERT_EQ(m.state, fe::state_reverify_offer);
            EXPECT_EQ(text(), "The install directory\n\n*[junk/folder]*\n\n does not contain any recognized games. Do "
                              "you want to delete it?");
            EXPECT_EQ(m.message_text.link_targets[0], (install_root() / "junk/folder").string());
            key(SDLK_d);
            EXPECT_FALSE(stdfs::exists(install_root() / "junk/folder"));
        }
        settle();
    }
    // The flow ends on the copy moved into place.
    ASSERT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.selected_variant_ref().key(), "samplequest/floppy");

    m.handle_command(fe::cmd_verify);
    settle();
    EXPECT_EQ(m.state, fe::state_reverify_message);
    EXPECT_EQ(text(), "This game has been verified successfully.");
    m.handle_command(fe::cmd_skip_folder);
    EXPECT_EQ(m.state, fe::state_details);
}

TEST_F(flows_test_t, a_game_defined_twice_is_found_and_identified_once)
{
    // The definitions read a second time: the later files take over every key.
    command_line->catalogue.load(command_line->resources, "I:\\json\\*.json");
    ASSERT_EQ(command_line->catalogue.descs().size(), 6u);
    put_floppy(t / "drop");
    frontend_t& m = started();
    drop(t / "drop");
    ASSERT_EQ(m.state, fe::state_scan_offer);
    ASSERT_EQ(m.scanner->results.size(), 1u);
    const variant_ref_t current = command_line->catalogue.find("samplequest/floppy");
    EXPECT_EQ(m.scanner->results[0].variant, current);
    m.handle_command(fe::cmd_install);
    settle();
    // The copy the verifier names is the one the game list holds.
    ASSERT_EQ(m.state, fe::state_details);
    EXPECT_EQ(m.selected_variant_ref(), current);
    ASSERT_EQ(m.games.size(), 1u);
    EXPECT_EQ(m.games[0].entries.size(), 1u);
}

TEST_F(flows_test_t, a_cancel_drops_the_folders_not_yet_verified)
{
    for (const char* name : {"a/1", "b/2", "c/3", "d/4", "e/5"})
        fs_test::write_host_file(install_root() / name / "X.TXT", "x");
    frontend_t& m = started();
    m.reverify_begin({"a/1", "b/2", "c/3", "d/4", "e/5"});
    settle();
    ASSERT_EQ(m.state, fe::state_reverify_offer);
    key(SDLK_RETURN);  // the first focus is "Delete Folder"
    EXPECT_FALSE(stdfs::exists(install_root() / "a/1"));
    settle();
    ASSERT_EQ(m.state, fe::state_reverify_offer);
    m.handle_command(fe::cmd_skip_folder);
    ASSERT_EQ(m.state, fe::state_reverifying);
    EXPECT_EQ(m.verifier->index, 3u);
    EXPECT_EQ(m.verifier->total, 5u);
    m.handle_command(fe::cmd_cancel);
    settle();
    EXPECT_EQ(m.state, fe::state_reverify_done);
    EXPECT_EQ(text(), "Verification cancelled.");
    EXPECT_EQ(m.verify_folders.size(), 3u);
    m.handle_command(fe::cmd_next);
    EXPECT_EQ(m.state, fe::state_add_games);
    EXPECT_TRUE(stdfs::exists(install_root() / "e/5"));
}

TEST_F(flows_test_t, uninstall_one_copy_then_the_last)
{
    put_floppy(install_root() / "samplequest/floppy");
    put("samplequest", {"QUESTCD.EXE", "CDDA.SOU"}, install_root() / "samplequest/cd");
    frontend_t& m = started();
    m.handle_command(fe::cmd_configure_launch);
    ASSERT_EQ(m.state, fe::state_details);
    ASSERT_EQ(m.games[0].entries.size(), 2u);
    const std::string first = m.selected_variant_ref().key();
    m.handle_command(fe::cmd_uninstall);
    ASSERT_EQ(box_title(), "UNINSTALL GAME?");
    key(SDLK_c);
    EXPECT_EQ(m.games[0].entries.size(), 2u);
    m.handle_command(fe::cmd_uninstall);
    key(SDLK_u);
    EXPECT_FALSE(stdfs::exists(install_root() / first));
    EXPECT_TRUE(stdfs::exists(install_root() / "samplequest"));
    EXPECT_EQ(m.state, fe::state_details);
    ASSERT_EQ(m.games[0].entries.size(), 1u);
    EXPECT_FALSE(m.prev_variant_button.visible);
    m.handle_command(fe::cmd_uninstall);
    answer(0);
    EXPECT_TRUE(m.games.empty());
    EXPECT_EQ(m.state, fe::state_add_games);
}

TEST_F(flows_test_t, install_folder_drops)
{
    stdfs::create_directories(t / "games");
    stdfs::create_directories(t / "more");
    frontend_t& m = started();
    m.set_screen(fe::state_install_folder, true);
    m.drop_files({(t / "games").string(), (t / "more").string()});
    EXPECT_EQ(box_title(), "SINGLE FOLDER REQUIRED");
    answer(0);
    for (const stdfs::path& refused : {t / "home", stdfs::path("/"), t / "user", t.root})
    {
        m.drop_files({refused.string()});
        EXPECT_EQ(box_title(), "UNSUITABLE FOLDER") << refused;
        answer(0);
        EXPECT_EQ(m.state, fe::state_install_folder);
    }
    m.drop_files({(t / "games").string()});
    EXPECT_EQ(box_title(), "OPERATION SUCCESSFUL");
    EXPECT_EQ(box_text(), "The new installation folder has been set.");
    answer(0);
    EXPECT_EQ(install_folder(m.folders), t / "games");
    EXPECT_EQ(m.state, fe::state_add_games);

    // With games installed: two buttons, and "View Folders" opens both.
    put_floppy(t / "more/samplequest/floppy");
    m.refresh_game_list(false);
    m.set_screen(fe::state_install_folder, true);
    m.drop_files({(t / "more").string()});
    EXPECT_EQ(host->dialog_stack.back().box->button_count(), 0 + 1);  // no games in the old folder yet
    answer(0);
    EXPECT_EQ(m.state, fe::state_games);
    m.set_screen(fe::state_install_folder, true);
    m.drop_files({(t / "games").string()});
    ASSERT_EQ(host->dialog_stack.back().box->button_count(), 2);
    key(SDLK_v);
    EXPECT_EQ(host->opened, (std::vector<stdfs::path>{t / "more", t / "games"}));
    // Reset to Default while the default is in use: straight to the list.
    m.set_screen(fe::state_install_folder, true);
    m.handle_command(fe::cmd_reset_folder);
    answer(1);
    m.set_screen(fe::state_install_folder, true);
    m.handle_command(fe::cmd_reset_folder);
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_EQ(m.state, fe::state_add_games);
    // A drop while a task runs is refused.
    m.set_screen(fe::state_copying, true);
    m.drop_files({(t / "games").string()});
    EXPECT_EQ(box_title(), "OPERATION IN PROGRESS");
}

TEST_F(flows_test_t, a_soundfont_dropped_with_a_game_folder_is_imported_alone)
{
    put_floppy_disks(t / "drop");
    fs_test::write_host_file(t / "Music.sf2", "RIFF");
    frontend_t& m = started();
    m.drop_files({(t / "drop").string(), (t / "Music.sf2").string()});
    EXPECT_EQ(m.state, fe::state_importing);
    settle();
    EXPECT_TRUE(box_text().starts_with("Successfully imported 1 sound font.\n\n")) << box_text();
    EXPECT_EQ(m.scanner, nullptr);
}

TEST_F(flows_test_t, two_soundfonts_are_imported_from_c_and_d)
{
    fs_test::write_host_file(t / "fonts/Music.SF2", "RIFF one");
    fs_test::write_host_file(t / "fonts/other.sf2", "RIFF two");
    frontend_t& m = started();
    m.drop_files({(t / "fonts/Music.SF2").string(), (t / "fonts/other.sf2").string()});
    ASSERT_EQ(m.state, fe::state_importing);
    EXPECT_EQ(m.import_list[0].first.text(), "C:\\Music.SF2");
    EXPECT_EQ(m.import_list[1].first.text(), "D:\\other.sf2");
    EXPECT_EQ(m.message_title.text, "Copying sound data");
    settle();
    EXPECT_EQ(box_title(), "OPERATION SUCCESSFUL");
    EXPECT_TRUE(box_text().starts_with("Successfully imported 2 sound fonts.\n\n")) << box_text();
    EXPECT_EQ(fs_test::read_host_file(t / "user/sounddata/Music.SF2"), "RIFF one");
    EXPECT_EQ(m.state, fe::state_add_games);
    // A folder of soundfonts is no import: it is scanned.
    answer(0);
    m.drop_files({(t / "fonts").string()});
    EXPECT_EQ(m.state, fe::state_scanning);
    settle();
}

} // namespace
