/*
 * Exercises the collection that joins several file systems under drive letters, mostly with small
 * trees in memory as the mounted parts. A path is completed against the current directory,
 * compared with the mount points in order, and read from the first file system that has it, under
 * a name relative to the mount. Tests that need a file system's id take it before moving the tree
 * into add_mount, because the local pointer is null afterwards. The state they watch is the mount
 * list with its flags, the placeholder folders, the drive mask and the current directory.
 */
#include "fs/filesystem_collection.h"

#include <gtest/gtest.h>

#include "fs/filesystem_diskpath.h"
#include "fs/filesystem_ramfiles.h"
#include "fake_host.h"
#include "fs_test_support.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;
using collection_t = filesystem_collection_t;

// Builds a tree holding a single file, so that the text read back tells which mount answered. The
// tree is returned as an owning pointer, ready to be moved into add_mount.
std::unique_ptr<filesystem_ramfiles_t> tree_with(const char* path, const std::string& contents,
                                                 uint8_t attributes = 0x20) {
    auto tree = std::make_unique<filesystem_ramfiles_t>("tree");
    tree->add_file(path, attributes, 0, std::vector<uint8_t>(contents.begin(), contents.end()));
    return tree;
}

// Keeps the order in which the collection lists the entries, so comparisons with more than one
// name depend on that order.
std::vector<std::string> names_in(collection_t& drives, const char* pattern) {
    std::vector<dirent_t> entries;
    drives.list(pattern, entries, false);
    std::vector<std::string> names;
    for (const dirent_t& entry : entries)
        names.push_back(entry.name.c_str());
    return names;
}

TEST(filesystem_collection, front_and_appended_mounts_order_lookups) {
    collection_t drives;
    drives.add_mount("C:\\", tree_with("F.TXT", "first"), 0, true);
    drives.add_mount("C:\\", tree_with("F.TXT", "appended"), 0, true);
    EXPECT_EQ(read_path(drives, "C:\\F.TXT"), "first");
    drives.add_mount("C:\\", tree_with("F.TXT", "front"), 0, false);
    EXPECT_EQ(read_path(drives, "C:\\F.TXT"), "front");
    EXPECT_EQ(drives.name(), "Collection");
}

TEST(filesystem_collection, appended_mounts_go_before_the_placeholders) {
    collection_t drives;
    // This mount alone makes a placeholder folder GAMES in C:\, because its parent exists nowhere
    // else.
    drives.add_mount("C:\\GAMES\\DATA", std::make_unique<filesystem_ramfiles_t>("data"), 0, true);
    // A file named like the placeholder's folder: it is listed first, so it wins.
    drives.add_mount("C:\\", tree_with("GAMES", "file"), 0, true);
    std::vector<dirent_t> entries;
    drives.list("C:\\*.*", entries, false);
    // Two sources offer the name GAMES but a listing gives it once. Attribute 20h instead of the
    // folder's 10h shows that the file won.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].attributes, 0x20);
}

// With only C:\GAMES\DATA mounted, its parents must still behave as folders, or a program could
// not walk down to it from C:\. The mount, the first in the collection, also sets the current
// directory.
TEST(filesystem_collection, folder_mounts_get_placeholder_folders) {
    collection_t drives;
    auto data = tree_with("A.DAT", "a");
    uint16_t data_id = data->id();
    drives.add_mount("C:\\GAMES\\DATA", std::move(data), 0, true);
    EXPECT_EQ(drives.drive_mask(), 1u << 2);

    std::vector<dirent_t> entries;
    drives.list("C:\\*.*", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.text(), "GAMES");
    EXPECT_EQ(entries[0].attributes, 0x10);
    EXPECT_EQ(names_in(drives, "C:\\GAMES\\*.*"), std::vector<std::string>{"DATA"});
    EXPECT_TRUE(drives.exists("C:\\GAMES"));
    EXPECT_TRUE(drives.is_directory("C:\\GAMES"));
    EXPECT_TRUE(drives.is_directory("C:\\GAMES\\DATA"));
    EXPECT_EQ(read_path(drives, "C:\\GAMES\\DATA\\A.DAT"), "a");
    EXPECT_EQ(drives.current_directory().text(), "C:\\GAMES\\DATA");

    // The placeholders are read-only and follow moves.
    EXPECT_FALSE(drives.make_directory("C:\\OTHER"));
    drives.move_mount_points("C:\\GAMES\\DATA", "E:\\MOVED");
    EXPECT_EQ(drives.mount_point(data_id).text(), "E:\\MOVED");
    EXPECT_EQ(drives.drive_mask(), 1u << 4);
    EXPECT_EQ(names_in(drives, "E:\\*.*"), std::vector<std::string>{"MOVED"});
}

