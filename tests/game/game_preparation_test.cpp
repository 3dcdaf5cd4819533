/*
 * Checks how a game definition, its chosen variant and the saved settings become a launch:
 * variables, mounted drives, disc sets, options and generated files. Each test passes JSON
 * fragments to the fixture, which wraps them in a full definition, parses it and runs the
 * preparation on real folders below a temporary one. The results are then read from the prepared
 * object and its drives, or from the message of the exception. Settings live in the fixture, so a
 * choice saved by one preparation is seen by the next in the same test.
 */
#include <gtest/gtest.h>

#include "game/filesystem_load_file.h"
#include "game/game_preparation.h"
#include "game/system_desc.h"
#include "lib/config_file.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"

namespace {

using fs_test::write_host_file;
namespace stdfs = std::filesystem;

// Reads at most 100 bytes. A file that is not there gives empty text, which the disc tests use to
// show that a file is out of sight.
std::string filesystem_load_file_text(filesystem_base_t& filesystem, const char* path)
{
    std::vector<uint8_t> bytes = filesystem_load_file(filesystem, path, 100);
    return std::string(bytes.begin(), bytes.end());
}

class game_preparation_test_t : public testing::Test {
protected:
    // A definition whose "mount" list and top-level keys are given; paths
    // refer to the test folder through $(ROOT).
    std::unique_ptr<game_preparation_t> prepare(const std::string& mounts, const std::string& keys = "",
                                                const std::string& variant_vars = "{}")
    {
        // The folder path goes into the JSON unescaped, so it must hold no quote or backslash.
        // VGA_NAME and LEVEL are set here at the lowest layer so that tests can see which layers
        // override them.
        const std::string text = R"json({ "name": "Game", "configid": "game", "osenv": "bios",
            "vars": { "ROOT": ")json" + folder.root.string() + R"json(", "VGA_NAME": "mine", "LEVEL": "def" },
            "mount": [ )json" + mounts + " ]" + keys + R"json(,
            "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ], "vars": )json" +
                                 variant_vars + " } ] }";
        // The variant reference below points into this definition, and a further call frees it. A
        // game from an earlier call must therefore not use its definition after that.
        desc = std::make_unique<system_desc_t>(text.data(), text.size());
        auto made = std::make_unique<game_preparation_t>(host, settings, variant_ref_t{desc.get(), &desc->variants[0], 0},
                                                         install_path.c_str(), "/data");
        made->prepare();
        return made;
    }

    // Empty when the preparation succeeds; the prepared game is dropped at once, but folders it
    // made and settings it saved remain.
    std::string error_of(const std::string& mounts, const std::string& keys = "")
    {
        try {
            prepare(mounts, keys);
        } catch (const zul::string_exception_t& e) {
            return e.what();
        }
        return "";
    }

