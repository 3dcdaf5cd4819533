#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/game_folders.h"
#include "game/game_preparation.h"
#include "game/replacement_lock.h"
#include "game/system_desc.h"
#include "lib/config_file.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"

namespace {

namespace stdfs = std::filesystem;

class game_folders_test_t : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string text = R"json({ "name": "Game", "configid": "game1", "osenv": "bios",
            "variants": [ { "name": "CD", "id": "cd", "anchorfiles": [ "GAME.EXE" ] } ] })json";
        desc = std::make_unique<system_desc_t>(text.data(), text.size());
    }

    fs_test::temp_folder_t folder;
    config_file_t settings;
    filesystem_collection_t resources;
    user_folders_t folders{folder / "user", folder / "bin", settings, resources};
    std::unique_ptr<system_desc_t> desc;
};

TEST_F(game_folders_test_t, install_folders_follow_the_setting)
{
    const variant_ref_t copy{desc.get(), &desc->variants[0], 0x1F};
    EXPECT_EQ(game_install_path(folders, copy), folder / "user/install/game1/cd(0000001f)");
    settings.set_string("global", "installpath", (folder / "Games/Lib").c_str());
    EXPECT_EQ(game_install_path(folders, copy), folder / "Games/Lib/game1/cd(0000001f)");
    EXPECT_EQ(default_install_folder(folders), folder / "user/install");
    EXPECT_TRUE(list_install_folders(folders).empty());
    EXPECT_FALSE(game_install_exists(folders, copy));

    stdfs::create_directories(folder / "Games/Lib/game1/cd(0000001f)");
    fs_test::write_host_file(folder / "Games/Lib/game1/file.txt", "ignored");
    fs_test::write_host_file(folder / "Games/Lib/loose.txt", "ignored");
    // What an original installer's run writes is no game's, while it runs
    // and once it is gone.
    stdfs::create_directories(folder / "Games/Lib/~installtemp-12-0/GAME");
    stdfs::create_directories(folder / "Games/Lib/~installtemp/GAME");
    EXPECT_EQ(list_install_folders(folders), std::vector<zul::string_t<char>>{copy.key()});
    EXPECT_TRUE(game_install_exists(folders, copy));
    EXPECT_EQ(game_data_path(folders, *desc), folder / "user/gamedata/game1");
    EXPECT_EQ(game_screenshot_path(folders, *desc), folder / "user/screenshots/game1");
}

