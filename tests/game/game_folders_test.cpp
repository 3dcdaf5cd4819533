#include <gtest/gtest.h>

#include <algorithm>

#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "game/game_folders.h"
#include "game/game_preparation.h"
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
    EXPECT_EQ(list_install_folders(folders), std::vector<zul::string_t<char>>{copy.key()});
    EXPECT_TRUE(game_install_exists(folders, copy));
    EXPECT_EQ(game_data_path(folders, *desc), folder / "user/gamedata/game1");
    EXPECT_EQ(game_screenshot_path(folders, *desc), folder / "user/screenshots/game1");
}

// A replacement writes its copy beside the installed one and sets the old
// one aside; neither is listed, and a copy left aside by a program that
// stopped between the two renames is the installed one again at the next
// start, while one whose place holds a copy again stays for its removal.
TEST_F(game_folders_test_t, replacement_folders_are_not_copies_and_an_old_copy_left_aside_comes_back)
{
    const stdfs::path install = folder / "user/install/game1";
    EXPECT_EQ(staging_folder(install / "cd"), install / "cd~new");
    EXPECT_EQ(aside_folder(install / "cd"), install / "cd~old");
    for (const char* name : {"cd~new", "cd~old", "hd~old", "hd"})
        stdfs::create_directories(install / name);
    fs_test::write_host_file(install / "cd~old/GAME.EXE", "old");
    EXPECT_EQ(list_install_folders(folders), std::vector<zul::string_t<char>>{"game1/hd"});

    restore_copies_left_aside(folders);
    std::vector<zul::string_t<char>> listed = list_install_folders(folders);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<zul::string_t<char>>{"game1/cd", "game1/hd"}));
    EXPECT_EQ(fs_test::read_host_file(install / "cd/GAME.EXE"), "old");
    EXPECT_TRUE(stdfs::is_directory(install / "cd~new"));
    EXPECT_TRUE(stdfs::is_directory(install / "hd~old"));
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
