// The built program's -install and direct launch, run as a user runs them:
// exact standard output and exit code, and standard error without the
// progress lines (each ends in a carriage return and is overwritten).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <regex>
#include <thread>

#include "install/console_install.h"
#include "install/filesystem_copier.h"
#include "lib/config_file.h"
#include "lib/logger.h"
#include "startup/command_line.h"
#include "tests/startup/program_runner.h"
#include "tests/game/sample_game_files.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"
#include "tests/fs/tool_fixtures.h"
#include "tests/install/definition_builder.h"
#include "tests/install/install_test_support.h"

namespace {

namespace stdfs = std::filesystem;
using fs_test::write_host_file;
using namespace program_runner;

std::string without_progress(const std::string& text)
{
    static const std::regex progress(
        "(Scanning|Copying|Verifying|Removing previous directory|Removing old paths|Cleaning up|Done)[^\r\n]*\r");
    return std::regex_replace(text, progress, "");
}

class console_install_t : public testing::Test {
protected:
    void SetUp() override
    {
        if (!stdfs::exists(built_program()))
            GTEST_SKIP() << "velmox is not built";
        link_built_program(folder.root);
        stdfs::copy(stdfs::path(VELMOX_SOURCE_DIR) / "ifs", folder / "bin/ifs", stdfs::copy_options::recursive);
        for (const sample_games::file_t& file : sample_games::files())
            samples[file.name + "@" + file.configid] = std::string(file.bytes.begin(), file.bytes.end());
    }

    // `prefix` runs before the program in the same shell (limits, traps);
    // standard error comes back without the progress lines.
    outcome_t run(const std::string& arguments, const std::string& answers = "", const std::string& prefix = "")
    {
        write_host_file(folder / "answers.txt", answers);
        outcome_t outcome = run_in_folder(folder.root, "SDL_RENDER_DRIVER=software sh -c \"" + prefix +
                                                           " exec bin/velmox -userpath user " + arguments +
                                                           "\" <answers.txt");
        outcome.err = without_progress(outcome.err);
        return outcome;
    }
    // The sample files named, from `configid`, in `to`.
    void put(const std::string& configid, const std::vector<std::string>& names, const stdfs::path& to)
    {
        for (const std::string& name : names)
            write_host_file(to / name, samples.at(name + "@" + configid));
    }
    void put_floppy(const stdfs::path& to)
    {
        put("samplequest", {"QUEST.EXE", "SETUP.EXE", "QUEST.DA1", "QUEST.DA2", "MUSIC.DAT"}, to);
    }
    std::string banner(const std::string& title) { return std::string("-----") + std::string(74, ' ') + "\n" + title + "\n"; }

