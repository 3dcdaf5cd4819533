/*
 * Checks how install folders on disk and game definitions become a sorted list of game groups.
 * SetUp registers definitions with the environment, install() makes empty folders named by key,
 * and build() reads both into the one list the fixture keeps between calls, which lets a test
 * compare one reading with the next. Titles and labels are made by title_and_sort after a build,
 * so a test that looks at them calls it itself. The ordering functions are also tested alone, on
 * hand-made groups and entries.
 */
#include <gtest/gtest.h>

#include <set>

#include "frontend/game_list.h"
#include "tests/install/install_test_support.h"

namespace {

namespace stdfs = std::filesystem;

// Joins the JSON text by hand without escaping, so a quote or backslash in an argument would break
// the definition. The variants share one anchor file name, since these tests tell copies apart by
// folder name and not by contents.
std::string definition(const std::string& configid, const std::string& title, const std::string& icon,
                       const std::vector<std::pair<std::string, std::string>>& variants)
{
    std::string text = "{ \"name\": \"" + title + "\", \"configid\": \"" + configid + "\", \"icon\": \"" + icon +
                       "\", \"osenv\": \"bios\", \"variants\": [";
    // The comma goes before every variant but the first, which keeps the array valid for one
    // variant or several.
    for (size_t i = 0; i < variants.size(); ++i)
        text += std::string(i ? ", " : "") + "{ \"id\": \"" + variants[i].first + "\", \"name\": \"" +
                variants[i].second + "\", \"anchorfiles\": [ \"GAME.EXE\" ] }";
    return text + "] }";
}

class game_list_test_t : public testing::Test {
protected:
    void SetUp() override
    {
        // Two games share "foo.png" and a third has "Foo.png", which differs in case alone;
        // grouping that ignored case would merge all three.
        env.add_definition("foo_floppy.json", definition("foofl", "Foo (Floppy)", "foo.png", {{"en", "English"}}));
        env.add_definition("foo_cd.json", definition("foocd", "Foo (CD)", "foo.png", {{"en", "English"}}));
        env.add_definition("bar.json", definition("bar", "The Bar", "bar.png", {{"full", "Full"}, {"demo", "Demo"}}));
        env.add_definition("other.json", definition("other", "Quest", "Foo.png", {{"en", "English"}}));
        env.add_definition("setup.json", R"({ "name": "Setup", "configid": "setup", "icon": "foo.png",
            "osenv": "bios", "installid": "foocd", "variants": [ { "id": "en", "name": "English",
            "installid": "en", "anchorfiles": [ "SETUP.EXE" ] } ] })");
    }

    // The folder stays empty: a key such as "foocd/en" in its path is enough for the list to pick
    // it up.
    void install(const std::string& key) { stdfs::create_directories(install_folder(env.folders) / key); }
    void build(bool first_load, bool filtered = false)
    {
        build_game_list(list, env.folders, env.catalogue, first_load, filtered);
    }
    // Gives null when no group has the icon. The pointer goes into list.games, so fetch it again
    // after a build.
    const game_group_t* group(const std::string& icon) const
    {
        for (const game_group_t& g : list.games)
            if (g.icon == icon)
                return &g;
        return nullptr;
    }

    install_test::environment_t env;
    game_list_t list;
};

TEST_F(game_list_test_t, groups_by_exact_icon_and_titles_them)
{
    // Six folders make three groups: two copies under foo.png, two under bar.png and one under
    // Foo.png, with setup/en in none.
    for (const char* key : {"foofl/en", "foocd/en", "bar/full", "bar/demo", "other/en", "setup/en"})
        install(key);
    build(true);
    title_and_sort(list.games);
    ASSERT_EQ(list.games.size(), 3u);
    EXPECT_TRUE(list.unrecognized.empty());  // the installer folder is left out entirely
    // "The Bar" sorts as "Bar", before "Foo" and "Quest".
    EXPECT_EQ(list.games[0].title, "The Bar");
    EXPECT_EQ(list.games[1].title, "Foo");
    EXPECT_EQ(list.games[2].title, "Quest");
    EXPECT_EQ(list.games[2].entries[0].label, "English");
    const game_group_t& foo = list.games[1];
    ASSERT_EQ(foo.entries.size(), 2u);
    // The titles "Foo (Floppy)" and "Foo (CD)" share "Foo", which becomes the group's title; what
    // is left of each goes before the variant's name.
    EXPECT_EQ(foo.entries[0].label, "(CD); English");
    EXPECT_EQ(foo.entries[1].label, "(Floppy); English");
    const game_group_t& bar = list.games[0];
    // Full is expected ahead of Demo, the reverse of alphabetical order.
    EXPECT_EQ(bar.entries[0].label, "Full");
    EXPECT_EQ(bar.entries[1].label, "Demo");
    for (const game_group_t& g : list.games)
        EXPECT_FALSE(g.has_new);
}

TEST_F(game_list_test_t, unknown_and_tagged_folders_are_unrecognized)
{
    // Three ways to be unrecognized: an unknown game, a known variant with a tag, and a known game
    // with an unknown variant.
    install("nothing/here");
    install("foocd/en(0000abcd)");
    install("foocd/xx");
    build(true);
    // Folders are read in no fixed order, so sort before comparing.
    std::sort(list.unrecognized.begin(), list.unrecognized.end());
    EXPECT_EQ(list.unrecognized, (std::vector<std::string>{"foocd/en(0000abcd)", "foocd/xx", "nothing/here"}));
    // The tagged copy is in both places: named as unrecognized and still listed as a game, its tag
    // read as hexadecimal.
    ASSERT_EQ(list.games.size(), 1u);
    EXPECT_EQ(list.games[0].entries[0].ref.copy_tag, 0xabcdu);
}