    fs_test::temp_folder_t folder;
    std::string install_path = "/install";
    fs_test::fake_host_t host;
    config_file_t settings;
    std::unique_ptr<system_desc_t> desc;
};

TEST_F(game_preparation_test_t, variables_layer_built_ins_variant_and_mounts)
{
    write_host_file(folder / "c/GAME.EXE", "x");
    auto game = prepare(R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)/c", "vars": { "LEVEL": "mount" } })json",
                        R"json(, "rootpath": "C:\\$(LEVEL)", "machine": "$(MACHINE)", "win32crop": "True",
                        "environment": { "E": "1", "$(EN)": "$(INSTALLPATH)" })json",
                        R"json({ "LEVEL": "variant", "MACHINE": "tandy", "INSTALLPATH": "ignored", "EN": "E" })json");
    // Built-in names win over the definition ("mine") and the variant ("ignored"). LEVEL is set
    // three times, as def, variant and mount, and the mount's value wins; the root path shows it
    // too, so it is expanded after the mounts are made.
    EXPECT_EQ(game->vars["VGA_NAME"], "VGA (16/256 colors)");
    EXPECT_EQ(game->vars["INSTALLPATH"], "/install");
    EXPECT_EQ(game->vars["CMS_NAME"], "GameBlaster (2\xC3\x97SAA1099)");
    EXPECT_EQ(game->vars["LEVEL"], "mount");
    EXPECT_EQ(game->root_path.text(), "C:\\mount");
    EXPECT_TRUE(game->tandy);
    // The definition says "True" with a capital, which does not switch the flag on.
    EXPECT_FALSE(game->win32crop);
    // Names are expanded as well as values: $(EN) becomes E, so the second entry replaces the
    // first and one variable is left.
    EXPECT_EQ(game->environment, (std::map<zul::string_t<char>, zul::string_t<char>>{{"E", "/install"}}));
    EXPECT_EQ(game->title, "Game; Disk");
    EXPECT_TRUE(game->drives.exists("C:\\GAME.EXE"));
    // What the machine and the host read of the launch.
    const system_config_t& config = *game;
    // The configuration points at members of the prepared game, so it is usable only as long as
    // that game lives.
    EXPECT_EQ(config.filesystems, &game->drives);
    EXPECT_EQ(config.vars, &game->vars);
    EXPECT_EQ(config.host, &host);
    EXPECT_EQ(config.desc, desc.get());
    EXPECT_EQ(config.definition.name, "Game");
    EXPECT_EQ(config.definition.configid, "game");
    // The definition has no option groups, so these are the defaults.
    EXPECT_EQ(config.videohw, system_config_t::video_vga);
    EXPECT_EQ(config.audiohw, system_config_t::audio_sb16);
}

TEST_F(game_preparation_test_t, conditions_test_paths_on_the_mounts_made_so_far)
{
    write_host_file(folder / "c/GAME.EXE", "x");
    auto game = prepare(R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)/c" },
                        { "vpath": "D:\\", "hostpath": "$(ROOT)/nosuch", "optional": true, "vars": { "GONE": "1" } })json");
    struct case_t {
        const char* condition;
        bool result;
    };
    // No condition counts as true, blanks and quotes around the path are ignored, and a path on a
    // drive that was never mounted is false, not an error. Only malformed text or another function
    // name throws.
    for (const case_t& c : {case_t{"", true}, case_t{"exists(C:\\GAME.EXE)", true},
                            case_t{"exists( \t\"C:\\GAME.EXE\" )", true}, case_t{"exists(D:\\X)", false},
                            case_t{"exists(C:\\NOPE)", false}})
        EXPECT_EQ(game->evaluate_condition(c.condition), c.result) << c.condition;
    for (const char* bad : {"foo(C:\\X)", "exists(C:\\X", "exists"})
        EXPECT_THROW(game->evaluate_condition(bad), zul::string_exception_t) << bad;
    // The optional mount was skipped because its host folder is missing, and its variables were
    // skipped with it.
    EXPECT_EQ(game->vars.count("GONE"), 0u);
}

TEST_F(game_preparation_test_t, discs_one_and_three_give_three_sets)
{
    for (const char* disc : {"d1", "d3", "always"})
        write_host_file(folder / disc / "ON.TXT", disc);
    auto game = prepare(R"json({ "vpath": "D:\\", "hostpath": "$(ROOT)/d1", "disc": 1 },
                        { "vpath": "D:\\", "hostpath": "$(ROOT)/d3", "disc": 3 },
                        { "vpath": "C:\\", "hostpath": "$(ROOT)/always" })json");
    ASSERT_EQ(game->disc_sets.size(), 3u);
    // Sets are indexed from 0 and discs numbered from 1, so index 1 is disc 2. It has no mounts,
    // but keeps its place so that disc 3 stays at index 2.
    EXPECT_TRUE(game->disc_sets[1].empty());
    EXPECT_EQ(game->current_disc, 1u);
    auto visible = [&] { return filesystem_load_file_text(game->drives, "D:\\ON.TXT"); };
    EXPECT_EQ(visible(), "d1");
    game->select_disc(3);
    EXPECT_EQ(visible(), "d3");
    game->select_disc(2);
    EXPECT_EQ(visible(), "");
    EXPECT_EQ(game->current_disc, 2u);
    // Numbers outside 1 to 3 are ignored and leave the current disc as it was.
    game->select_disc(4);
    game->select_disc(0);
    EXPECT_EQ(game->current_disc, 2u);
    // A mount without a disc number stays visible, here while the empty disc 2 is selected.
    EXPECT_TRUE(game->drives.exists("C:\\ON.TXT"));
}

