/*
 * Checks a host folder served under DOS names, where a guest name matches a host entry without
 * regard to case and the host's own spelling is what gets opened. One fixture uses a plain
 * temporary folder; the other puts the served folder inside a larger one, so that a change beside
 * it shows up. Names found in a folder are remembered, so lookups can lag behind the host while
 * listings read it directly. A file written through the disk is closed before the host side is
 * read, because the data may still be buffered until then.
 */
#include "fs/filesystem_diskpath.h"

#include <ctime>

#include <gtest/gtest.h>

#include "fs/filesystem_collection.h"
#include "fs/filesystem_remap.h"
#include "fs_test_support.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;

class diskpath_test : public ::testing::Test {
protected:
    temp_folder_t folder;
};

TEST_F(diskpath_test, names_match_host_entries_without_regard_to_case) {
    write_host_file(folder / "data/Readme.Txt", "hello");
    filesystem_diskpath_t disk(folder.root);
    EXPECT_EQ(disk.name(), folder.root.string());
    EXPECT_TRUE(disk.exists("DATA\\README.TXT"));
    EXPECT_TRUE(disk.is_directory("Data"));
    EXPECT_FALSE(disk.is_directory("DATA\\README.TXT"));
    auto file = disk.open("DATA\\README.TXT", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "hello");
    // Mode 0 is read-only: the write is refused by returning a count of 0, without an exception.
    EXPECT_EQ(write_text(*file, "x"), 0u);
    EXPECT_EQ(disk.host_path("data\\readme.txt"), folder / "data/Readme.Txt");
    // The empty path is the mounted folder itself. It exists, though it cannot be opened as a
    // file.
    EXPECT_TRUE(disk.exists(""));
    EXPECT_TRUE(disk.exists("DATA\\."));
    EXPECT_TRUE(disk.exists("DATA\\"));
}

// Mode 0 reads, mode 1 updates an existing file and mode 2 creates one or empties it. Only mode 2
// may succeed on a missing name.
TEST_F(diskpath_test, open_modes) {
    write_host_file(folder / "a.txt", "abc");
    filesystem_diskpath_t disk(folder.root);
    EXPECT_EQ(disk.open("MISSING.TXT", 0), nullptr);
    EXPECT_EQ(disk.open("MISSING.TXT", 1), nullptr);
    EXPECT_EQ(disk.open("", 0), nullptr);  // a folder is not a file

    auto update = disk.open("A.TXT", 1);
    ASSERT_NE(update, nullptr);
    // Mode 1 keeps the contents and starts at the beginning, so without this seek the new text
    // would overwrite "abc" instead of extending it.
    update->seek(3);
    EXPECT_EQ(write_text(*update, "def"), 3u);
    update.reset();
    EXPECT_EQ(read_host_file(folder / "a.txt"), "abcdef");

    auto create = disk.open("A.TXT", 2);  // truncates
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->size(), 0u);
}

// Mode 2 also makes missing parent folders. Nothing on the host has these names yet, so the
// guest's spelling becomes the host's.
TEST_F(diskpath_test, creating_a_file_makes_its_folders_as_spelled) {
    filesystem_diskpath_t disk(folder.root);
    auto file = disk.open("NEWDIR\\SAVE.DAT", 2);
    ASSERT_NE(file, nullptr);
    write_text(*file, "save");
    file.reset();
    EXPECT_EQ(read_host_file(folder / "NEWDIR/SAVE.DAT"), "save");
    EXPECT_EQ(tree_of(folder.root), (std::set<std::string>{"NEWDIR", "NEWDIR/SAVE.DAT"}));
    // The new spelling is the mapping from now on.
    EXPECT_TRUE(disk.exists("newdir\\save.dat"));
}