TEST(filesystem_collection, a_mount_point_naming_a_second_drive_mounts) {
    // "D:" inside the point is a folder that is its own parent.
    collection_t drives;
    // Returning from this call matters as much as the lookups after it: where a folder equals its
    // own parent, a walk towards the root has no natural end.
    drives.add_mount("C:\\D:\\X", tree_with("A.DAT", "a"), 0, true);
    EXPECT_EQ(read_path(drives, "C:\\D:\\X\\A.DAT"), "a");
    EXPECT_TRUE(drives.is_directory("C:\\D:\\X"));
}

// Trailing backslashes are dropped unless they belong to a drive root, and a drive without a
// backslash gains one, so D:GAMES is stored as D:\GAMES. A name without a drive stays as given.
TEST(filesystem_collection, mount_points_are_stored_in_root_form) {
    struct row_t {
        const char* given;
        const char* stored;
    } rows[] = {
        {"C:\\GAMES\\", "C:\\GAMES"}, {"C:\\GAMES\\\\", "C:\\GAMES"}, {"C:\\", "C:\\"},
        {"D:", "D:\\"},               {"D:GAMES", "D:\\GAMES"},      {"GAMES", "GAMES"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.given);
        collection_t drives;
        auto tree = std::make_unique<filesystem_ramfiles_t>("t");
        uint16_t fsid = tree->id();
        EXPECT_EQ(drives.add_mount(row.given, std::move(tree), 0, true), int16_t(fsid));
        EXPECT_EQ(drives.mount_point(fsid).text(), row.stored);
    }
}

TEST(filesystem_collection, a_point_without_a_drive_covers_no_absolute_path) {
    collection_t drives;
    drives.add_mount("GAMES", tree_with("F.TXT", "f"), 0, true);
    // Bit 6, for G, is masked out: the test leaves open whether the first letter of GAMES counts
    // as a drive, but no other bit may be set.
    EXPECT_EQ(drives.drive_mask() & ~(1u << ('G' - 'A')), 0u);
    EXPECT_FALSE(drives.exists("C:\\GAMES\\F.TXT"));
    EXPECT_FALSE(drives.exists("G:\\F.TXT"));
}

// C:\GAMES is a plain text prefix of C:\GAMESX, so a match must end at a component boundary.
// Matching ignores case, yet the remaining path keeps the caller's spelling: "file", not "FILE".
TEST(filesystem_collection, a_folder_mount_covers_its_own_folder_only) {
    collection_t drives;
    drives.add_mount("C:\\GAMES", tree_with("FILE", "f"), 0, true);
    auto locations = drives.resolve_all("C:\\GAMESX\\FILE", false);
    EXPECT_TRUE(locations.empty());
    EXPECT_FALSE(drives.exists("C:\\GAMESX\\FILE"));
    EXPECT_TRUE(drives.exists("c:\\games\\file"));
    locations = drives.resolve_all("c:\\games\\file", false);
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].path.text(), "file");
}