TEST_F(game_preparation_test_t, writable_mounts_make_their_folder)
{
    auto game = prepare(R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)/saves", "writable": true })json");
    EXPECT_TRUE(stdfs::is_directory(folder / "saves"));
    EXPECT_TRUE(game->drives.make_directory("C:\\NEW"));
}

// A writable mount in the copy (its folder, or one below it) is made only
// while the copy is there: a copy that another process removed is not made
// again, empty, and its mount is missing like any other.
TEST_F(game_preparation_test_t, writable_mounts_in_a_copy_that_is_gone_make_nothing)
{
    const stdfs::path copy = folder / "install/game/disk";
    install_path = copy.string();
    for (const std::string sub : {"", "/SAVES"}) {
        SCOPED_TRACE(sub);
        // The first closing bracket after INSTALLPATH belongs to the variable; only the second one
        // ends the raw string.
        const std::string mounts = R"json({ "vpath": "C:\\", "hostpath": "$(INSTALLPATH))json" + sub +
                                   R"json(", "writable": true })json";
        EXPECT_EQ(error_of(mounts), "File/path " + copy.string() + sub + " not found");
        // Looks at the top of the tree, so that a parent folder made on the way to the error would
        // be noticed too.
        EXPECT_FALSE(stdfs::exists(folder / "install"));
        stdfs::create_directories(copy);
        prepare(mounts);
        EXPECT_TRUE(stdfs::is_directory(copy.string() + sub));
        // The next round must again start without the copy, or its error check would find the
        // folder made here.
        stdfs::remove_all(folder / "install");
    }
}

TEST_F(game_preparation_test_t, bad_definitions_raise)
{
    const std::string missing = (folder / "nosuch").string();
    EXPECT_EQ(error_of(R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)/nosuch" })json"),
              "File/path " + missing + " not found");
    // There is one set for every number up to the highest disc, so a huge number has to be refused
    // before sets are made for it.
    EXPECT_EQ(error_of(R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)", "disc": 2147483647 })json"),
              "Invalid disc number 2147483647 in mount");
    EXPECT_EQ(error_of(R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)", "disc": -1 })json"),
              "Invalid disc number -1 in mount");
    // Machine names are compared with their case: "tandy" is accepted in the test of the
    // variables, "Tandy" is not.
    EXPECT_EQ(error_of("", R"json(, "machine": "Tandy")json"),
              "Expected one of 'pc', 'tandy', or 'fmtowns' in machine");
    EXPECT_EQ(error_of(R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)", "condition": "maybe" })json"),
              "Only exists() supported as condition for the moment");
}

