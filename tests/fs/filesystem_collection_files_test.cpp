// File operations across layers: a writable host folder in front of a
// read-only RAM tree, both at C:\.

#include <thread>

#include <gtest/gtest.h>

#include "fake_layer.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_diskpath.h"
#include "fs_test_support.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;
using collection_t = filesystem_collection_t;

// Checks how a collection picks a layer when several are mounted at one place. Most tests share a
// fixture with a writable host folder in front of a read-only RAM tree; the others build their own
// collection, some from fake layers that cut copies short or throw. Reads and listings should
// favour the earlier layer, and changes should land on the writable one and leave the read-only
// tree as it was. Results are checked both through the collection and directly on the layer or
// host folder beneath it.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

class layered_test : public ::testing::Test {
protected:
    void SetUp() override {
        auto disk = std::make_unique<filesystem_diskpath_t>(folder.root);
        // The id has to be read before the move below, which leaves `disk` empty.
        disk_id = disk->id();
        drives.add_mount("C:\\", std::move(disk), 0, true);
        auto tree = std::make_unique<filesystem_ramfiles_t>("image");
        // The collection owns the tree from the mount on; this pointer only lets tests look at the
        // layer directly.
        image = tree.get();
        image_id = tree->id();
        image->add_file("DATA\\A.DAT", 0x20, 0, bytes_of("archive"));
        image->add_file("BOTH.TXT", 0x20, 0, bytes_of("image copy"));
        // Mounted second, so it is searched after the host folder.
        drives.add_mount("C:\\", std::move(tree), collection_t::MOUNT_READ_ONLY, true);
        write_host_file(folder / "BOTH.TXT", "host");
    }

    // Declared before `drives` and so destroyed after it: the disk layer is gone before the folder
    // it is rooted in.
    temp_folder_t folder;
    collection_t drives;
    filesystem_ramfiles_t* image = nullptr;
    uint16_t disk_id = 0, image_id = 0;
};

// BOTH.TXT is in both layers and comes from the host, DATA\A.DAT only from the image. Mode 1 opens
// existing files only, so a missing name gives null there as well.
TEST_F(layered_test, reading_takes_the_first_layer_that_has_the_file) {
    EXPECT_EQ(read_path(drives, "C:\\DATA\\A.DAT"), "archive");
    EXPECT_EQ(read_path(drives, "C:\\BOTH.TXT"), "host");
    EXPECT_EQ(drives.open("C:\\NOWHERE.DAT", 0), nullptr);
    EXPECT_EQ(drives.open("C:\\NOWHERE.DAT", 1), nullptr);
}

// The image cannot be written, so the open first copies the file to the host folder, creating DATA
// there. From then on the host copy hides the original, which must stay unchanged.
TEST_F(layered_test, opening_for_writing_copies_from_the_read_only_layer) {
    auto file = drives.open("C:\\DATA\\A.DAT", 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "archive");
    // Puts the write at the end, wherever reading left the position.
    file->seek(file->size());
    EXPECT_EQ(write_text(*file, "+saved"), 6u);
    // Closes the file, so that the host file is complete when it is read below.
    file.reset();
    EXPECT_EQ(read_host_file(folder / "DATA/A.DAT"), "archive+saved");
    EXPECT_EQ(read_path(drives, "C:\\DATA\\A.DAT"), "archive+saved");
    EXPECT_EQ(read_all(*image->open("DATA\\A.DAT", 0)), "archive");
}

// Mode 2 starts from an empty file, so the content in the image must not be carried over.
TEST_F(layered_test, creating_copies_nothing) {
    auto file = drives.open("C:\\DATA\\A.DAT", 2);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 0u);
    file.reset();
    EXPECT_EQ(read_host_file(folder / "DATA/A.DAT"), "");
}

// With nowhere to put a copy, mode 1 still succeeds, but writes to the file take 0 bytes. Callers
// therefore have to check the written count, not just the open. Creating and removing fail
// outright.
TEST(collection_files, with_only_read_only_layers_a_write_open_gives_a_reading_file) {
    collection_t drives;
    auto tree = std::make_unique<filesystem_ramfiles_t>("image");
    tree->add_file("A.DAT", 0x20, 0, bytes_of("archive"));
    drives.add_mount("C:\\", std::move(tree), collection_t::MOUNT_READ_ONLY, true);
    auto file = drives.open("C:\\A.DAT", 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "archive");
    EXPECT_EQ(write_text(*file, "x"), 0u);
    EXPECT_EQ(drives.open("C:\\A.DAT", 2), nullptr);
    EXPECT_FALSE(drives.remove("C:\\A.DAT"));
}