    fs_test::temp_folder_t folder;
    std::map<std::string, std::string> samples;
    stdfs::path installed = folder / "user/install";
    const std::string exact = "  Found an exact match. All necessary files are present.\n";
    const std::string nothing_installed = "Operation complete: nothing was installed\n";
};

TEST_F(console_install_t, one_result_installs_verified_and_launches_by_its_kind)
{
    put_floppy(folder / "floppy");
    outcome_t outcome = run("-install floppy", "y\n");
    EXPECT_EQ(outcome.out, banner("Sample Quest; Floppy") + exact + "Adding Sample Quest; Floppy\nOperation complete\n");
    EXPECT_EQ(outcome.err, "  Install? [Y/n] ");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(fs_test::tree_of(installed / "samplequest/floppy"),
              (std::set<std::string>{"MUSIC.DAT", "QUEST.DAT", "QUEST.EXE", "SETUP.EXE"}));
    EXPECT_EQ(fs_test::read_host_file(installed / "samplequest/floppy/QUEST.DAT"), samples.at("QUEST.DAT@samplequest"));

    // The launch reaches the DOS kernel, which refuses the sample's
    // QUEST.EXE: its bytes are no program. Only the game's data folder is
    // new, and the file beside the game's lock that tells the copy runs.
    std::set<std::string> after = fs_test::tree_of(folder / "user");
    after.insert({"gamedata", "gamedata/samplequest", "install/samplequest~lock~floppy"});
    outcome = run("user/install/samplequest/floppy");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Error: Cannot load C:\\QUEST\\QUEST.EXE: Invalid file\n");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(fs_test::tree_of(folder / "user"), after);

    // Installed already: the default is now no, and a refusal is no error.
    outcome = run("-install floppy", "\n");
    EXPECT_EQ(outcome.err, "  This game is already installed. Reinstall? [y/N] ");
    EXPECT_EQ(outcome.out, banner("Sample Quest; Floppy") + exact + nothing_installed);
    EXPECT_EQ(outcome.code, 0);
}

TEST_F(console_install_t, an_updater_needs_its_game_and_an_installer_that_cannot_run_leaves_nothing)
{
    put("samplewin", {"SAMPLEWN.EXE", "SAMPLEWN.DLL", "SETUP.EXE"}, folder / "win");
    outcome_t outcome = run("-install win", "y\n");
    EXPECT_EQ(outcome.out, banner("Sample Windows Game; Retail") +
                               "  Found a game updater: Sample Windows Game; Retail.\n  However, VELMOX could not "
                               "find any installed games to apply it to.\n" + nothing_installed);
    EXPECT_EQ(outcome.err, "");

    put_floppy(folder / "floppy");
    ASSERT_EQ(run("-install floppy", "y\n").code, 0);
    // The installer's machine starts, seeds its registry on a drive it
    // cannot write, and the sample's SETUP.EXE is no program.
    outcome = run("-install win", "\n");
    EXPECT_EQ(outcome.out, banner("Sample Windows Game; Retail") +
                               "  Found a game updater: Sample Windows Game; Retail.\nWARNING: The registry file "
                               "C:\\REGISTRY.REG could not be written; registry changes are kept for this run "
                               "only\n" + nothing_installed);
    EXPECT_EQ(outcome.err, "  Do you want to upgrade Sample Quest; Floppy? [Y/n] " + std::string("Launching installer...") +
                               std::string(57, ' ') +
                               "\nUse the installer to install the game's files to any location on the C: drive, and "
                               "then exit when finished.Error: Invalid file\n");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_FALSE(stdfs::exists(installed / "samplewin/retail"));
    EXPECT_TRUE(stdfs::exists(installed / "samplequest/floppy/QUEST.DAT"));
}

// The boot disk installs; a bare BIOS machine has nothing to run it with,
// so its launch fails naming the game.
TEST_F(console_install_t, a_boot_disk_from_an_iso_installs_and_its_launch_is_refused)
{
    REQUIRE_TOOL("genisoimage");
    put("sampleboot", {"BOOT.IMG"}, folder / "bootsrc");
    ASSERT_TRUE(fs_test::run_tool("genisoimage -quiet -o " + fs_test::quoted(folder / "boot.iso") + " " +
                                  fs_test::quoted(folder / "bootsrc")));
    outcome_t outcome = run("-install boot.iso", "\n");
    EXPECT_EQ(outcome.out, banner("Sample Boot Disk; 360K disk") + exact +
                               "Adding Sample Boot Disk; 360K disk\nOperation complete\n");
    EXPECT_EQ(outcome.err, "  Install? [Y/n] ");
    EXPECT_EQ(outcome.code, 0);
    outcome = run("user/install/sampleboot/disk");
    EXPECT_EQ(outcome.out + outcome.err,
              "Error: Cannot launch 'Sample Boot Disk': a bare BIOS machine has nothing to run\n");
    EXPECT_EQ(outcome.code, 1);
}

TEST_F(console_install_t, answers_repeat_end_and_count)
{
    put_floppy(folder / "many/floppy");
    put("sampleboot", {"BOOT.IMG"}, folder / "many/boot");
    outcome_t outcome = run("-install many", "maybe\nnope, not this one\n");
    EXPECT_EQ(outcome.err, "  Install? [Y/n]   Install? [Y/n]   Install? [Y/n] \n");
    EXPECT_EQ(outcome.out.rfind("Found 2 possible items to install\n", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("[1/2] "), std::string::npos);
    EXPECT_NE(outcome.out.find("[2/2] "), std::string::npos);
    EXPECT_FALSE(stdfs::exists(installed / "samplequest"));
    EXPECT_FALSE(stdfs::exists(installed / "sampleboot"));

    EXPECT_EQ(outcome.out.substr(outcome.out.size() - nothing_installed.size()), nothing_installed);

    // Standard input closed: its end answers no, and the question's line ends.
    outcome = run("-install many/floppy");
    EXPECT_EQ(outcome.err, "  Install? [Y/n] \n");
    EXPECT_EQ(outcome.out, banner("Sample Quest; Floppy") + exact + nothing_installed);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_FALSE(stdfs::exists(installed / "samplequest"));
}

// A copy is written beside its install folder: one that fails leaves no
// folder, and a reinstall that fails leaves the installed copy exactly as it
// was. The errors name the file in the folder the user installs to.
TEST_F(console_install_t, failed_copies_leave_no_install_folder)
{
    put("sampleboot", {"BOOT.IMG"}, folder / "boot");
    const std::string write_error = "Error: Error writing output file " +
                                    std::string("user/install/sampleboot/disk/BOOT.IMG") +
                                    ". Check available disk space.\n";
    outcome_t outcome = run("-install boot", "y\n", "trap '' XFSZ; ulimit -f 64;");
    EXPECT_EQ(outcome.err, "  Install? [Y/n] " + write_error);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_FALSE(stdfs::exists(installed / "sampleboot"));

    ASSERT_EQ(run("-install boot", "y\n").code, 0);
    write_host_file(installed / "sampleboot/disk/SAVE.DAT", "keep");
    const auto before = install_test::folder_contents(installed);
    outcome = run("-install boot", "y\n", "trap '' XFSZ; ulimit -f 64;");
    EXPECT_EQ(outcome.err, "  This game is already installed. Reinstall? [y/N] " + write_error);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(install_test::folder_contents(installed), before);
    EXPECT_FALSE(stdfs::exists(installed / "sampleboot/disk~new"));
    stdfs::remove_all(installed);

    write_host_file(folder / "plain", "a file");
    {
        stdfs::create_directories(folder / "user");
        config_file_t settings;
        settings.load((folder / "user/config.json").c_str());
        settings.set_string("global", "installpath", (folder / "plain/games").c_str());
        settings.save();
    }
    outcome = run("-install boot", "y\n");
    EXPECT_EQ(outcome.err, "  Install? [Y/n] Error: Error creating file " +
                               (folder / "plain/games/sampleboot/disk/BOOT.IMG").string() + "\n");
    EXPECT_EQ(outcome.code, 1);
}

// The built program killed between the two renames of a reinstall, the old
// copy set aside and the new one beside it: the next -install puts the old
// copy back, exactly as it was, before it looks for installed games.
TEST_F(console_install_t, a_reinstall_killed_between_its_renames_is_undone_by_the_next_start)
{
    put_floppy(folder / "floppy");
    ASSERT_EQ(run("-install floppy", "y\n").code, 0);
    write_host_file(installed / "samplequest/floppy/SAVE.DAT", "keep");
    const auto before = install_test::folder_contents(installed);
    outcome_t outcome = run("-install floppy", "y\n",
                            "LD_PRELOAD=" VELMOX_KILL_AT_RENAME " VELMOX_TEST_KILL_AT=/floppy~old");
    EXPECT_EQ(outcome.code, 128 + SIGKILL);
    EXPECT_EQ(fs_test::tree_of(installed / "samplequest").count("floppy"), 0u);

    outcome = run("-install floppy", "n\n");
    EXPECT_EQ(outcome.err, "  This game is already installed. Reinstall? [y/N] ");
    EXPECT_EQ(install_test::folder_contents(installed), before);
    EXPECT_EQ(fs_test::tree_of(installed).count("samplequest/floppy~new"), 0u);
}

// A file listed as empty is part of the copy once it is there. A copy
// that fails its verification (its data file empty where the definition
// wants five bytes) goes, and so does its game's folder, left empty.
TEST_F(console_install_t, empty_listed_files_verify_and_a_failed_verification_leaves_no_folder)
{
    using install_test::file_json;
    const auto definition = [](const std::string& configid, const std::vector<std::string>& files) {
        return "{ \"name\": \"" + configid + "\", \"configid\": \"" + configid +
               "\", \"osenv\": \"bios\", \"variants\": [ { \"name\": \"Disk\", \"id\": \"disk\", "
               "\"anchorfiles\": [ \"GO.EXE\" ], \"files\": [ " + files[0] + ", " + files[1] + " ] } ] }";
    };
    write_host_file(folder / "bin/ifs/json/zero.json",
                    definition("zero", {file_json("GO.EXE", "MZ zero"), file_json("EMPTY.IMG", "")}));
    write_host_file(folder / "bin/ifs/json/short.json",
                    definition("short", {file_json("GO.EXE", "MZ short"), file_json("DATA.BIN", "hello")}));
    write_host_file(folder / "zero/GO.EXE", "MZ zero");
    write_host_file(folder / "zero/EMPTY.IMG", "");
    outcome_t outcome = run("-install zero", "y\n");
    EXPECT_EQ(outcome.out, banner("zero; Disk") + exact + "Adding zero; Disk\nOperation complete\n");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(fs_test::tree_of(installed), (std::set<std::string>{"zero", "zero/disk", "zero/disk/EMPTY.IMG",
                                                                  "zero/disk/GO.EXE", "zero~lock"}));

    write_host_file(folder / "short/GO.EXE", "MZ short");
    write_host_file(folder / "short/DATA.BIN", "");
    outcome = run("-install short", "y\n");
    EXPECT_EQ(outcome.err, "  Install? [Y/n] Error: Unable to locate any known games in target directory.\n");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_FALSE(stdfs::exists(installed / "short"));
}

// SIGINT while a copy runs: the copy stops after the chunk it is writing,
// the command says so, removes the half copy and its emptied game folder,
// and the process ends by the signal. The copy's body starts only once the
// wait has cancelled it, so exactly one chunk is written.
[[noreturn]] void copy_stopped_by_sigint(const stdfs::path& root)
{
    const std::string user = (root / "user").string();
    const char* argv[] = {"velmox", "-userpath", user.c_str()};
    command_line_t command_line(3, argv);
    ::console_install_t install(command_line, stdin, stdout, stderr);
    const console_stop_t stop_requests;
    std::raise(SIGINT);
    filesystem_collection_t drives;
    drives.mount("C:\\", root / "in", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    fs_test::fake_host_t host;
    zul::logger_t log;
    const user_folders_t folders{root / "user", root / "bin", command_line.settings, command_line.resources};
    filesystem_copier_t copier(host, folders, log);
    copier.launcher = [&copier](std::function<bool()> runner) {
        return std::async(std::launch::async, [&copier, runner] {
            while (!copier.cancel_requested)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return runner();
        });
    };
    const stdfs::path copy = root / "user/install/big/disk";
    copier.begin_copy(copy, drives, filesystem_copier_t::file_pairs_t{{"C:\\BIG.DAT", "BIG.DAT"}});
    if (install.wait_task(copier, "Copying", false) ||
        stdfs::file_size(copy / "BIG.DAT") != filesystem_copier_t::buffer_size)
        std::exit(1);
    install.remove_copy(copy);
    end_if_console_stop();
    std::exit(0);
}

// A child of this process, not a death test: a death test's child starts
// the test again in a folder of its own, where this one would not look.
TEST(console_install_stop, a_stop_ends_the_copy_after_its_chunk_and_the_process_by_the_signal)
{
    fs_test::temp_folder_t folder;
    fs_test::write_host_file(folder / "in/BIG.DAT", std::string(3 << 20, 'b'));
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!std::freopen((folder / "err.txt").c_str(), "w", stderr))
            _exit(127);
        copy_stopped_by_sigint(folder.root);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(without_progress(fs_test::read_host_file(folder / "err.txt")), "Error: Operation cancelled.\n");
    EXPECT_TRUE(stdfs::exists(folder / "in/BIG.DAT"));
    EXPECT_FALSE(stdfs::exists(folder / "user/install/big"));
}

// An image of an installed game cut in its last file: that file is damaged,
// not present, so the image is no copy of the installed game; it is named
// damaged and nothing is offered or touched.
TEST_F(console_install_t, a_cut_image_of_an_installed_game_is_named_damaged)
{
    REQUIRE_TOOL("genisoimage");
    put_floppy(folder / "floppy");
    ASSERT_EQ(run("-install floppy", "y\n").code, 0);
    const auto before = install_test::folder_contents(installed);
    ASSERT_TRUE(fs_test::run_tool("genisoimage -quiet -o " + fs_test::quoted(folder / "whole.iso") + " " +
                                  fs_test::quoted(folder / "floppy")));
    const std::string image = fs_test::read_host_file(folder / "whole.iso");
    const std::string& last = samples.at("SETUP.EXE@samplequest");
    const size_t at = image.find(last);
    ASSERT_NE(at, std::string::npos);
    write_host_file(folder / "cut.iso", image.substr(0, at + last.size() / 2));
    const outcome_t outcome = run("-install cut.iso", "y\n");
    EXPECT_EQ(outcome.out, banner("Sample Quest; Floppy") + "  Found a damaged set of files. However, \"SETUP.EXE\" "
                               "cannot be read in full: the image file '" + (folder / "cut.iso").string() +
                               "' is damaged.\n" + nothing_installed);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(install_test::folder_contents(installed), before);
}

// Whatever prints an error ends the process with exit code 1.
TEST_F(console_install_t, nothing_recognised_missing_paths_and_damaged_images_fail)
{
    write_host_file(folder / "empty/README", "nothing here");
    outcome_t outcome = run("-install empty");
    EXPECT_EQ(outcome.err, "Error: No games recognized in target path\n");
    EXPECT_EQ(outcome.code, 1);

    outcome = run("-install no/such/folder");
    EXPECT_EQ(outcome.err, "Path 'no/such/folder' doesn't exist\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.code, 1);

    write_host_file(folder / "broken.iso", std::string(40000, 'x'));
    outcome = run("-install broken.iso");
    EXPECT_EQ(outcome.err.rfind("Error: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.code, 1);
}

} // namespace