TEST_F(diskpath_test, listing_gives_files_and_folders_without_dot_entries) {
    write_host_file(folder / "A.TXT", "12345");
    stdfs::create_directory(folder / "SUB");
    write_host_file(folder / "SUB/INNER.TXT", "x");
    filesystem_diskpath_t disk(folder.root);

    std::vector<dirent_t> entries;
    disk.list("*.*", entries, false);
    // The host gives directory entries in no fixed order, so they are sorted before being checked
    // by index.
    std::sort(entries.begin(), entries.end(),
              [](const dirent_t& a, const dirent_t& b) { return a.name.text() < b.name.text(); });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name.text(), "A.TXT");
    EXPECT_EQ(entries[0].size, 5u);
    EXPECT_EQ(entries[0].attributes, 0x20);
    EXPECT_EQ(entries[0].fsid, disk.id());
    // The file was written moments ago, so its time in seconds since 1970 is compared with the
    // clock, with 5 seconds allowed for a slow run.
    EXPECT_LE(std::abs(int64_t(entries[0].time) - int64_t(std::time(nullptr))), 5);
    EXPECT_EQ(entries[1].name.text(), "SUB");
    // A folder has no size and reports all bits set. Its attributes combine 10h for a folder with
    // 20h.
    EXPECT_EQ(entries[1].size, 0xFFFFFFFFu);
    EXPECT_EQ(entries[1].attributes, 0x30);

    entries.clear();
    disk.list("sub\\*.TXT", entries, true);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.text(), "INNER.TXT");
}

// DOS names cannot end in a blank, so the listing drops it. The shortened name must then lead back
// to the host file that has the blank, or the guest would see a file it cannot open.
TEST_F(diskpath_test, a_trailing_blank_is_listed_without_it_and_still_opens) {
    write_host_file(folder / "NAME.TXT ", "blank");
    filesystem_diskpath_t disk(folder.root);
    std::vector<dirent_t> entries;
    disk.list("*", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.text(), "NAME.TXT");
    auto file = disk.open("NAME.TXT", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "blank");
}

// Making a folder that exists fails, while one call can make several levels. Removal refuses a
// folder that still has files and leaves them in place, and removing anything a second time fails.
TEST_F(diskpath_test, folder_results) {
    write_host_file(folder / "FULL/F.TXT", "f");
    filesystem_diskpath_t disk(folder.root);
    EXPECT_FALSE(disk.make_directory("FULL"));
    EXPECT_TRUE(disk.make_directory("NEW\\DEEP"));
    EXPECT_TRUE(stdfs::is_directory(folder / "NEW/DEEP"));
    EXPECT_FALSE(disk.remove_directory("FULL"));
    EXPECT_TRUE(stdfs::exists(folder / "FULL/F.TXT"));
    EXPECT_TRUE(disk.remove_directory("NEW\\DEEP"));
    EXPECT_FALSE(disk.remove_directory("NEW\\DEEP"));
    EXPECT_TRUE(disk.remove("FULL\\F.TXT"));
    EXPECT_FALSE(disk.remove("FULL\\F.TXT"));
}

