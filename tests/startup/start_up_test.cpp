/*
 * Drives the game manager phase inside the test process, with a front end that returns or throws
 * as scripted, and checks the message, exit code and saved settings for each ending. The host
 * factory is installed before init_host calls on it, and run_game_manager then takes over the
 * command line, so the settings are checked through the file it leaves.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/startup/startup_test_support.h"

namespace {

class scripted_frontend_t : public frontend_interface_t {
public:
    enum class ending_t { normal, standard_error, other };
    explicit scripted_frontend_t(ending_t ending) : ending(ending) {}

    int run() override
    {
        // The trailing white space is there to be trimmed: the expected message is "Error: Broken"
        // and one line break.
        if (ending == ending_t::standard_error)
            throw command_line_t::error_t("Broken\n\t ");
        // An int is no std::exception, so only a catch-all handler can take it.
        if (ending == ending_t::other)
            throw 42;
        return 0;
    }

    ending_t ending;
};

class recording_host_t : public startup_test::canned_host_t {
public:
    recording_host_t() : canned_host_t({}) {}
    // The report's text and its wait are the host's own.
    void report_unexpected_exception() override { ++reports; }

    // Static because the test hands each host over to the startup code and keeps no pointer to it;
    // the loop resets the count per case.
    static inline int reports = 0;
};

TEST(start_up, game_manager_phase_reports_and_tears_down)
{
    // No runner sets the environment here, so the test chooses the dummy drivers itself.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs_test::temp_folder_t folder;
    struct case_t {
        scripted_frontend_t::ending_t ending;
        int code;
        std::string err;
    };
    const case_t cases[] = {
        {scripted_frontend_t::ending_t::normal, 0, ""},
        {scripted_frontend_t::ending_t::standard_error, 1, "Error: Broken\n"},
        {scripted_frontend_t::ending_t::other, 1, "Unhandled exception\n"},
    };
    for (const case_t& c : cases) {
        recording_host_t::reports = 0;
        std::filesystem::create_directories(folder / "user");
        int hosts_made = 0;
        set_host_factory([&](command_line_t&) {
            ++hosts_made;
            return std::unique_ptr<os_interface_t>(new recording_host_t);
        });
        auto command_line =
            startup_test::make_command_line({(folder / "velmox").string(), "-userpath", (folder / "user").string()});
        // Settings changed during the run reach config.json at teardown.
        command_line->settings.set_string("global", "marker", "saved");
        init_host(*command_line);
        testing::internal::CaptureStderr();
        int code = run_game_manager(std::move(command_line), [&](command_line_t&) {
            return std::make_unique<scripted_frontend_t>(c.ending);
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(hosts_made, 1) << "a second init_host makes no host";
        EXPECT_EQ(recording_host_t::reports, c.ending == scripted_frontend_t::ending_t::other ? 1 : 0);
        config_file_t settings;
        settings.load((folder / "user/config.json").c_str());
        EXPECT_STREQ(settings.get_string("global", "marker", ""), "saved");
    }
}

} // namespace