// What a stop leaves at each instant of a replacement, of the take-back of
// a new copy that failed its checks, and of an uninstall: the folders beside
// the copy "cd", each holding a file whose text says which copy it is. No
// state shows a folder of a replacement in the list; the next start leaves
// exactly one whole copy (or none) and nothing beside it, and once that copy
// is removed as Uninstall removes it, a further start brings nothing back.
TEST_F(game_folders_test_t, every_state_a_stop_leaves_ends_in_one_whole_copy_or_none)
{
    const stdfs::path game = folder / "user/install/game1";
    EXPECT_EQ(staging_folder(game / "cd"), game / "cd~new");
    EXPECT_EQ(aside_folder(game / "cd"), game / "cd~old");
    EXPECT_EQ(removal_folder(game / "cd~old"), game / "cd~old~trash");
    struct row_t {
        const char* instant;
        std::map<std::string, std::string> left;  // folder name: its copy
        const char* copy;                        // what "cd" holds after the start, or nullptr
    } rows[] = {
        {"while the new copy is written", {{"cd", "old"}, {"cd~new", "part"}}, "old"},
        {"a first install before its move", {{"cd~new", "new"}}, nullptr},
        {"between the two renames", {{"cd~new", "new"}, {"cd~old", "old"}}, "old"},
        {"after the new copy is moved in, before it passed", {{"cd", "new"}, {"cd~old", "old"}}, "old"},
        {"while the old copy is removed", {{"cd", "new"}, {"cd~old~trash", "part"}}, "new"},
        {"after the failed copy is set for removal", {{"cd~trash", "failed"}, {"cd~old", "old"}}, "old"},
        {"while the failed copy is removed", {{"cd", "old"}, {"cd~trash", "part"}}, "old"},
        {"while a leftover new copy is removed", {{"cd", "old"}, {"cd~new~trash", "part"}}, "old"},
        {"while an uninstall removes the copy", {{"cd~trash", "part"}}, nullptr},
        {"two stops, one after the other",
         {{"cd~new", "new"}, {"cd~new~trash", "part"}, {"cd~old", "old"}, {"cd~old~trash", "part"}}, "old"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.instant);
        stdfs::remove_all(folder / "user/install");
        for (const auto& [name, text] : row.left)
            fs_test::write_host_file(game / name / "GAME.EXE", text);
        fs_test::write_host_file(game / "hd/GAME.EXE", "other");
        std::vector<zul::string_t<char>> listed = list_install_folders(folders);
        std::sort(listed.begin(), listed.end());
        std::vector<zul::string_t<char>> expected{"game1/hd"};
        if (row.left.count("cd"))
            expected.insert(expected.begin(), "game1/cd");
        EXPECT_EQ(listed, expected);

        finish_replacements(folders);
        std::set<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(game))
            names.insert(entry.path().filename().string());
        const std::set<std::string> expected_names =
            row.copy ? std::set<std::string>{"cd", "hd"} : std::set<std::string>{"hd"};
        EXPECT_EQ(names, expected_names);
        if (row.copy)
            EXPECT_EQ(fs_test::read_host_file(game / "cd/GAME.EXE"), row.copy);
        EXPECT_EQ(fs_test::read_host_file(game / "hd/GAME.EXE"), "other");

        remove_installed_copy(folders, game / "cd");
        finish_replacements(folders);
        EXPECT_EQ(list_install_folders(folders), std::vector<zul::string_t<char>>{"game1/hd"});
        EXPECT_EQ(std::distance(stdfs::directory_iterator(game), stdfs::directory_iterator()), 1);
    }
}

// Uninstall takes what a replacement left beside the copy with it, the copy
// last; a failed new copy gives its place back to the old one, and to
// nothing, with its game's folder, when there was none.
TEST_F(game_folders_test_t, uninstall_and_take_back_leave_nothing_beside_the_copy)
{
    const stdfs::path game = folder / "user/install/game1";
    for (const char* name : {"cd", "cd~new", "cd~old", "cd~old~trash"})
        fs_test::write_host_file(game / name / "GAME.EXE", name);
    remove_installed_copy(folders, game / "cd");
    EXPECT_TRUE(stdfs::is_empty(game));

    fs_test::write_host_file(game / "cd/GAME.EXE", "failed");
    fs_test::write_host_file(game / "cd~old/GAME.EXE", "old");
    EXPECT_TRUE(take_back_replacement(folders, game / "cd"));
    EXPECT_EQ(fs_test::read_host_file(game / "cd/GAME.EXE"), "old");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(game), stdfs::directory_iterator()), 1);

    fs_test::write_host_file(folder / "user/install/game2/cd/GAME.EXE", "failed");
    EXPECT_TRUE(take_back_replacement(folders, folder / "user/install/game2/cd"));
    EXPECT_FALSE(stdfs::exists(folder / "user/install/game2"));

    // An install folder set to the home folder is no place to delete in.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", (folder / "home").c_str(), 1);
    fs_test::write_host_file(folder / "home/mine/cd~new/GAME.EXE", "mine");
    settings.set_string("global", "installpath", (folder / "home").c_str());
    finish_replacements(folders);
    discard_folder(folders, folder / "home/mine/cd~new");
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(fs_test::read_host_file(folder / "home/mine/cd~new/GAME.EXE"), "mine");
}

