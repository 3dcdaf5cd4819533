/*
 * Checks a layer that answers paths from a folder of a drive collection, using in-memory trees as
 * the storage behind it. Calls go through the remap directly or through a second collection that
 * mounts it, and the results are compared with what the tree itself holds. Further cases give it
 * an empty base, point it back at its own mount point and let its target throw.
 */
#include "fs/filesystem_remap.h"

#include <gtest/gtest.h>

#include "fake_layer.h"
#include "fs_test_support.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;
using collection_t = filesystem_collection_t;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(filesystem_remap, shows_a_folder_of_another_collection) {
    collection_t sounds;
    auto tree = std::make_unique<filesystem_ramfiles_t>("sounds");
    // Ownership moves into the collection below; this pointer still reaches the tree, so changes
    // made through the remap can be checked behind it.
    filesystem_ramfiles_t* files = tree.get();
    files->add_file("SOUND\\SF\\GM.SF2", 0x20, 0, bytes_of("font"));
    sounds.add_mount("C:\\", std::move(tree), 0, true);

    collection_t game;
    game.add_mount("C:\\", std::make_unique<filesystem_remap_t>(sounds, "C:\\SOUND"), 0, true);
    auto file = game.open("C:\\SF\\GM.SF2", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "font");
    EXPECT_TRUE(game.exists("c:\\sf\\gm.sf2"));

    std::vector<dirent_t> entries;
    game.list("C:\\SF\\*.SF2", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    // An entry carries the id of the tree that holds the file, not that of the remap in front.
    EXPECT_EQ(entries[0].fsid, files->id());

    // The new name comes first, the old one second.
    EXPECT_TRUE(game.rename("C:\\SF\\MT32.SF2", "C:\\SF\\GM.SF2"));
    EXPECT_TRUE(files->exists("SOUND\\SF\\MT32.SF2"));
    EXPECT_TRUE(game.remove("C:\\SF\\MT32.SF2"));
    EXPECT_FALSE(files->exists("SOUND\\SF\\MT32.SF2"));
}

TEST(filesystem_remap, an_empty_base_completes_against_the_target_directory) {
    collection_t target;
    auto tree = std::make_unique<filesystem_ramfiles_t>("t");
    tree->add_file("GAME\\A.TXT", 0x20, 0, bytes_of("a"));
    target.add_mount("C:\\", std::move(tree), 0, true);
    target.set_current_directory("C:\\GAME");
    filesystem_remap_t remap(target, dospath_t());
    EXPECT_TRUE(remap.exists("A.TXT"));
    EXPECT_EQ(remap.name(), "Collection");
}

TEST(filesystem_remap, a_remap_onto_its_own_mount_point_does_not_recurse) {
    collection_t drives;
    drives.add_mount("D:\\", std::make_unique<filesystem_remap_t>(drives, "D:\\"), 0, true);
    auto tree = std::make_unique<filesystem_ramfiles_t>("d");
    tree->add_file("HERE.TXT", 0x20, 0, bytes_of("here"));
    drives.add_mount("D:\\", std::move(tree), 0, true);
    EXPECT_TRUE(drives.exists("D:\\HERE.TXT"));
    // A missing name cannot be settled by the tree alone, so this lookup also meets the remap and
    // must still end.
    EXPECT_FALSE(drives.exists("D:\\NOWHERE.TXT"));
    auto file = drives.open("D:\\HERE.TXT", 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "here");
    std::vector<dirent_t> entries;
    drives.list("D:\\*.*", entries, false);
    EXPECT_EQ(entries.size(), 1u);
}

TEST(filesystem_remap, an_exception_clears_the_busy_mark) {
    collection_t target;
    auto layer = std::make_unique<fake_layer_t>();
    fake_layer_t* fake = layer.get();
    fake->add_file("A.DAT", 0x20, 0, bytes_of("a"));
    fake->throw_on_open = true;
    target.add_mount("C:\\", std::move(layer), 0, true);
    filesystem_remap_t remap(target, "C:\\");
    EXPECT_THROW(remap.open("A.DAT", 0), std::runtime_error);
    fake->throw_on_open = false;
    // A mark left set by the throw would make this second open find nothing.
    EXPECT_NE(remap.open("A.DAT", 0), nullptr);
    EXPECT_TRUE(remap.exists("A.DAT"));
}

}  // namespace