TEST(filesystem_collection, disabled_mounts_are_invisible_until_enabled) {
    collection_t drives;
    auto tree = tree_with("F.TXT", "f");
    uint16_t fsid = tree->id();
    drives.add_mount("D:\\", std::move(tree), 0, true);
    drives.add_mount("C:\\", std::make_unique<filesystem_ramfiles_t>("c"), 0, true);

    // set_disabled returns the previous state, which is why the same call gives 0 and then 1. For
    // an unknown id it returns 0.
    EXPECT_EQ(drives.set_disabled(fsid, true), 0u);
    EXPECT_EQ(drives.set_disabled(fsid, true), 1u);
    EXPECT_FALSE(drives.exists("D:\\F.TXT"));
    EXPECT_EQ(drives.open("D:\\F.TXT", 0), nullptr);
    // Only C: is left in the mask. The disabled mount keeps its place and id, and resolve_all
    // still finds it when its second argument is true.
    EXPECT_EQ(drives.drive_mask(), 1u << 2);
    EXPECT_TRUE(drives.resolve_all("D:\\F.TXT", false).empty());
    auto locations = drives.resolve_all("D:\\F.TXT", true);
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].fsid, fsid);
    EXPECT_EQ(drives.mount_flags(fsid), collection_t::MOUNT_DISABLED);

    EXPECT_EQ(drives.set_disabled(fsid, false), 1u);
    EXPECT_EQ(read_path(drives, "D:\\F.TXT"), "f");
    EXPECT_EQ(drives.set_disabled(0xFFF0, true), 0u);
}

TEST(filesystem_collection, an_id_prefix_restricts_the_walk) {
    collection_t drives;
    auto empty = std::make_unique<filesystem_ramfiles_t>("empty");
    uint16_t empty_id = empty->id();
    auto full = tree_with("FILE.DAT", "data");
    uint16_t full_id = full->id();
    drives.add_mount("C:\\", std::move(empty), 0, true);
    drives.add_mount("C:\\", std::move(full), 0, true);

    // The prefix is the decimal id in angle brackets. It names the empty tree, and the lookup must
    // fail there instead of going on to the second mount, which has the file.
    std::string prefix = "<" + std::to_string(empty_id) + ">C:\\FILE.DAT";
    EXPECT_FALSE(drives.exists(prefix.c_str()));
    EXPECT_EQ(drives.open(prefix.c_str(), 0), nullptr);
    prefix = "<" + std::to_string(full_id) + ">C:\\FILE.DAT";
    EXPECT_EQ(read_path(drives, prefix.c_str()), "data");
    EXPECT_EQ(read_path(drives, "<65535>C:\\FILE.DAT"), "data");  // FFFFh names no file system
}

