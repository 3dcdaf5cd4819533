/*
 * Checks which folders may be deleted, given a user folder, an install folder and a home folder as
 * bounds. A real folder tree with look-alike names and symbolic links is made afresh for each
 * test. Some tests only ask for the verdict, others delete and then look at what is left, and the
 * last one asks whether a folder may serve as the install folder at all.
 */
#include <gtest/gtest.h>

#include "game/folder_guard.h"
#include "tests/fs/fs_test_support.h"

namespace {

namespace stdfs = std::filesystem;

// user = <t>/home/me/velmox, install = <t>/data/install, home = <t>/home/me.
class folder_guard_test_t : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"home/me/velmox/gamedata/g", "data/install/game/v", "data/install2/game/v",
                                 "data/Install/game/v", "elsewhere/keep", "home/me/docs"})
            stdfs::create_directories(t / name);
        // This file is the witness: both links below lead to its tree, so it would vanish if a
        // deletion followed a link.
        fs_test::write_host_file(t / "elsewhere/keep/file", "x");
        stdfs::create_directory_symlink(t / "elsewhere", t / "data/install/link");
        stdfs::create_directory_symlink(t / "elsewhere", t / "data/install/game/linked_v");
    }

    bool removable(const std::string& relative) const { return folder_removable(t / relative, roots); }

    // Must stay declared before the roots, whose initializers use its path.
    fs_test::temp_folder_t t;
    removal_roots_t roots{t / "home/me/velmox", t / "data/install", t / "home/me"};
};

TEST_F(folder_guard_test_t, removes_only_strictly_inside_a_root)
{
    struct row_t {
        const char* folder;
        bool removable;
    };
    // Paths are judged by where they lead: from data/install/x three steps up reach the test
    // folder, and home/me then names the home folder, although x does not exist. A path ending in
    // ".." is refused even where its target, data/install/game, passes under its plain name.
    const row_t rows[] = {
        {"data/install/game/v", true},
        {"data/install/game", true},
        {"home/me/velmox/gamedata/g", true},
        {"data/install/x/../../../home/me", false},  // ".." leads out
        {"data/install/game/v/..", false},
        {"data/Install/game/v", false},               // another folder on this system
        {"data/install2/game/v", false},              // a sibling whose name begins alike
        {"data/install", false},                      // a root itself
        {"data/install/", false},
        {"home/me/velmox", false},
        {"home/me", false},                           // holds the user folder
        {"data", false},                              // holds the install folder
        {"elsewhere/keep", false},
        {"data/install/link/keep", false},            // a linked component leads out
    };
    for (const row_t& row : rows)
        EXPECT_EQ(removable(row.folder), row.removable) << row.folder;
}

TEST_F(folder_guard_test_t, a_link_is_removed_as_a_link)
{
    remove_guarded_folder(t / "data/install/game/linked_v", roots);
    // symlink_status looks at the link itself; a plain exists() would follow it and report a
    // dangling link as gone.
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(t / "data/install/game/linked_v")));
    EXPECT_TRUE(stdfs::exists(t / "elsewhere/keep/file"));
    remove_guarded_folder(t / "data/install/game", roots);
    EXPECT_FALSE(stdfs::exists(t / "data/install/game"));
    EXPECT_TRUE(stdfs::exists(t / "elsewhere/keep/file"));
}

TEST_F(folder_guard_test_t, relative_paths_and_missing_folders_stay_silent)
{
    // The current folder belongs to the whole process, so it is put back before the test ends and
    // its temporary folder goes away.
    const stdfs::path before = stdfs::current_path();
    stdfs::current_path(t / "data");
    EXPECT_TRUE(folder_removable("install/game/v", roots));
    EXPECT_FALSE(folder_removable("install", roots));
    stdfs::current_path(before);
    // Neither the folder nor its parent exists: the call must not throw, nor remove the root above
    // them.
    remove_guarded_folder(t / "data/install/none/such", roots);
    EXPECT_TRUE(stdfs::exists(t / "data/install"));
}

TEST_F(folder_guard_test_t, roots_that_hold_too_much_are_no_roots)
{
    // "installpath" set to the home folder: only the user folder remains.
    const removal_roots_t home_install{t / "home/me/velmox", t / "home/me", t / "home/me"};
    // The folder lies inside the configured install folder, but that root is dropped because it is
    // the home folder itself.
    EXPECT_FALSE(folder_removable(t / "home/me/docs", home_install));
    EXPECT_TRUE(folder_removable(t / "home/me/velmox/gamedata/g", home_install));
    const removal_roots_t top_install{t / "home/me/velmox", "/", t / "home/me"};
    EXPECT_FALSE(folder_removable(t / "elsewhere/keep", top_install));
    // An install folder outside the user folder serves on its own.
    const removal_roots_t apart{t / "nowhere", t / "data/install", {}};
    EXPECT_TRUE(folder_removable(t / "data/install/game/v", apart));
}

TEST_F(folder_guard_test_t, unsuitable_install_folders)
{
    const stdfs::path user = t / "home/me/velmox";
    const stdfs::path home = t / "home/me";
    // Refused are the top folder, the home folder, a folder above it and the user folder itself; a
    // folder below the user folder is accepted, even one not made yet.
    EXPECT_FALSE(install_folder_suitable("/", user, home));
    EXPECT_FALSE(install_folder_suitable(home, user, home));
    EXPECT_FALSE(install_folder_suitable(t / "home", user, home));
    EXPECT_FALSE(install_folder_suitable(user, user, home));
    EXPECT_TRUE(install_folder_suitable(t / "data/install2", user, home));
    EXPECT_TRUE(install_folder_suitable(user / "games", user, home));
}

} // namespace
