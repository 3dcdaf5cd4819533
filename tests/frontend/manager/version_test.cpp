/*
 * Tests how the manager learns of a newer version and what it offers after an update to itself.
 * The fixture replaces the HTTP fetch with a function that notes the address and answers at once
 * from answer_text, so no network is used. The request goes out while the manager is built, and a
 * later tick() opens the box. Between runs the state lives in the settings: lastcheck holds the
 * day of the last check and reverifyversion the version that last made its offer. One test skips
 * the manager and calls version_alert_text() directly.
 */
#include "tests/frontend/manager/fixture.h"

#include <ctime>

#include "startup/version.h"

namespace {

using namespace frontend_test;
using fe = frontend_t;

// Gives the current day in UTC, in the same form as the lastcheck setting, so the two can be
// compared as text.
std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

class version_test_t : public fixture_t {
protected:
    // The installed function captures this fixture and reads answer_text when it is called, so a
    // test must set the text before it builds the manager.
    version_test_t()
    {
        set_http_get([this](os_interface_t&, const char* url, http_completion_t done) {
            requested.push_back(url);
            done(200, std::vector<uint8_t>(answer_text.begin(), answer_text.end()));
        });
    }
    // Takes the function out again, because it would otherwise outlive the fixture it points to.
    ~version_test_t() override { set_http_get({}); }
    void set_server() { command_line->settings.set_string("global", "versionhost", "http://versions.test"); }
    std::string setting(const char* name)
    {
        // A missing setting comes back as null, from which a std::string must not be built, so it
        // is turned into a visible word.
        const char* value = config_section_t(command_line->settings).get_string(name, nullptr);
        return value ? value : "(none)";
    }