TEST_F(layered_test, merged_listing_shows_each_name_once_from_the_earlier_layer) {
    std::vector<dirent_t> entries;
    drives.list("C:\\*.*", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.text(), "BOTH.TXT");
    // The size tells the layers apart: "host" has 4 bytes, "image copy" has 10.
    EXPECT_EQ(entries[0].size, 4u);
    EXPECT_EQ(entries[0].fsid, disk_id);

    // Listings add to the vector, so the earlier result has to go first.
    entries.clear();
    drives.list_all("C:\\*.*", entries, false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name.text(), "BOTH.TXT");
    EXPECT_EQ(entries[1].fsid, image_id);
}

TEST(collection_files, listing_removes_duplicates_from_the_first_merge_on) {
    auto first = std::make_unique<filesystem_ramfiles_t>("first");
    first->add_file("SAME", 0x20, 0, bytes_of("1"));
    first->add_file("SAME", 0x20, 0, bytes_of("22"));
    auto second = std::make_unique<filesystem_ramfiles_t>("second");
    second->add_file("SAME", 0x20, 0, bytes_of("333"));
    second->add_file("OTHER", 0x20, 0, bytes_of("4444"));
    collection_t drives;
    drives.add_mount("C:\\", std::move(first), 0, true);
    drives.add_mount("C:\\", std::move(second), 0, true);

    // Into an empty vector: the first layer's own duplicates stay.
    std::vector<dirent_t> entries;
    drives.list("C:\\*", entries, false);
    // The sizes 1 and 22 bytes long are not meant here, but the lengths 1 and 2 of the first
    // layer's two files. The second layer adds only OTHER, since SAME is already listed.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].size, 1u);
    EXPECT_EQ(entries[1].size, 2u);
    EXPECT_EQ(entries[2].name.text(), "OTHER");

    // Into a vector that holds entries: those stay, and the first layer's
    // duplicates of them and of each other go.
    entries.assign(1, dirent_t{});
    // Lower case on purpose: it must still suppress OTHER, so names are compared without regard to
    // case.
    entries[0].name = "other";
    drives.list("C:\\*", entries, false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name.text(), "other");
    EXPECT_EQ(entries[1].size, 1u);
}

TEST_F(layered_test, a_mount_point_is_an_existing_folder) {
    collection_t drives;
    drives.add_mount("C:\\GAMES", std::make_unique<filesystem_ramfiles_t>("games"), 0, true);
    EXPECT_TRUE(drives.exists("C:\\GAMES"));
    EXPECT_TRUE(drives.is_directory("C:\\GAMES"));
    EXPECT_TRUE(drives.make_directory("C:\\GAMES"));
    // Reports success although the mount, and with it the folder, stays.
    EXPECT_TRUE(drives.remove_directory("C:\\GAMES"));
    EXPECT_TRUE(drives.exists("C:\\GAMES"));
    EXPECT_FALSE(drives.make_directory("C:\\GAMES\\SUB"));  // a RAM tree makes no folders
}

// Checked on the host itself, since the collection could also report a folder that another layer
// holds.
TEST_F(layered_test, folders_are_made_on_the_writable_layer) {
    EXPECT_TRUE(drives.make_directory("C:\\NEW"));
    EXPECT_TRUE(stdfs::is_directory(folder / "NEW"));
    EXPECT_TRUE(drives.remove_directory("C:\\NEW"));
}

// Removing the host copy uncovers the one in the image. The second remove then finds only a
// read-only layer and fails.
TEST_F(layered_test, remove_acts_on_one_layer) {
    EXPECT_TRUE(drives.remove("C:\\BOTH.TXT"));
    EXPECT_FALSE(stdfs::exists(folder / "BOTH.TXT"));
    EXPECT_TRUE(drives.exists("C:\\BOTH.TXT"));
    EXPECT_EQ(read_path(drives, "C:\\BOTH.TXT"), "image copy");
    EXPECT_FALSE(drives.remove("C:\\BOTH.TXT"));
}

// The new path comes first and the existing one second, in the collection as in its layers.
TEST_F(layered_test, rename_within_the_host_folder) {
    EXPECT_TRUE(drives.rename("C:\\MOVED.TXT", "C:\\BOTH.TXT"));
    EXPECT_EQ(read_host_file(folder / "MOVED.TXT"), "host");
    EXPECT_FALSE(drives.rename("C:\\X.TXT", "C:\\MISSING.TXT"));
}

// The host folder is flushed for a name it holds; the image has nothing on
// the disk to flush; a name no layer holds fails.
TEST_F(layered_test, a_flush_of_an_entry_reaches_the_layer_that_holds_it) {
    EXPECT_TRUE(drives.flush_entry_to_disk("C:\\BOTH.TXT"));
    EXPECT_TRUE(drives.flush_entry_to_disk("C:\\DATA\\A.DAT"));
    EXPECT_FALSE(drives.flush_entry_to_disk("C:\\MISSING.TXT"));
}

