// -install over an installed copy, killed (SIGKILL) at each instant of the
// replacement, or with its failed new copy unable to move away: the next
// start leaves exactly one whole copy and nothing beside it (the old one
// until the new one passed its verification), and once that copy is removed as Uninstall removes it, a
// further start brings nothing back.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "install/console_install.h"
#include "startup/command_line.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"
#include "tests/game/sample_game_files.h"
#include "tests/install/install_test_support.h"
#include "tests/install/kill_points.h"
#include "tests/install/replacement_stops.h"

namespace {

namespace stdfs = std::filesystem;
using contents_t = std::map<std::string, std::pair<size_t, uint32_t>>;

class replacement_stop_test_t : public testing::Test {
protected:
    replacement_stop_test_t()
    {
        stdfs::create_directories(folder / "bin");
        stdfs::copy(stdfs::path(VELMOX_SOURCE_DIR) / "ifs", folder / "bin/ifs", stdfs::copy_options::recursive);
        sample_games::write_files(folder / "floppy", "samplequest",
                                  {"QUEST.EXE", "SETUP.EXE", "QUEST.DA1", "QUEST.DA2", "MUSIC.DAT"});
    }

    // -install of the floppy, every question answered yes.
    void install()
    {
        std::string answers = "y\ny\n";
        std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
        const std::string program = (folder / "bin/velmox").string();
        const std::string user = (folder / "user").string();
        const std::string source = (folder / "floppy").string();
        const char* argv[] = {program.c_str(), "-userpath", user.c_str(), "-install", source.c_str()};
        command_line_t command_line(5, argv);
        load_user_config(command_line);
        command_line.host = std::make_unique<fs_test::fake_host_t>();
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::fopen((folder / "errors.txt").c_str(), "w");
        console_install_t(command_line, in, out, err).execute();
        std::fclose(out);
        std::fclose(err);
        std::fclose(in);
    }
    // The install in a child that `stop` kills, with the renames `refuse`
    // picks failing; its wait status.
    int killed_install(const install_test::replacement_stop_t& row)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            kill_points::after_rename = row.stop;
            kill_points::refuse_rename = row.refuse;
            install();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    fs_test::temp_folder_t folder;
    const stdfs::path game = folder / "user/install/samplequest";
    const stdfs::path copy = game / "floppy";
    config_file_t settings;
    filesystem_collection_t resources;
    user_folders_t folders{folder / "user", folder / "bin", settings, resources};
};

TEST_F(replacement_stop_test_t, a_kill_at_any_instant_leaves_one_whole_copy_after_the_next_start)
{
    install();
    const contents_t fresh = install_test::folder_contents(copy);
    ASSERT_EQ(fresh.size(), 4u);
    for (const install_test::replacement_stop_t& row : install_test::replacement_stops(copy)) {
        SCOPED_TRACE(row.instant);
        stdfs::remove_all(folder / "user/install");
        install();
        ASSERT_TRUE(stdfs::exists(copy / "QUEST.EXE"));
        fs_test::write_host_file(copy / "SAVE.DAT", "old");
        const contents_t old = install_test::folder_contents(copy);

        const int status = killed_install(row);
        if (row.refuse) {
            EXPECT_TRUE(WIFEXITED(status)) << status;
            EXPECT_NE(fs_test::read_host_file(folder / "errors.txt").find(old_copy_kept_note), std::string::npos);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }
        EXPECT_NE(install_test::names_in(game), std::set<std::string>{"floppy"}) << "the kill left nothing to mend";

        finish_replacements(folders);
        EXPECT_EQ(install_test::names_in(game), std::set<std::string>{"floppy"});
        EXPECT_EQ(install_test::folder_contents(copy), row.new_copy_stays ? fresh : old);

        remove_installed_copy(folders, copy);
        finish_replacements(folders);
        EXPECT_EQ(install_test::names_in(game), std::set<std::string>{});
        EXPECT_TRUE(list_install_folders(folders).empty());
    }
}

} // namespace
