/*
 * Checks the version code from the inside out: keys and their text, the parsing of a server reply,
 * the report, and the whole -version command. A canned host takes the place of the network and
 * answers on its own thread, so check_version has to be polled or waited for, as with a real
 * server. The command line owns that host; the tests keep a plain pointer to read which addresses
 * were requested. The expected texts of the -version command depend on the version this program is
 * built as.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

#include "startup/version.h"
#include "tests/startup/startup_test_support.h"

namespace {

TEST(version, keys_order_and_format)
{
    // The odd rows pin the limits of the parser. Each number keeps its low 8 bits, so 258 becomes
    // 2. Parsing stops at the first character that does not fit: a leading space gives 0.0, and
    // the byte C3h ends "3" before the b2. That literal is split because b and 2 would otherwise
    // count as digits of the hex escape.
    struct case_t {
        const char* text;
        uint64_t key;
        const char* formatted;
    };
    // Keys written out: major, minor, patch, type letter, type number.
    const case_t cases[] = {
        {"2.1.1", 0x02'01'01'72'00000000u, "2.1.1"},
        {"2.1", 0x02'01'00'72'00000000u, "2.1"},
        {"2.1.0", 0x02'01'00'72'00000000u, "2.1"},
        {"2.2b1", 0x02'02'00'62'00000001u, "2.2b1"},
        {"2.1.1a9 beta", 0x02'01'01'61'00000009u, "2.1.1a9"},
        {"258.1", 0x02'01'00'72'00000000u, "2.1"},
        {" 2.3", 0x00'00'00'72'00000000u, "0.0"},
        {".5", 0x00'05'00'72'00000000u, "0.5"},
        {"3\xC3" "b2", 0x03'00'00'72'00000000u, "3.0"},
        {"", 0x00'00'00'72'00000000u, "0.0"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(parse_version(c.text), c.key) << c.text;
        EXPECT_EQ(format_version(c.key), c.formatted) << c.text;
    }
    // Version 0.0 is not the number 0: it carries the release letter r, 72h, in bits 32 to 39.
    EXPECT_EQ(version_zero, 0x7200000000u);
    EXPECT_EQ(version_key(2, 2, 0, 'b', 1), 0x02'02'00'62'00000001u);
    // Keys compare as plain integers. The letters a, b and r ascend in ASCII, so alpha sorts
    // before beta and beta before release, and the patch byte lies above the letter.
    EXPECT_LT(parse_version("2.1.1a9"), parse_version("2.1.1b3"));
    EXPECT_LT(parse_version("2.1.1b3"), parse_version("2.1.1"));
    EXPECT_LT(parse_version("2.1.255"), parse_version("2.2a0"));
}

// Leaves out the terminating zero, as a reply body has none; "" becomes an empty body.
std::vector<uint8_t> bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

TEST(version, responses_give_stable_and_test_keys)
{
    struct case_t {
        uint32_t status;
        const char* body;
        // In these cases 3 means that a body was parsed, even one without versions, and 2 that the
        // message says what failed.
        uint8_t outcome;
        const char* message;
        const char* stable;
        const char* test;
    };
    // A release counts as the test version too when nothing newer is listed, hence 2.1.2 twice. A
    // lone \r does not end a line, so the fourth body is one line starting with a lower-case
    // "version:" and yields nothing. Status 0 with an empty body gives the empty-response text,
    // not "Error 0".
    const case_t cases[] = {
        {200, "Version:2.2b1\nVersion:2.1.1\n", 3, "", "2.1.1", "2.2b1"},
        {200, "Version:2.1.2", 3, "", "2.1.2", "2.1.2"},
        {200, "junk\r\nVersion:2.1.2\r\nVersion:2.0", 3, "", "2.1.2", "2.1.2"},
        {200, "version:2.3\rVersion: 2.3\rVersion:2.4", 3, "", "0.0", "0.0"},
        {200, "no versions here", 3, "", "0.0", "0.0"},
        {404, "Version:9.9", 2, "Error 404 fetching version information.", "0.0", "0.0"},
        {200, "", 2, "Error: got empty response from server.", "0.0", "0.0"},
        {0, "", 2, "Error: got empty response from server.", "0.0", "0.0"},
    };
    for (const case_t& c : cases) {
        auto command_line = startup_test::make_command_line({"/p/velmox", "-version"});
        command_line->parse_version_response(c.status, bytes(c.body));
        EXPECT_EQ(command_line->version_status.load(), c.outcome) << c.body;
        EXPECT_EQ(command_line->version_check.message, c.message) << c.body;
        EXPECT_EQ(format_version(command_line->version_check.stable), c.stable) << c.body;
        EXPECT_EQ(format_version(command_line->version_check.test), c.test) << c.body;
    }
}

class version_command_t : public testing::Test {
protected:
    void SetUp() override
    {
        // SDL's dummy drivers let the command run on a machine without a display or sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::create_directories(folder / "user");
    }

    // Runs -version against a canned answer; stdout without the two
    // build-dependent header lines.
    std::string run(http_response_t response, const char* server, std::string* errors = nullptr)
    {
        // The assignment destroys the previous run's command line and with it the host that `host`
        // pointed to, so `host` is set anew straight afterwards.
        command_line = startup_test::make_command_line(
            {(folder / "velmox").string(), "-version", "-noconfig", "-userpath", (folder / "user").string()});
        // The factory wraps this one pointer in a unique_ptr, so each run needs a host of its own,
        // installed before the command asks for it.
        host = startup_test::install_canned_host(std::move(response));
        if (*server)
            command_line->settings.set_string("global", "versionhost", server);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        command_line->execute_cmd_version();
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        if (errors)
            *errors = err;
        EXPECT_EQ(out.substr(0, 7), "VELMOX\n");
        // The first blank line ends the header. Without one the whole output is returned, so a
        // failed comparison shows all of it.
        size_t body = out.find("\n\n");
        return body == std::string::npos ? out : out.substr(body + 2);
    }

    fs_test::temp_folder_t folder;
    std::unique_ptr<command_line_t> command_line;  // owns `host`
    startup_test::canned_host_t* host = nullptr;
};

TEST_F(version_command_t, prints_the_comparison_with_the_release_build)
{
    struct case_t {
        const char* body;
        const char* expected;
    };
    // "Done" and 75 spaces make 79 columns, enough to wipe the 30 characters of the spinner text
    // that the \r lets it overwrite.
    const std::regex spinner_then_done("(Checking for new versions [-\\\\|/]\\.\\.\\.\r)*Done {75}\r");
    // These rows hold for a build that is 2.1.1 and must move with it. In the second, the only
    // version listed is both the stable and the test version, so it is offered twice; in the third
    // nothing is newer than the build, so the part about testing is left out.
    const case_t cases[] = {
        {"Version:2.2b1\nVersion:2.1.1\n",
         "You are running the latest stable version.\n\nVELMOX is also testing version 2.2b1, which you can "
         "download at http://127.0.0.1:9/velmox/beta.\n"},
        {"Version:2.1.2",
         "A new stable release is available: 2.1.2. Download from http://127.0.0.1:9/velmox\n\nVELMOX is also "
         "testing version 2.1.2, which you can download at http://127.0.0.1:9/velmox/beta.\n"},
        {"Version:2.1.1\n", "You are running the latest stable version.\n"},
    };
    for (const case_t& c : cases) {
        std::string errors;
        EXPECT_EQ(run({200, bytes(c.body)}, "http://127.0.0.1:9", &errors), c.expected);
        EXPECT_EQ(host->requested, std::vector<std::string>{"http://127.0.0.1:9/velmox/version.txt"});
        // The spinner turns until the answer is in, which may be before its first turn.
        EXPECT_TRUE(std::regex_match(errors, spinner_then_done)) << errors;
    }
}

TEST_F(version_command_t, prints_failures_as_messages)
{
    EXPECT_EQ(run({404, {}}, "http://127.0.0.1:9"), "Error 404 fetching version information.\n");
    EXPECT_EQ(run({200, {}}, "http://127.0.0.1:9"), "Error: got empty response from server.\n");
}

TEST(version, without_a_server_nothing_is_asked_and_nothing_is_new)
{
    auto command_line = startup_test::make_command_line({"/p/velmox", "-version"});
    // The body would report 9.9 if a request were made, so zero versions below prove that none
    // was.
    auto* host = new startup_test::canned_host_t({200, bytes("Version:9.9")});
    command_line->host.reset(host);
    startup_test::install_canned_requests();
    // With nothing to wait for, the first call already returns a result instead of null.
    const command_line_t::version_check_t* result = command_line->check_version();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->message, "");
    EXPECT_EQ(result->stable, version_zero);
    EXPECT_EQ(result->test, version_zero);
    EXPECT_TRUE(host->requested.empty());
}

TEST(version, test_builds_compare_with_the_test_version)
{
    // The fields are message, stable and test, in that order.
    const command_line_t::version_check_t check{{}, parse_version("2.1.1"), parse_version("2.2b2")};
    EXPECT_EQ(version_report(parse_version("2.2b1"), check, "https://h"),
              "A new test release is available: 2.2b2. Download from https://h/velmox/beta\n"
              "\nThe most recent stable release is 2.1.1.\n");
    EXPECT_EQ(version_report(parse_version("2.2b2"), check, "https://h"),
              "You are running the latest test version.\n\nThe most recent stable release is 2.1.1.\n");
}

TEST(version, check_runs_once)
{
    auto command_line = startup_test::make_command_line({"/p/velmox", "-version"});
    auto* host = new startup_test::canned_host_t({200, bytes("Version:2.1.1")});
    command_line->host.reset(host);
    startup_test::install_canned_requests();
    command_line->settings.set_string("global", "versionhost", "127.0.0.1:9");
    const command_line_t::version_check_t* result = nullptr;
    // The first call starts the request; check_version returns null until the answer is in.
    while (!(result = command_line->check_version()))
        std::this_thread::yield();
    EXPECT_EQ(command_line->check_version(), result);
    EXPECT_EQ(host->requested, std::vector<std::string>{"https://127.0.0.1:9/velmox/version.txt"});
}

} // namespace