// The image cannot give up its file, so the rename becomes a copy to the host, and the old name
// stays visible beside the new one.
TEST_F(layered_test, rename_from_the_read_only_layer_copies) {
    EXPECT_TRUE(drives.rename("C:\\DATA\\B.DAT", "C:\\DATA\\A.DAT"));
    EXPECT_EQ(read_host_file(folder / "DATA/B.DAT"), "archive");
    EXPECT_TRUE(drives.exists("C:\\DATA\\A.DAT"));  // read-only layers keep their files
}

// The source is in the image and the target on the host, so this would need a copy. It must be
// refused before the existing file is touched.
TEST_F(layered_test, rename_onto_a_taken_name_across_layers_fails) {
    write_host_file(folder / "TAKEN.DAT", "taken");
    EXPECT_FALSE(drives.rename("C:\\TAKEN.DAT", "C:\\DATA\\A.DAT"));
    EXPECT_EQ(read_host_file(folder / "TAKEN.DAT"), "taken");
}

TEST(collection_files, rename_across_writable_layers_copies_in_pieces_and_removes_the_old_file) {
    collection_t drives;
    auto target = std::make_unique<filesystem_ramfiles_t>("target");
    filesystem_ramfiles_t* target_tree = target.get();
    auto source = std::make_unique<fake_layer_t>();
    fake_layer_t* source_tree = source.get();
    std::vector<uint8_t> big(5 << 19);  // 2.5 MiB
    // The pattern repeats only every 256 bytes, so data shifted by fewer bytes than that would not
    // compare equal.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7);
    source->add_file("BIG.DAT", 0x20, 0, big);
    drives.add_mount("C:\\", std::move(target), 0, true);
    drives.add_mount("D:\\", std::move(source), 0, true);

    EXPECT_TRUE(drives.rename("C:\\BIG.DAT", "D:\\BIG.DAT"));
    // The copy asks for 1 MiB at a time and for just the remaining 512 KiB at the end, with no
    // extra read to find the end of the file.
    EXPECT_EQ(source_tree->read_sizes, (std::vector<uint32_t>{1 << 20, 1 << 20, 1 << 19}));
    EXPECT_FALSE(drives.exists("D:\\BIG.DAT"));
    const auto* moved = target_tree->find_entry("BIG.DAT");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(*moved->data, big);
}

// Copies that come up short must not leave a damaged file in front of the
// original.
TEST(collection_files, short_copies_leave_nothing_behind) {
    // Runs once with the source cutting reads and once with the target cutting writes. Either way
    // a copy of the 8 bytes of "original" gets only 7 across.
    for (bool short_reads : {true, false}) {
        SCOPED_TRACE(short_reads ? "short reads" : "short writes");
        collection_t drives;
        auto writable = std::make_unique<fake_layer_t>();
        fake_layer_t* front = writable.get();
        front->short_writes = !short_reads;
        auto read_only = std::make_unique<fake_layer_t>();
        read_only->short_reads = short_reads;
        read_only->add_file("A.DAT", 0x20, 0, bytes_of("original"));
        drives.add_mount("C:\\", std::move(writable), 0, true);
        drives.add_mount("C:\\", std::move(read_only), collection_t::MOUNT_READ_ONLY, true);

        // The copy to the front layer fails, so the open falls back to the read-only original
        // instead of returning null.
        auto file = drives.open("C:\\A.DAT", 1);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(write_text(*file, "x"), 0u);  // handed out for reading
        EXPECT_FALSE(front->exists("A.DAT"));

        // A rename has no such fallback: it fails, must clear away the partial B.DAT and must keep
        // the source.
        EXPECT_FALSE(drives.rename("C:\\B.DAT", "C:\\A.DAT"));
        EXPECT_FALSE(front->exists("B.DAT"));
        EXPECT_TRUE(drives.exists("C:\\A.DAT"));
    }
}

TEST(collection_files, an_exception_from_a_layer_passes_out) {
    collection_t drives;
    auto layer = std::make_unique<fake_layer_t>();
    layer->throw_on_open = true;
    drives.add_mount("C:\\", std::move(layer), 0, true);
    EXPECT_THROW(drives.open("C:\\A.DAT", 0), std::runtime_error);
    // Asked from another thread because the lock can be re-entered by its owner, so a check on
    // this thread would pass even if it were still held. Bit 2 stands for drive C, counting from A
    // as bit 0.
    std::thread([&] { EXPECT_EQ(drives.drive_mask(), 1u << 2); }).join();  // the lock is free again
}

}  // namespace