TEST_F(game_preparation_test_t, options_take_the_saved_choice_or_the_best_priority)
{
    write_host_file(folder / "c/MT32.DRV", "x");
    const std::string groups = R"json(, "config": [
        { "title": "Sound $(LEVEL)", "id": "sound", "options": [
            { "name": "Five", "id": "five", "audiohw": "sb16", "priority": 5 },
            { "name": "Seven", "id": "seven", "audiohw": "sb16", "priority": 7, "vars": { "PICK": "7a" } },
            { "name": "Seven too", "id": "seven2", "audiohw": "sb16", "priority": 7 },
            { "name": "Gone", "id": "gone", "condition": "exists(C:\\NOPE)" } ] },
        { "title": "Music", "id": "music", "options": [
            { "name": "MT-32", "id": "mt32", "audiohw": "mt32", "condition": "exists(C:\\MT32.DRV)" } ] },
        { "title": "Never", "id": "never", "condition": "exists(C:\\NOPE)", "options": [ { "name": "N", "id": "n" } ] },
        { "title": "Empty", "id": "empty", "options": [ { "name": "E", "id": "e", "condition": "exists(C:\\NOPE)" } ] }
        ])json";
    const std::string mount = R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)/c" })json";
    auto game = prepare(mount, groups);
    // Two of the four groups are dropped: one by its own condition, the other because none of its
    // options is available. Nothing is saved for either, as the "unset" defaults show.
    ASSERT_EQ(game->option_groups.size(), 2u);
    EXPECT_EQ(game->option_groups[0].title, "Sound def");
    EXPECT_EQ(game->option_groups[0].options.size(), 3u);
    // Two options share the highest priority, 7, and the first of them wins; its variables are
    // added and its id is saved as the choice.
    EXPECT_EQ(game->vars["PICK"], "7a");
    EXPECT_STREQ(settings.get_string("config/game", "sound", ""), "seven");
    EXPECT_STREQ(settings.get_string("config/game", "never", "unset"), "unset");
    EXPECT_STREQ(settings.get_string("config/game", "empty", "unset"), "unset");
    // The mask ends as mt32 alone, although the option chosen for Sound names sb16. No option
    // names video hardware, so that stays at its default.
    EXPECT_EQ(game->audiohw, hardware_mask::mt32);
    EXPECT_EQ(game->videohw, hardware_mask::vga);

    settings.set_string("config/game", "sound", "seven2");
    // The saved choice now beats the earlier option of equal priority, and seven2 brings no PICK
    // variable.
    EXPECT_EQ(prepare(mount, groups)->vars.count("PICK"), 0u);
    // A saved option whose condition fails is not used: the choice falls back to the best
    // priority, and that id overwrites the saved one.
    settings.set_string("config/game", "sound", "gone");
    prepare(mount, groups);
    EXPECT_STREQ(settings.get_string("config/game", "sound", ""), "seven");
}

TEST_F(game_preparation_test_t, generated_files_share_a_tree_per_root_and_disc)
{
    for (const char* disc : {"d1", "d2"})
        write_host_file(folder / disc / "ON.TXT", disc);
    write_host_file(folder / "c/A.TXT", "from the host");
    const std::string mounts = R"json({ "vpath": "C:\\", "hostpath": "$(ROOT)/c" },
        { "vpath": "D:\\", "hostpath": "$(ROOT)/d1", "disc": 1 },
        { "vpath": "D:\\", "hostpath": "$(ROOT)/d2", "disc": 2 })json";
    auto game = prepare(mounts, R"json(, "dynamicfiles": [
        { "path": "C:\\A.TXT", "contents": [ "A", "$(LEVEL)" ] },
        { "path": "c:\\SUB\\B.BIN", "contents": [ "BINARY: 0x1A 200 -1 FF 256 +3", "BINARY:", "BINARY:0x41,0x42" ] },
        { "path": "D:\\DISC2.TXT", "disc": 2, "contents": [ "two" ] },
        { "path": "D:\\DISC3.TXT", "disc": 3, "contents": [ "three" ] } ])json");
    // The generated file hides the host's file of the same name. Its lines are joined without a
    // line break, with variables expanded: "A" and "def".
    EXPECT_EQ(filesystem_load_file_text(game->drives, "C:\\A.TXT"), "Adef");
    // 0x1A is read as hexadecimal and 200 as decimal (C8), while neither +3 nor the 0x42 after the
    // comma leaves a byte. The length 5 is given because the text holds a zero byte, where a plain
    // literal would end. The path is written with a small drive letter yet lands on the same C:
    // drive.
    EXPECT_EQ(filesystem_load_file_text(game->drives, "C:\\SUB\\B.BIN"), std::string("\x1A\xC8\xFF\x00\x41", 5));
    // Disc 1 is still selected, so a file generated for disc 2 is out of sight until the switch
    // below.
    EXPECT_EQ(filesystem_load_file_text(game->drives, "D:\\DISC2.TXT"), "");
    game->select_disc(2);
    EXPECT_EQ(filesystem_load_file_text(game->drives, "D:\\DISC2.TXT"), "two");
    EXPECT_FALSE(game->drives.exists("D:\\DISC3.TXT"));

    EXPECT_EQ(error_of("", R"json(, "dynamicfiles": [ { "path": "GAME.CFG", "contents": [] } ])json"),
              "Absolute path required for file 'GAME.CFG'");
}

} // namespace
