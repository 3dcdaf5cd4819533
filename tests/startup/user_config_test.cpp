/*
 * Builds folder trees under a temporary folder and checks which user folder, settings and game
 * definitions a command_line_t ends up with. The helpers lay out the files first, because the
 * choices are made while make_command_line runs; the tests then read the object's members. The
 * fixture points HOME into the temporary folder, so the preference folder falls inside it. Tests
 * that are not about the choice of user folder fix it with -userpath.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/filesystem_load_file.h"
#include "tests/startup/startup_test_support.h"
#include "tests/fs/zip_builder.h"

namespace {

using fs_test::write_host_file;
using startup_test::make_command_line;
namespace stdfs = std::filesystem;

// The single %s takes the configid in snprintf, so a further percent sign in this text would have
// to be doubled. The size of 4 is that of the "MZ.." file written as GAME.EXE further down.
constexpr const char* definition_text = R"json({ "name": "Game $(X)", "configid": "%s", "osenv": "bios", "variants": [
    { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ],
      "files": [ { "name": "GAME.EXE", "size": 4, "crc": "00000000" } ] } ] })json";

std::string definition(const char* configid)
{
    // snprintf cuts what does not fit, which would leave unfinished JSON; the text with the short
    // ids used here stays well below 512.
    char text[512];
    std::snprintf(text, sizeof text, definition_text, configid);
    return text;
}

fs_test::zip_member_t member(const char* name, const std::string& data)
{
    fs_test::zip_member_t made;
    made.name = name;
    made.data = data;
    return made;
}

void write_settings(const stdfs::path& folder, const char* value)
{
    // The folder has to exist before the save. load also names the file for save, which takes no
    // path, so it is called even when there is no config.json yet.
    stdfs::create_directories(folder);
    config_file_t settings;
    settings.load((folder / "config.json").c_str());
    settings.set_string("global", "marker", value);
    settings.save();
}

class user_config_t : public testing::Test {
protected:
    void SetUp() override
    {
        // getenv gives null for an unset variable, and its text may change once setenv runs, so a
        // copy is taken first.
        const char* home = std::getenv("HOME");
        saved_home = home ? home : "";
        setenv("HOME", (folder / "home").c_str(), 1);
        // If set, XDG_DATA_HOME would replace HOME/.local/share, the root that the order test
        // expects.
        unsetenv("XDG_DATA_HOME");
        stdfs::create_directories(folder / "home");
    }
    void TearDown() override { setenv("HOME", saved_home.c_str(), 1); }

    // The user folder and the "marker" setting that start-up chose.
    std::pair<std::string, std::string> load(const stdfs::path& program, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{program.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto command_line = make_command_line(args);
        return {command_line->user_folder.string(), command_line->settings.get_string("global", "marker", "")};
    }

    fs_test::temp_folder_t folder;
    std::string saved_home;
};

// Goes from the weakest place to the strongest and leaves each earlier config.json where it is, so
// every step shows the new place winning over those before it.
TEST_F(user_config_t, chooses_the_user_folder_in_order)
{
    const stdfs::path bundle = folder / "A/B.app/Contents/MacOS";
    stdfs::create_directories(bundle);
    const std::string preferences = (folder / "home/.local/share/Vessarine/VELMOX/").string();

    // With no config.json in any of the places the preference folder is still chosen, and the
    // marker reads as its empty default.
    EXPECT_EQ(load(bundle / "prog"), std::make_pair(preferences, std::string()));
    write_settings(preferences, "prefs");
    EXPECT_EQ(load(bundle / "prog"), std::make_pair(preferences, std::string("prefs")));

    write_settings(folder / "A", "bundle");
    // Three levels up from A/B.app/Contents/MacOS is A. The pair is compared as text, so the dots
    // must stay unresolved in the user folder.
    EXPECT_EQ(load(bundle / "prog"), std::make_pair((bundle / "../../..").string(), std::string("bundle")));

    write_settings(bundle, "beside");
    EXPECT_EQ(load(bundle / "prog"), std::make_pair(bundle.string(), std::string("beside")));

    write_settings(folder / "given", "given");
    EXPECT_EQ(load(bundle / "prog", {"-userpath", (folder / "given").string()}),
              std::make_pair((folder / "given").string(), std::string("given")));
}

TEST_F(user_config_t, noconfig_reads_and_writes_nothing)
{
    write_settings(folder / "user", "kept");
    {
        // The command line is destroyed at the end of this block, before the file is read again,
        // so a write made as late as its destruction would show too.
        auto command_line = make_command_line({(folder / "prog").string(), "-noconfig", "-userpath",
                                               (folder / "user").string()});
        EXPECT_STREQ(command_line->settings.get_string("global", "marker", ""), "");
        command_line->settings.set_string("global", "marker", "changed");
    }
    config_file_t settings;
    settings.load((folder / "user/config.json").c_str());
    EXPECT_STREQ(settings.get_string("global", "marker", ""), "kept");
}

// game1.json is in both places and the folder's copy hides the archive's, so archive1 must not
// appear; game2.json is only in the archive and still gets through.
TEST_F(user_config_t, resource_folder_comes_before_the_archive)
{
    const stdfs::path program = folder / "bin/prog";
    write_host_file(folder / "bin/ifs/json/game1.json", definition("folder1"));
    write_host_file(folder / "bin/prog.ifs",
                    fs_test::build_zip({member("json/game1.json", definition("archive1")), member("json/game2.json", definition("archive2"))}));
    auto command_line = make_command_line({program.string(), "-userpath", (folder / "user").string()});
    std::vector<std::string> ids;
    for (const auto& desc : command_line->catalogue.descs())
        ids.push_back(desc->configid);
    // Sorting keeps the check independent of the order in which the catalogue lists its games.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"archive2", "folder1"}));

    // The pattern goes by the JSON file's name: g*2 fits game2, while the configid archive2 has no
    // g at all.
    command_line = make_command_line({program.string(), "-userpath", (folder / "user").string(), "-filter", "g*2"});
    ASSERT_EQ(command_line->catalogue.descs().size(), 1u);
    EXPECT_EQ(command_line->catalogue.descs()[0]->configid, "archive2");
    command_line = make_command_line({program.string(), "-userpath", (folder / "user").string(), "-filter", "zz"});
    EXPECT_TRUE(command_line->catalogue.descs().empty());
}

TEST_F(user_config_t, a_game_defined_twice_beside_the_program_is_matched_once)
{
    write_host_file(folder / "bin/ifs/json/a.json", definition("same"));
    write_host_file(folder / "bin/ifs/json/b.json", definition("same"));
    write_host_file(folder / "bin/GAME.EXE", "MZ..");
    auto command_line = make_command_line({(folder / "bin/prog").string(), "-userpath", (folder / "user").string()});
    // Both definitions stay in the catalogue although they share an id; only the matches below are
    // reduced to one.
    ASSERT_EQ(command_line->catalogue.descs().size(), 2u);
    EXPECT_EQ(command_line->command_id, uint32_t(command_line_t::cmd_launch_program_folder));
    EXPECT_EQ(command_line->matches, std::vector<variant_ref_t>{command_line->catalogue.find("same/disk")});
}

TEST_F(user_config_t, archive_is_also_found_in_resources)
{
    write_host_file(folder / "Resources/prog.ifs", fs_test::build_zip({member("json/only.json", definition("only"))}));
    // On POSIX a path through MacOS/.. resolves only if MacOS exists.
    stdfs::create_directories(folder / "MacOS");
    auto command_line =
        make_command_line({(folder / "MacOS/prog").string(), "-userpath", (folder / "user").string()});
    ASSERT_EQ(command_line->catalogue.descs().size(), 1u);
    EXPECT_EQ(command_line->catalogue.descs()[0]->configid, "only");
}

} // namespace