TEST(filesystem_collection, listed_entries_carry_the_mounted_file_system_id) {
    collection_t drives;
    auto tree = tree_with("F.TXT", "f");
    uint16_t fsid = tree->id();
    drives.add_mount("C:\\", std::move(tree), 0, true);
    std::vector<dirent_t> entries;
    drives.list("C:\\*.*", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    // The id is that of the tree and not of the collection, so a caller can tell which mount an
    // entry came from.
    EXPECT_EQ(entries[0].fsid, fsid);
    EXPECT_NE(entries[0].fsid, drives.id());
}

TEST(filesystem_collection, paths_complete_against_the_current_directory) {
    collection_t drives;
    drives.add_mount("C:\\", tree_with("GAME\\SAVE\\1.DAT", "save"), 0, true);
    drives.set_current_directory("GAME");
    EXPECT_EQ(drives.current_directory().text(), "C:\\GAME");
    EXPECT_EQ(read_path(drives, "SAVE\\1.DAT"), "save");
    EXPECT_EQ(read_path(drives, "..\\GAME\\SAVE\\1.DAT"), "save");
    EXPECT_EQ(read_path(drives, "\\GAME\\SAVE\\1.DAT"), "save");
}

TEST(filesystem_collection, lookups_by_id) {
    temp_folder_t folder;
    write_host_file(folder / "Sub/File.Txt", "x");
    collection_t drives;
    auto disk = std::make_unique<filesystem_diskpath_t>(folder.root);
    uint16_t disk_id = disk->id();
    auto tree = std::make_unique<filesystem_ramfiles_t>("image.iso");
    tree->add_file("IN.TXT", 0x20, 0);
    uint16_t tree_id = tree->id();
    drives.add_mount("C:\\", std::move(disk), 0, true);
    drives.add_mount("D:\\", std::move(tree), collection_t::MOUNT_READ_ONLY, true);

    EXPECT_NE(drives.find_filesystem(disk_id), nullptr);
    // 0xFFF0 serves as an id that no file system has. Each lookup answers it with a neutral value,
    // such as null, 0, false or an empty text, and unmount ignores it.
    EXPECT_EQ(drives.find_filesystem(0xFFF0), nullptr);
    EXPECT_EQ(drives.find_mount(0xFFF0), nullptr);
    EXPECT_EQ(drives.find_mount(tree_id)->mount_point.text(), "D:\\");
    EXPECT_EQ(drives.mount_flags(tree_id), collection_t::MOUNT_READ_ONLY);
    EXPECT_EQ(drives.mount_flags(0xFFF0), 0u);
    EXPECT_TRUE(drives.mount_point(0xFFF0).empty());
    EXPECT_EQ(drives.filesystem_name(tree_id), "image.iso");
    EXPECT_EQ(drives.filesystem_name(0xFFF0), "");
    EXPECT_TRUE(drives.is_host_folder(disk_id));
    EXPECT_FALSE(drives.is_host_folder(tree_id));

    fake_host_t host;
    EXPECT_FALSE(drives.is_cdrom(disk_id, host));
    // A host folder counts as a CD-ROM when the host reports its path as one. The tree named
    // image.iso does not, since the name alone decides nothing.
    host.cdrom = folder.root;
    EXPECT_TRUE(drives.is_cdrom(disk_id, host));
    EXPECT_FALSE(drives.is_cdrom(tree_id, host));
    EXPECT_FALSE(drives.is_cdrom(0xFFF0, host));

    // The host path of a folder spells names as the host does.
    EXPECT_EQ(drives.host_path("C:\\SUB\\FILE.TXT", false), folder / "Sub/File.Txt");
    EXPECT_EQ(drives.host_path("C:\\", false), folder.root);
    // For a mount that is no host folder, true asks for the file system's name in place of a path
    // and false gives an empty path. With nothing mounted on E: the result is empty even with
    // true.
    EXPECT_EQ(drives.host_path("D:\\IN.TXT", true), "image.iso");
    EXPECT_EQ(drives.host_path("D:\\IN.TXT", false), "");
    EXPECT_EQ(drives.host_path("E:\\IN.TXT", true), "");

    drives.unmount(tree_id);
    EXPECT_EQ(drives.find_filesystem(tree_id), nullptr);
    drives.unmount(0xFFF0);
    drives.clear();
    EXPECT_EQ(drives.drive_mask(), 0u);
    EXPECT_TRUE(drives.current_directory().empty());
}

// The id belongs to the object and not to its contents, so the target gets its own. The source
// must be left empty but usable, as its mask is still read.
TEST(filesystem_collection, moving_a_collection_keeps_its_mounts_and_gives_a_new_id) {
    collection_t first;
    first.add_mount("C:\\", tree_with("F.TXT", "f"), 0, true);
    collection_t second(std::move(first));
    EXPECT_NE(second.id(), first.id());
    EXPECT_EQ(read_path(second, "C:\\F.TXT"), "f");
    EXPECT_EQ(first.drive_mask(), 0u);

    collection_t third;
    third.add_mount("D:\\", tree_with("G.TXT", "g"), 0, true);
    third = std::move(second);
    // Assignment replaces what the target had: bit 3 for its own D: is gone and the current
    // directory comes along with the mounts.
    EXPECT_EQ(third.drive_mask(), 1u << 2);
    EXPECT_EQ(third.current_directory().text(), "C:\\");
    auto& self = third;
    // Moving a collection onto itself must keep the mounts, which clearing the target before
    // taking over the source would destroy.
    third = std::move(self);
    EXPECT_EQ(read_path(third, "C:\\F.TXT"), "f");
}

}  // namespace