// Under -filter the catalogue holds only the chosen games: the folders of
// the others are out of view, not unrecognized, and stay where they are.
TEST_F(game_list_test_t, a_filter_leaves_the_folders_of_other_games_out_of_view)
{
    install("nothing/here");
    install("foocd/xx");
    install("bar/full");
    build(true, true);
    // foocd/xx is still reported, because its game is in the catalogue and just the variant is
    // unknown; "nothing" is no game there, so its folder is passed over.
    EXPECT_EQ(list.unrecognized, std::vector<std::string>{"foocd/xx"});
    ASSERT_EQ(list.games.size(), 1u);
    std::set<std::string> in_view;
    for (const zul::string_t<char>& name : install_folders_in_view(env.folders, env.catalogue, true))
        in_view.insert(name.c_str());
    EXPECT_EQ(in_view, (std::set<std::string>{"bar/full", "foocd/xx"}));
    EXPECT_EQ(install_folders_in_view(env.folders, env.catalogue, false).size(), 3u);
    EXPECT_TRUE(stdfs::is_directory(install_folder(env.folders) / "nothing/here"));
}

TEST_F(game_list_test_t, new_marks_last_the_run)
{
    install("foocd/en");
    // The first load sets what counts as already known, so foocd/en gets no mark when the next
    // build finds foofl/en.
    build(true);
    install("foofl/en");
    build(false);
    ASSERT_EQ(list.games.size(), 1u);
    EXPECT_TRUE(list.games[0].has_new);
    for (const game_entry_t& entry : list.games[0].entries)
        EXPECT_EQ(entry.is_new, entry.ref.key() == "foofl/en");
    // Builds that find nothing further must not clear the earlier mark.
    build(false);
    build(false);
    EXPECT_TRUE(list.games[0].has_new);
    install("bar/full");
    build(false);
    EXPECT_TRUE(group("bar.png")->has_new);
}

TEST_F(game_list_test_t, a_misnamed_folder_takes_its_key_when_free)
{
    const stdfs::path root = install_folder(env.folders);
    install("foocd/en(0000ABCD)");
    // The file shows later that the folder itself was renamed, not a new one made.
    fs_test::write_host_file(root / "foocd/en(0000ABCD)/GAME.EXE", "x");
    install("foofl/en(0000000A)");
    install("foofl/en(0000000a)");  // the key's folder is taken: both stay
    build(true);
    EXPECT_TRUE(stdfs::exists(root / "foocd/en(0000abcd)/GAME.EXE"));
    EXPECT_FALSE(stdfs::exists(root / "foocd/en(0000ABCD)"));
    EXPECT_TRUE(stdfs::exists(root / "foofl/en(0000000A)"));
    EXPECT_TRUE(stdfs::exists(root / "foofl/en(0000000a)"));
    ASSERT_EQ(list.games.size(), 1u);
    // One CD copy and two floppy copies: the folder that could not be renamed is listed too.
    EXPECT_EQ(list.games[0].entries.size(), 3u);
}

TEST(game_list_order, titles_and_labels)
{
    auto titled = [](std::vector<std::string> titles) {
        std::vector<game_group_t> groups;
        for (const std::string& t : titles)
            groups.push_back(game_group_t{"", t, {}, false});
        std::sort(groups.begin(), groups.end(), game_group_less);
        std::vector<std::string> order;
        for (const game_group_t& g : groups)
            order.push_back(g.title);
        return order;
    };
    // "The Zebra" is compared as "Zebra", so it falls between "Apple" and "apple", capitals coming
    // before small letters. Digits are compared as characters, which puts "10" before "9".
    EXPECT_EQ(titled({"The Zebra", "apple", "Apple", "10 Games", "9 Games"}),
              (std::vector<std::string>{"10 Games", "9 Games", "Apple", "The Zebra", "apple"}));
    // "The " has nothing left after its article and sorts first; "The" without the space and
    // "Theatre" are compared whole.
    EXPECT_EQ(titled({"B", "The ", "The", "Theatre"}), (std::vector<std::string>{"The ", "B", "The", "Theatre"}));

    std::vector<game_entry_t> entries;
    for (const char* label : {"Demo", "(Floppy); English", "", "(CD); English", "demo", "Demolition Edition"})
        entries.push_back(game_entry_t{{}, label, false});
    std::sort(entries.begin(), entries.end(), game_entry_less);
    std::vector<std::string> labels;
    for (const game_entry_t& e : entries)
        labels.push_back(e.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"", "(CD); English", "(Floppy); English", "demo", "Demo",
                                                "Demolition Edition"}));
}

// "Alpha" and "Beta [Gold" have no common start to serve as a title, so the group gets a fixed one
// and each label carries its game's whole title.
TEST_F(game_list_test_t, titles_shorter_than_two_characters_give_various)
{
    env.add_definition("a.json", definition("aaa", "Alpha", "same.png", {{"en", "English"}}));
    env.add_definition("b.json", definition("bbb", "Beta [Gold", "same.png", {{"en", "English"}}));
    install("aaa/en");
    install("bbb/en");
    build(true);
    title_and_sort(list.games);
    ASSERT_EQ(list.games.size(), 1u);
    EXPECT_EQ(list.games[0].title, "Various");
    EXPECT_EQ(list.games[0].entries[0].label, "Alpha; English");
    EXPECT_EQ(list.games[0].entries[1].label, "Beta [Gold; English");
    // One copy: its whole title, cut before an unclosed bracket.
    game_group_t single{"x", "", {list.games[0].entries[1]}, false};
    set_group_titles(single);
    EXPECT_EQ(single.title, "Beta");
}

} // namespace