// While another process replaces a copy of a game (here another holder of
// its lock), what looks left over may still be written or put back: a start
// leaves that game alone and ends what stopped replacements left in others.
TEST_F(game_folders_test_t, a_start_leaves_a_replacement_under_way_alone)
{
    const stdfs::path game = folder / "user/install/game1";
    const stdfs::path other = folder / "user/install/game2";
    for (const stdfs::path& copy : {game / "cd", other / "cd"}) {
        fs_test::write_host_file(copy / "GAME.EXE", "new");
        fs_test::write_host_file(aside_folder(copy) / "GAME.EXE", "old");
    }
    {
        const replacement_lock_t replacing(game / "cd");
        ASSERT_TRUE(replacing.held());
        EXPECT_TRUE(replacing.covers(game / "hd"));
        EXPECT_FALSE(replacing.covers(other / "cd"));
        EXPECT_FALSE(replacement_lock_t(game / "hd").held());
        EXPECT_TRUE(replacement_lock_t(other / "cd").held());
        finish_replacements(folders);
        EXPECT_EQ(fs_test::read_host_file(game / "cd~old/GAME.EXE"), "old");
        EXPECT_EQ(fs_test::read_host_file(game / "cd/GAME.EXE"), "new");
        EXPECT_FALSE(stdfs::exists(other / "cd~old"));
    }
    finish_replacements(folders);
    EXPECT_FALSE(stdfs::exists(game / "cd~old"));
    EXPECT_EQ(fs_test::read_host_file(game / "cd/GAME.EXE"), "old");
    // The lock files stay, beside the games' folders, and list as no copy.
    EXPECT_TRUE(stdfs::is_regular_file(folder / "user/install/game1~lock"));
    std::vector<zul::string_t<char>> listed = list_install_folders(folders);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<zul::string_t<char>>{"game1/cd", "game2/cd"}));
}

TEST_F(game_folders_test_t, preparation_starts_from_the_game_folders)
{
    fs_test::fake_host_t host;
    game_preparation_t game(host, folders, variant_ref_t{desc.get(), &desc->variants[0], 0});
    EXPECT_EQ(game.install_path, (folder / "user/install/game1/cd").string());
    EXPECT_EQ(game.data_path, (folder / "user/gamedata/game1").string());
    EXPECT_EQ(game.resources, &resources);
}

TEST_F(game_folders_test_t, midi_settings_by_device_bits)
{
    fs_test::fake_host_t host;
    game_preparation_t game(host, settings, variant_ref_t{desc.get(), &desc->variants[0], 0}, "", "");
    {
        config_section_t section(settings, "game1");
        set_midi_config(section, 0x30, "mt32 port");
        set_midi_config(section, 0x20, "gm port");
        set_midi_config(section, 0x04, "nothing");
    }
    EXPECT_EQ(get_midi_config(game, 0x30), "mt32 port");
    EXPECT_EQ(get_midi_config(game, 0x20), "gm port");
    EXPECT_EQ(get_midi_config(game, 0), "");
    game.audiohw = 0x10;
    EXPECT_EQ(get_midi_config(game, 0), "mt32 port");
    EXPECT_EQ(settings.enumerate("config/game1", "").size(), 2u);
}

TEST_F(game_folders_test_t, sound_data_places_in_order)
{
    fs_test::write_host_file(folder / "user/sounddata/a.sf2", "user");
    fs_test::write_host_file(folder / "bin/a.sf2", "program");
    fs_test::write_host_file(folder / "ifs/sounddata/b.sf2", "resources");
    resources.mount("I:\\", folder / "ifs", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    for (bool with_resources_folder : {false, true}) {
        if (with_resources_folder)
            fs_test::write_host_file(folder / "Resources/c.sf2", "beside");
        filesystem_collection_t collection;
        mount_sound_data(collection, folders);
        EXPECT_EQ(collection.resolve_all("C:\\", true).size(), with_resources_folder ? 4u : 3u);
        std::vector<filesystem_base_t::dirent_t> entries;
        collection.list("C:\\*.sf2", entries, false);
        EXPECT_EQ(entries.size(), with_resources_folder ? 3u : 2u);
        EXPECT_EQ(filesystem_load_file(collection, "C:\\a.sf2", 100).size(), 4u);
    }
}

} // namespace
