// One game run without the game manager, on a fake machine and a host that
// records what it is asked.

#include <gtest/gtest.h>

#include "game/game_preparation.h"
#include "startup/launch.h"
#include "tests/startup/launch_test_support.h"
#include "tests/startup/startup_test_support.h"

namespace {

namespace stdfs = std::filesystem;

using launch_test::recording_host_t;

// Both the fake machine and the recording host write to `calls`, so that one list shows the order
// of events across the two. A test builds a command line, looks up a variant by its configid,
// calls `launch`, then compares the returned text and the list.
class launch_direct_test_t : public testing::Test {
protected:
    void SetUp() override
    {
        launch_test::use_fake_machines(calls);
        fs_test::write_host_file(folder / "bin/ifs/json/g.json", R"({ "name": "Game", "configid": "g",
            "osenv": "bios", "launch": "RUN.COM", "ramkb": 640,
            "mount": [ { "vpath": "C:\\", "hostpath": "$(INSTALLPATH)\\SUB" } ],
            "variants": [ { "name": "One", "id": "one", "anchorfiles": [ "A" ],
                            "files": [ { "name": "A", "size": 1 } ] } ] })");
        fs_test::write_host_file(folder / "bin/ifs/json/w.json", R"({ "name": "Windows Game", "configid": "w",
            "osenv": "win32", "rootpath": "C:\\\\", "launch": "GAME.EXE", "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "A" ],
                            "files": [ { "name": "A", "size": 1 } ] } ] })");
        // The definition "g" mounts `$(INSTALLPATH)\SUB`, so with `game` as the install folder
        // this subfolder has to exist, or the launch stops in its preparation.
        stdfs::create_directories(folder / "game/SUB");
    }
    // The factory is set outside the fixture, so it is reset here and no later test gets machines
    // tied to this one's `calls`.
    void TearDown() override { set_machine_factory({}); }

    std::unique_ptr<command_line_t> command_line(std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {(folder / "bin/velmox").string(), "-userpath",
                                              (folder / "user").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto line = startup_test::make_command_line(arguments);
        load_user_config(*line);
        auto host = std::make_unique<recording_host_t>(calls);
        // Taken before the move, since the line owns the host from then on; the pointer is good
        // only while that line lives.
        recorder = host.get();
        line->host = std::move(host);
        return line;
    }
    // The result points into the line's own catalogue, so the line must outlive it. It takes the
    // first variant of the first definition that matches, and an unknown configid gives an empty
    // reference.
    variant_ref_t ref_of(command_line_t& line, const char* configid)
    {
        for (const auto& desc : line.catalogue.descs())
            if (desc->configid == configid)
                return {desc.get(), &desc->variants[0], 0};
        return {};
    }
    // The error text, or "" when the launch returned.
    std::string launch(command_line_t& line, const char* configid, const stdfs::path* install,
                       const stdfs::path* data = nullptr, const stdfs::path* target = nullptr)
    {
        try {
            launch_direct(line, install, data, target, ref_of(line, configid));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    fs_test::temp_folder_t folder;
    std::vector<std::string> calls;
    recording_host_t* recorder = nullptr;
};

TEST_F(launch_direct_test_t, prepares_runs_and_ends_in_order_with_the_overrides)
{
    auto line = command_line({"-ramkb", "512"});
    const stdfs::path install = folder / "game", data = folder / "data", target = folder / "target";
    // The definition asks for 640 KB and the command line for 512, and the build entry has to show
    // 512. The last entry, "variant " with nothing after it, is the game being cleared, after the
    // machine is gone.
    EXPECT_EQ(launch(*line, "g", &install, &data, &target), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"variant g/one",
                                               "build " + install.string() + " " + data.string() + " " +
                                                   target.string() + " ram 512",
                                               "start", "run RUN.COM", "stop hidden", "machine gone", "variant "}));
}

TEST_F(launch_direct_test_t, every_failure_ends_the_run_and_clears_the_game)
{
    auto line = command_line();
    const stdfs::path install = folder / "game", nowhere = folder / "nowhere";

    recorder->starts = false;
    EXPECT_EQ(launch(*line, "g", &install), "Error starting system.");
    EXPECT_EQ(calls.back(), "variant ");
    // The entry before the last: even when the start fails, the machine is destroyed before the
    // game is cleared.
    EXPECT_EQ(calls[calls.size() - 2], "machine gone");

    recorder->starts = true;
    // A run that ends with an error text makes the launch throw that text, and the stop is then
    // recorded as "shown" instead of "hidden".
    recorder->result = {true, "Guest stopped"};
    calls.clear();
    EXPECT_EQ(launch(*line, "g", &install), "Guest stopped");
    // `calls[1]`, the build entry, is compared with itself, so its text is left to the test above.
    EXPECT_EQ(calls, (std::vector<std::string>{"variant g/one", calls[1], "start", "run RUN.COM", "stop shown",
                                               "machine gone", "variant "}));

    // A mount whose folder is missing fails in the preparation.
    calls.clear();
    EXPECT_EQ(launch(*line, "g", &nowhere), "File/path " + (nowhere / "SUB").string() + " not found");
    // No build entry: the preparation fails before a machine is made, yet the game already
    // announced is still cleared.
    EXPECT_EQ(calls, (std::vector<std::string>{"variant g/one", "variant "}));

    calls.clear();
    EXPECT_EQ(launch(*line, "w", &install),
              "Windows Game; Disk needs the Windows environment, which is not part of this build yet.");
    // The win32 definition is refused before the host hears of the variant, so there is nothing to
    // clear.
    EXPECT_EQ(calls, std::vector<std::string>{});
}

} // namespace
