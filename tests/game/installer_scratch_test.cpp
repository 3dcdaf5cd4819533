#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <set>
#include <vector>

#include "fs/filesystem_collection.h"
#include "game/installer_scratch.h"
#include "lib/config_file.h"
#include "tests/fs/fs_test_support.h"

namespace {

namespace stdfs = std::filesystem;

class installer_scratch_test_t : public testing::Test {
protected:
    fs_test::temp_folder_t folder;
    config_file_t settings;
    filesystem_collection_t resources;
    user_folders_t folders{folder / "user", folder / "bin", settings, resources};
    const stdfs::path install = folder / "user/install";
};

// A new run's folder is empty and no other live run's; what gone runs left
// goes (the fixed folder of earlier versions and a removal a stop cut short
// too), and the folder of a run that lives, in this process or another,
// stays until its run ends, however it ends.
TEST_F(installer_scratch_test_t, a_run_takes_a_folder_of_its_own_and_removes_only_those_of_gone_runs)
{
    fs_test::write_host_file(install / "game/cd/GAME.EXE", "a copy");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    // Killed on every way out of the test.
    struct child_t {
        ~child_t()
        {
            if (pid > 0 && kill(pid, SIGKILL) == 0)
                waitpid(pid, nullptr, 0);
        }
        pid_t pid;
    } child{fork()};
    if (child.pid == 0) {
        const installer_scratch_t other(folders);
        fs_test::write_host_file(other.folder() / "OTHER.TXT", other.folder().string());
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const std::vector<stdfs::path> left = {install / "~installtemp", install / "~installtemp-1-0",
                                           install / "~installtemp-1-1~trash"};
    for (const stdfs::path& gone : left)
        fs_test::write_host_file(gone / "OLD.TXT", "left over");
    std::optional<installer_scratch_t> first(std::in_place, folders);
    const installer_scratch_t second(folders);
    ASSERT_FALSE(first->folder().empty());
    ASSERT_FALSE(second.folder().empty());
    EXPECT_NE(first->folder(), second.folder());
    EXPECT_TRUE(stdfs::is_empty(first->folder()));
    EXPECT_TRUE(stdfs::is_empty(second.folder()));
    for (const stdfs::path& gone : left)
        EXPECT_FALSE(stdfs::exists(gone)) << gone;
    std::set<std::string> names = fs_test::tree_of(install);
    std::erase_if(names, [](const std::string& name) { return name.find('/') != std::string::npos; });
    ASSERT_EQ(names.size(), 4u);  // the game, the other process's folder and this one's two
    EXPECT_TRUE(names.count("game"));
    const auto others = [&] {
        std::vector<stdfs::path> found;
        for (const stdfs::directory_entry& entry : stdfs::directory_iterator(install))
            if (stdfs::exists(entry.path() / "OTHER.TXT"))
                found.push_back(entry.path());
        return found;
    };
    ASSERT_EQ(others().size(), 1u);
    const stdfs::path other = others().front();

    // An ended run's folder goes at the next start; a killed one's too.
    const stdfs::path ended = first->folder();
    first.reset();
    fs_test::write_host_file(ended / "LEFT.TXT", "left");
    first.emplace(folders);
    EXPECT_FALSE(stdfs::exists(ended / "LEFT.TXT"));
    EXPECT_TRUE(stdfs::exists(other / "OTHER.TXT"));
    EXPECT_TRUE(stdfs::exists(second.folder()));
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    child.pid = 0;
    first.emplace(folders);
    EXPECT_FALSE(stdfs::exists(other));
    EXPECT_TRUE(stdfs::exists(second.folder()));
    EXPECT_EQ(fs_test::read_host_file(install / "game/cd/GAME.EXE"), "a copy");
}

} // namespace