// A game's copy removed while the game runs from it: the game's next saves
// and folders fail as on a missing path, and the copy's folder is not made
// again holding only them.
TEST_F(diskpath_test, a_root_that_is_gone_is_not_made_again) {
    const stdfs::path root = folder / "copy";
    write_host_file(root / "GAME.EXE", "game");
    filesystem_diskpath_t disk(root);
    // The lookup makes the disk read the root and remember its names before the folder goes, so
    // the calls below run against a cache that no longer matches the host.
    ASSERT_TRUE(disk.exists("GAME.EXE"));
    stdfs::remove_all(root);
    EXPECT_EQ(disk.open("SAVE.DAT", 2), nullptr);
    EXPECT_EQ(disk.open("SAVES\\SAVE.DAT", 2), nullptr);
    std::error_code failure;
    EXPECT_FALSE(disk.make_directory("SAVES", failure));
    EXPECT_EQ(failure, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(stdfs::exists(root));
}

TEST_F(diskpath_test, rename_takes_the_new_name_first_and_replaces_a_target) {
    write_host_file(folder / "A.TXT", "a");
    write_host_file(folder / "C.TXT", "c");
    filesystem_diskpath_t disk(folder.root);
    // The argument order is new name, then old name: A.TXT becomes B.TXT. The next call fails
    // because A.TXT is gone, and the last one replaces the existing C.TXT.
    EXPECT_TRUE(disk.rename("B.TXT", "A.TXT"));
    EXPECT_EQ(read_host_file(folder / "B.TXT"), "a");
    EXPECT_FALSE(stdfs::exists(folder / "A.TXT"));
    EXPECT_FALSE(disk.rename("D.TXT", "A.TXT"));
    EXPECT_TRUE(disk.rename("C.TXT", "B.TXT"));
    EXPECT_EQ(read_host_file(folder / "C.TXT"), "a");
}

TEST_F(diskpath_test, host_changes_after_a_folder_was_read_are_not_mapped) {
    filesystem_diskpath_t disk(folder.root);
    // This lookup reads the folder and remembers what is in it. The file written next is therefore
    // not found, not even under its exact host spelling.
    EXPECT_FALSE(disk.exists("LATE.TXT"));
    write_host_file(folder / "late.txt", "late");
    EXPECT_FALSE(disk.exists("LATE.TXT"));
    EXPECT_FALSE(disk.exists("late.txt"));
    // Listings read the host directly and do see it.
    std::vector<dirent_t> entries;
    disk.list("*.*", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.text(), "late.txt");
}

// A path of 5,000 one-letter folders that do not exist: its prefixes alone
// would cost some 50 MB of cache. The cache stays within its budget, is
// emptied when a call leaves it fuller, and what it maps afterwards is what
// it mapped before: host spellings are read again, and a name made here is
// its own host spelling.
TEST_F(diskpath_test, the_name_cache_stays_within_its_budget) {
    write_host_file(folder / "Data/Readme.Txt", "r");
    filesystem_diskpath_t disk(folder.root);
    // The guest writes DATA but the folder is Data on the host, so the file lands in Data/NEW.TXT.
    // The handle is a temporary and closes at once.
    ASSERT_NE(disk.open("DATA\\NEW.TXT", 2), nullptr);
    EXPECT_EQ(disk.host_path("data\\readme.txt"), folder / "Data/Readme.Txt");
    std::string deep;
    for (int k = 0; k < 5000; ++k)
        deep += "A\\";
    deep += "X.TXT";
    ASSERT_EQ(deep.size(), 10005u);
    size_t largest = 0;
    // Repeating the deep lookup shows that the cache does not grow from call to call, and the
    // ordinary lookups after each one run on names that may just have been dropped.
    for (int call = 0; call < 3; ++call) {
        EXPECT_FALSE(disk.exists(deep.c_str()));
        EXPECT_LE(disk.cache_size(), filesystem_diskpath_t::cache_budget);
        largest = std::max(largest, disk.cache_size());
        EXPECT_EQ(disk.host_path("DATA\\README.TXT"), folder / "Data/Readme.Txt");
        EXPECT_EQ(disk.host_path("data\\new.txt"), folder / "Data/NEW.TXT");
        EXPECT_TRUE(disk.exists("data\\new.txt"));
    }
    // Staying under the budget could also mean a cache that is full and takes no more. A size
    // below half after each deep call rules that out.
    EXPECT_LT(largest, filesystem_diskpath_t::cache_budget / 2) << "emptied after each deep call";
}

// A guest path must not reach outside the mounted folder, through any slot,
// whether it goes to the folder directly, through a collection or through a
// remap.
class diskpath_escape_test : public ::testing::Test {
protected:
    // The served root lies inside "outside", next to a secret and to a folder named ..x, so one
    // step up from the root would reach them. The snapshot has to come last, as expect_refused
    // compares against the finished tree.
    void SetUp() override {
        write_host_file(outside / "secret.txt", "secret");
        write_host_file(root / "x", "inside");
        write_host_file(root / "A/f", "f");
        write_host_file(outside / "..x/f", "dots");
        before = tree_of(outside.root);
    }

    // Every slot on one path; all of them must fail.
    void expect_refused(filesystem_base_t& filesystem, const dospath_t& path, const dospath_t& inside_file) {
        SCOPED_TRACE(path.c_str());
        EXPECT_FALSE(filesystem.exists(path));
        EXPECT_FALSE(filesystem.is_directory(path));
        for (int mode : {0, 1, 2})
            EXPECT_EQ(filesystem.open(path, mode), nullptr) << "mode " << mode;
        EXPECT_FALSE(filesystem.remove(path));
        // The path is tried as the new name and then as the old one, since a rename could carry a
        // file out as well as bring one in.
        EXPECT_FALSE(filesystem.rename(path, inside_file));
        EXPECT_FALSE(filesystem.rename(inside_file, path));
        EXPECT_FALSE(filesystem.make_directory(path));
        // A refused path must not become usable by adding to it, in particular where creating a
        // file would make its missing parent folders.
        dospath_t deeper = path;
        deeper.append("SUB\\F");
        EXPECT_EQ(filesystem.open(deeper, 2), nullptr);
        EXPECT_FALSE(filesystem.make_directory(deeper));
        EXPECT_FALSE(filesystem.remove_directory(path));
        std::vector<dirent_t> entries;
        dospath_t pattern = path;
        pattern.append("*.*");
        filesystem.list(pattern, entries, false);
        EXPECT_TRUE(entries.empty());
        // Comparing the whole tree catches anything made, removed or renamed by the calls above,
        // whatever they returned.
        EXPECT_EQ(tree_of(outside.root), before);
    }

    temp_folder_t outside;
    // Initialised from outside, which must therefore stay declared before it: members are
    // constructed in order of declaration.
    stdfs::path root = outside / "root";
    std::set<std::string> before;
};

// The folder refuses a ".." component wherever the path would end up: A\.. and ..\root\x lead back
// inside and are refused all the same. A doubled or leading backslash gives an empty component and
// is refused too.
const char* const escaping_paths[] = {
    "..\\secret.txt", "A\\..\\..\\secret.txt", "..", "A\\..", "A\\\\f", "\\x", "..x\\..\\..\\..x\\f", "..\\root\\x",
};

TEST_F(diskpath_escape_test, the_folder_refuses_climbing_and_empty_components) {
    filesystem_diskpath_t disk(root);
    for (const char* path : escaping_paths)
        expect_refused(disk, path, "x");
    EXPECT_EQ(disk.host_path("..\\secret.txt"), stdfs::path());
}

// The counterpart of the refusals: a single dot names the folder it stands in, and must go on
// working at the start, in the middle and at the end of a path.
TEST_F(diskpath_escape_test, dot_components_stay_inside_and_work) {
    filesystem_diskpath_t disk(root);
    EXPECT_EQ(read_all(*disk.open(".\\x", 0)), "inside");
    EXPECT_TRUE(disk.is_directory("A\\."));
    EXPECT_EQ(read_all(*disk.open("A\\.\\f", 0)), "f");
    std::vector<dirent_t> entries;
    disk.list("A\\.\\*.*", entries, false);
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(diskpath_escape_test, collections_and_remaps_end_inside_or_fail) {
    filesystem_collection_t drives;
    drives.add_mount("C:\\", std::make_unique<filesystem_diskpath_t>(root), 0, true);
    // D: is a remap onto C:\A in the very collection that holds it, so its paths pass through the
    // lookup twice and climbing could happen in either pass.
    drives.add_mount("D:\\", std::make_unique<filesystem_remap_t>(drives, "C:\\A"), 0, true);
    const char* attempts[] = {
        "C:\\..\\secret.txt", "C:\\A\\..\\..\\secret.txt", "C:\\..x\\..\\..\\..x\\f", "C:\\..x\\..\\..\\secret.txt",
        "D:\\..\\..\\secret.txt", "D:\\..x\\..\\..\\..\\secret.txt", "..\\..\\secret.txt",
    };
    for (const char* path : attempts) {
        SCOPED_TRACE(path);
        auto file = drives.open(path, 0);
        // Unlike the bare folder, a collection may resolve such a path to something inside and
        // open it. So success is allowed here, and only the contents are checked.
        if (file)
            EXPECT_NE(read_all(*file), "secret");
        // The results of these calls do not matter, because the trees are compared at the end.
        // They can change files under the root, so later attempts may meet a different root than
        // the first one did.
        drives.open(dospath_t(path).append("NEW"), 2);
        drives.make_directory(dospath_t(path).append("NEW"));
        drives.rename(path, "C:\\x");
        drives.rename("C:\\A\\f", path);
        stdfs::path host = drives.host_path(path, true);
        // A host path below the root has a relative form that does not begin with "..", whichever
        // file it names.
        if (!host.empty())
            EXPECT_NE(*stdfs::relative(host, root).begin(), "..") << host;
        std::vector<dirent_t> entries;
        drives.list(dospath_t(path).append("*.*"), entries, false);
        for (const dirent_t& entry : entries)
            EXPECT_NE(entry.name.text(), "secret.txt");
        EXPECT_EQ(tree_of(outside.root).count("secret.txt"), 1u);
    }
    // Whatever exists now must lie under root or have been there before, so nothing was created
    // beside it. The loop after this one checks the other direction, that nothing beside root has
    // vanished.
    for (const std::string& path : tree_of(outside.root))
        EXPECT_TRUE(path.rfind("root", 0) == 0 || before.count(path)) << path;
    for (const std::string& path : before)
        EXPECT_TRUE(stdfs::exists(outside.root / path) || path.rfind("root", 0) == 0) << path;
}

}  // namespace
