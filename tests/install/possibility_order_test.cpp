// The order of scan results and the binding of update results to the
// installed games they apply to.

#include <gtest/gtest.h>

#include "tests/install/definition_builder.h"
#include "tests/install/scan_fixtures.h"

namespace {

using namespace install_test;
using possibility_t = filesystem_scanner_t::possibility_t;

// Makes scan results by hand from a small catalogue, without a scan, so a case controls every
// field that it gives to the order or to the binding.
class possibility_order_test : public scan_test_t {
protected:
    possibility_order_test()
    {
        const auto game = [](const std::string& configid, const std::string& extra,
                             std::vector<variant_json_t> variants) { return definition_json(configid, variants, extra); };
        const std::string exe = file_json("GAME.EXE", "MZ");
        // The icon alpha is a proper prefix of alphabet below, and the patch's icon a would come
        // before both. The patch is still expected after a full game, so being an update weighs
        // more than the icon.
        env.add_definition("1.json", game("game", "\"icon\": \"alpha\"",
                                          {{.id = "cd", .anchors = {"GAME.EXE"}, .files = {exe}},
                                           {.id = "cd-demo", .anchors = {"GAME.EXE"}, .files = {exe}},
                                           {.id = "floppy", .anchors = {"GAME.EXE"}, .files = {exe}}}));
        env.add_definition("2.json", game("gameDemo", "\"icon\": \"alphabet\"",
                                          {{.id = "cd", .anchors = {"GAME.EXE"}, .files = {exe}}}));
        // The update applies to the variants cd and floppy of game only; cd-demo is not among
        // them.
        env.add_definition("3.json", game("patch", "\"icon\": \"a\", \"upgradeid\": \"game\"",
                                          {{.id = "v1", .anchors = {"PATCH.EXE"}, .files = {exe},
                                            .extra = "\"upgradeids\": [\"cd\", \"floppy\"]"}}));
    }

    variant_ref_t ref(const char* key) const { return env.catalogue.find(key); }

    // The defaults are the same for every result, so a row spells out just the fields in which its
    // two sides differ.
    possibility_t result(const char* key, int32_t status = 1, bool installed = false, uint32_t located = 1) const
    {
        possibility_t p;
        p.variant = ref(key);
        p.status = status;
        p.installed = installed;
        p.located = located;
        return p;
    }
};

TEST_F(possibility_order_test, keys_in_their_order)
{
    struct case_t {
        const char* what;
        possibility_t first, second;
    };
    // Several rows set weaker keys against the expected order, so only the key named can decide
    // them: in the first, the full game has status 3 and is installed, against a new demo with
    // status 1, and still goes first.
    const case_t cases[] = {
        {"a demo by variant id goes last", result("game/cd", 3, true), result("game/cd-demo")},
        {"Demo with a capital D is no demo", result("gameDemo/cd"), result("game/cd-demo")},
        {"an update goes after a full game", result("game/cd", 3, true, 0), result("patch/v1")},
        {"the smaller status first", result("game/cd", 2), result("game/floppy", 3)},
        {"new before installed", result("game/cd", 2, false), result("game/floppy", 2, true)},
        {"by icon: a proper prefix first", result("game/cd"), result("gameDemo/cd", 1, false, 12)},
        {"with equal icons the most located first", result("game/floppy", 1, false, 12), result("game/cd", 1, false, 9)},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Checked both ways round, since a sort needs a strict order: two results that each came
        // before the other would break it.
        EXPECT_TRUE(possibility_less(c.first, c.second));
        EXPECT_FALSE(possibility_less(c.second, c.first));
    }
    EXPECT_FALSE(possibility_less(result("game/cd"), result("game/floppy"))) << "equal keys compare equal";
}

TEST_F(possibility_order_test, updates_bind_to_each_installed_copy)
{
    scanner.catalogue = &env.catalogue;
    scanner.results = {result("game/floppy"), result("patch/v1"), result("game/cd")};
    // Three results have the indices 0 to 2, so 3 is just past the end and is refused.
    EXPECT_FALSE(scanner.bind_updater(3, {}));
    EXPECT_TRUE(scanner.bind_updater(0, {"game/cd"})) << "no update: nothing to bind";
    EXPECT_EQ(scanner.results[0].update_target.desc, nullptr);

    // None of these fits: an unknown game, a variant the update does not list, a key without a
    // variant, and a game other than the upgradeid. The results stay as they were.
    EXPECT_FALSE(scanner.bind_updater(1, {"other/cd", "game/beta", "unknown", "gameDemo/cd"}));
    EXPECT_EQ(scanner.results.size(), 3u);
    EXPECT_EQ(scanner.results[1].update_target.desc, nullptr);

    // Two installed copies turn the one update into two, at 1 and 2, so game/cd moves from 2 to 3.
    // The tagged key is accepted for the variant cd and keeps its tag in the target.
    EXPECT_TRUE(scanner.bind_updater(1, {"game/cd", "game/cd(0000002a)"}));
    ASSERT_EQ(scanner.results.size(), 4u);
    EXPECT_EQ(scanner.results[1].update_target.key(), "game/cd");
    EXPECT_EQ(scanner.results[2].update_target.key(), "game/cd(0000002a)");
    EXPECT_EQ(scanner.results[2].variant, scanner.results[1].variant);
    EXPECT_EQ(scanner.results[3].variant.key(), "game/cd") << "later results move on";

    // The floppy variant would be a valid target, so the unchanged game/cd shows that an existing
    // binding is kept, with true returned.
    EXPECT_TRUE(scanner.bind_updater(1, {"game/floppy"})) << "already bound";
    EXPECT_EQ(scanner.results[1].update_target.key(), "game/cd");
}

} // namespace