    std::string answer_text;
    std::vector<std::string> requested;
};

TEST(version_alert, by_the_kind_of_the_running_build)
{
    // The fields are an error text, the newest stable version and the newest test version. A
    // running release is compared with the stable one only, so 2.2b1 does not interest 2.1.1. A
    // running beta looks at the test version, where 2.2 counts as newer than 2.2b1. Equal versions
    // and a failed fetch give no text.
    auto check = [](uint64_t stable, uint64_t test) { return command_line_t::version_check_t{{}, stable, test}; };
    const uint64_t release = parse_version("2.1.1");
    EXPECT_EQ(version_alert_text(release, check(parse_version("2.1.2"), parse_version("2.1.2")), "https://v.test"),
              "A new stable release is now available: 2.1.2\n(Current version is 2.1.1)\n\nDownload it from "
              "*[https://v.test/velmox]*");
    EXPECT_EQ(version_alert_text(release, check(release, parse_version("2.2b1")), "https://v.test"), "");
    const uint64_t beta = parse_version("2.2b1");
    EXPECT_EQ(version_alert_text(beta, check(release, parse_version("2.2")), "https://v.test"),
              "A new test release is now available: 2.2\n(Current version is 2.2b1)\n\nDownload it from "
              "*[https://v.test/velmox/beta]*");
    EXPECT_EQ(version_alert_text(beta, check(release, beta), "https://v.test"), "");
    EXPECT_EQ(version_alert_text(release, {"Error 404 fetching version information.", 0, 0}, "x"), "");
}

TEST_F(version_test_t, a_newer_release_is_announced_and_the_day_remembered)
{
    set_server();
    answer_text = "Version:2.1.2\n";
    frontend_t& m = make_manager();
    // Checked before any tick: the request is already out when make_manager() returns, but the box
    // waits for the tick.
    EXPECT_EQ(requested, std::vector<std::string>{"http://versions.test/velmox/version.txt"});
    m.tick();
    EXPECT_EQ(box_title(), "NEW VERSION ALERT");
    EXPECT_EQ(box_text(), "A new stable release is now available: 2.1.2\n(Current version is 2.1.1)\n\nDownload it "
                          "from *[http://versions.test/velmox]*");
    EXPECT_EQ(setting("lastcheck"), today());
    answer(0);
    // A further tick must not announce the same version again.
    m.tick();
    EXPECT_TRUE(host->dialog_stack.empty());
}

TEST_F(version_test_t, a_listed_beta_before_this_release_says_nothing)
{
    set_server();
    // Windows line ends and a beta listed first must not confuse the parser. The stable entry
    // equals the running 2.1.1, so nothing is announced, yet the day is still recorded as checked.
    answer_text = "Version:2.2b1\r\nVersion:2.1.1\r\n";
    frontend_t& m = make_manager();
    m.tick();
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_EQ(setting("lastcheck"), today());
}

TEST_F(version_test_t, no_request_when_checked_today_or_without_a_server)
{
    set_server();
    command_line->settings.set_string("global", "lastcheck", today().c_str());
    make_manager().tick();
    EXPECT_TRUE(requested.empty());
    // The old date makes a check due, so only the empty server setting can hold it back. The date
    // must then stay as it is, since no check took place.
    command_line->settings.set_string("global", "lastcheck", "2001-01-01");
    command_line->settings.set_string("global", "versionhost", "");
    make_manager().tick();
    EXPECT_TRUE(requested.empty());
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_EQ(setting("lastcheck"), "2001-01-01");
}

TEST_F(version_test_t, a_new_version_offers_to_reverify_unrecognized_folders_once)
{
    // The index serves as both the button pressed and the choice of folders: 0 accepts with one
    // unrecognized folder, and 1 declines with two, which also covers the plural wording.
    for (const int answer_index : {0, 1}) {
        SCOPED_TRACE(answer_index);
        stdfs::remove_all(install_root());
        stdfs::create_directories(install_root() / "unknown/one");
        if (answer_index == 1)
            stdfs::create_directories(install_root() / "unknown/two");
        // Set again in each round, because either answer stores the running version 2.1.1 and so
        // ends the offer. An older value here brings it back.
        command_line->settings.set_string("global", "reverifyversion", "2.0.9");
        frontend_t& m = make_manager();
        m.activate();
        m.tick();
        EXPECT_EQ(box_title(), "RE-VERIFY UNRECOGNIZED GAMES?");
        EXPECT_TRUE(box_text().starts_with(answer_index == 0 ? "VELMOX found 1 unrecognized game in"
                                                             : "VELMOX found 2 unrecognized games in"));
        answer(answer_index);
        EXPECT_EQ(setting("reverifyversion"), "2.1.1");
        EXPECT_EQ(m.state, answer_index == 0 ? uint32_t(fe::state_reverifying) : uint32_t(fe::state_add_games));
        settle();
        m.tick();
        if (answer_index == 1)
            EXPECT_TRUE(host->dialog_stack.empty());
    }
}

// Under -filter the folders of the games left out are out of view: a new
// version offers no re-verification of them, and they stay.
TEST_F(version_test_t, a_filter_offers_no_reverification_of_the_games_it_leaves_out)
{
    filter_catalogue("samplequest");
    stdfs::create_directories(install_root() / "sampleboot/disk");
    stdfs::create_directories(install_root() / "unknown/one");
    command_line->settings.set_string("global", "reverifyversion", "2.0.9");
    frontend_t& m = make_manager();
    // Makes sure that the filter really removed this game. Its folder now matches nothing in the
    // catalogue, just like unknown/one, and could be mistaken for an unrecognized game.
    ASSERT_FALSE(command_line->catalogue.find("sampleboot").desc);
    m.activate();
    m.tick();
    EXPECT_TRUE(host->dialog_stack.empty());
    EXPECT_TRUE(m.unrecognized.empty());
    EXPECT_TRUE(stdfs::is_directory(install_root() / "sampleboot/disk"));
    EXPECT_TRUE(stdfs::is_directory(install_root() / "unknown/one"));
}

} // namespace
