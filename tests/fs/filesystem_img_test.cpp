/*
 * Mounts FAT disk images built in memory and checks what filesystem_img_t shows of them, from
 * ordinary disks to damaged ones. A test has fat_builder_t lay out an image, may patch its bytes
 * through the offsets and cluster numbers the builder records, then saves it to a temporary folder
 * and mounts it. Damage must come to light during the mount itself, so error_of only constructs
 * the file system and turns the outcome into text.
 */
#include "fs/filesystem_img.h"

#include <gtest/gtest.h>

#include "fat_builder.h"
#include "fs/filesys_exception.h"
#include "fs_test_support.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;

// The letters repeat after 26 bytes, since 7 and 26 share no factor, and 512 is no multiple of 26,
// so clusters read in the wrong order change the text. Byte 4, for example, is 4 * 7 % 26 = 2, a
// 'c'.
std::string pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = char('a' + i * 7 % 26);
    return data;
}

class fat_test : public ::testing::Test {
protected:
    // With the default name, a second save in the same test goes to the same path as the first.
    stdfs::path save(const fat_builder_t& image, const char* name = "disk.img") {
        stdfs::path path = folder / name;
        write_host_file(path, image.bytes());
        return path;
    }

    // The mounted disk is dropped at once. A mount that succeeds gives "<no error>", which lets a
    // table of rows mix good and bad images.
    std::string error_of(const fat_builder_t& image) {
        return error_text<filesys_exception_t>([&] { filesystem_img_t(save(image), ""); });
    }

    // A 1.44 MB disk with folders, a label, a deleted entry and a file of
    // several clusters.
    static fat_builder_t standard_disk() {
        fat_builder_t image;
        image.add_file("", "MYDISK     ", "", 0x08);
        image.add_file("", "README  TXT", "hello");
        image.add_folder("", "GAMES      ");
        image.add_folder("GAMES", "SAVE       ");
        // 1300 bytes fill two clusters of 512 and 276 bytes of a third, so reading them back has
        // to follow the FAT chain.
        image.add_file("GAMES\\SAVE", "SLOT1   DAT", pattern(1300));
        image.add_file("", "GONE    TXT", "gone");
        image.add_file("", "AFTER   TXT", "after");
        // FAT marks a deleted entry by 0xE5 in the first byte of its name. AFTER.TXT stands behind
        // it to show that the scan skips the entry and goes on.
        image.image[image.entries["GONE.TXT"]] = 0xE5;
        return image;
    }

    temp_folder_t folder;
};

TEST_F(fat_test, a_standard_disk_gives_every_file_and_folder) {
    fat_builder_t image = standard_disk();
    stdfs::path path = save(image);
    filesystem_img_t disk(path, "");
    EXPECT_EQ(disk.name(), path.string());
    EXPECT_EQ(read_path(disk, "README.TXT"), "hello");
    EXPECT_EQ(read_path(disk, "games\\save\\slot1.dat"), pattern(1300));
    EXPECT_TRUE(disk.is_directory("GAMES"));
    EXPECT_TRUE(disk.is_directory("GAMES\\SAVE"));
    EXPECT_EQ(read_path(disk, "AFTER.TXT"), "after");
    EXPECT_FALSE(disk.exists("GONE.TXT"));

    std::vector<dirent_t> entries;
    disk.list("*.*", entries, false);
    // The label, README.TXT, GAMES and AFTER.TXT, in directory order; the deleted entry takes no
    // place.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name.text(), "MYDISK");
    EXPECT_EQ(entries[0].attributes, 0x08);
    EXPECT_EQ(entries[0].size, 0u);
    // The high word 0x5021 is the DOS date 2020-01-01 and the low word 0x6000 is the time
    // 12:00:00.
    EXPECT_EQ(entries[1].time, uint32_t(dos_datetime_to_time_t(0x50216000)));
    EXPECT_EQ(entries[2].name.text(), "GAMES");
    EXPECT_EQ(entries[2].attributes, 0x10);

    // Changes stay in memory.
    auto file = disk.open("README.TXT", 1);
    write_text(*file, "HELLO");
    EXPECT_EQ(read_path(disk, "README.TXT"), "HELLO");
    EXPECT_EQ(filesystem_img_t(path, "").file_size("README.TXT"), 5u);
    // The size is 5 before and after the write, so it is the text from a fresh mount that proves
    // the host file unchanged.
    EXPECT_EQ(read_path(*std::make_unique<filesystem_img_t>(path, ""), "README.TXT"), "hello");
}

TEST_F(fat_test, a_360k_disk_reads_files_over_several_clusters) {
    // 720 sectors of 512 bytes make 360 KB. A cluster has 1024 bytes here, so the 5000 bytes of
    // BIG.DAT take four full clusters and 904 bytes of a fifth.
    fat_builder_t image({.total_sectors = 720, .sectors_per_cluster = 2, .fats = 2, .root_entries = 112,
                         .fat_sectors = 2});
    image.add_file("", "BIG     DAT", pattern(5000));
    image.add_file("", "EMPTY   DAT", "");
    filesystem_img_t disk(save(image), "");
    EXPECT_EQ(read_path(disk, "BIG.DAT"), pattern(5000));
    EXPECT_EQ(read_path(disk, "EMPTY.DAT"), "");
}

TEST_F(fat_test, an_entry_starting_with_zero_ends_the_directory) {
    fat_builder_t image;
    image.add_file("", "FIRST   TXT", "1");
    image.add_file("", "SECOND  TXT", "2");
    image.image[image.entries["SECOND.TXT"]] = 0;
    filesystem_img_t disk(save(image), "");
    EXPECT_TRUE(disk.exists("FIRST.TXT"));
    // A reader that passed over the zero byte could list the rest of the name as ECOND.TXT; the
    // count below rules out other spellings too.
    EXPECT_FALSE(disk.exists("ECOND.TXT"));
    std::vector<dirent_t> entries;
    disk.list("*.*", entries, false);
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(fat_test, a_subpath_shows_one_folder) {
    fat_builder_t image = standard_disk();
    // The subpath becomes the root, so paths leave out GAMES and nothing beside that folder can be
    // reached. A lone backslash means the whole disk.
    filesystem_img_t games(save(image), "\\GAMES");
    EXPECT_EQ(read_path(games, "SAVE\\SLOT1.DAT"), pattern(1300));
    EXPECT_FALSE(games.exists("GAMES"));
    EXPECT_FALSE(games.exists("README.TXT"));
    filesystem_img_t whole(save(image), "\\");
    EXPECT_TRUE(whole.exists("README.TXT"));
}

TEST_F(fat_test, odd_entries) {
    fat_builder_t image;
    image.add_file("", "SHORT   DAT", pattern(512));
    // Offset 0x1C of a directory entry is the file size. The size wins over the chain: the 512
    // bytes present are followed by 700 - 512 = 188 zeros.
    image.put32(image.entries["SHORT.DAT"] + 0x1C, 700);  // one cluster for 700 bytes
    image.add_file("", "LONGNAME   ", "", 0x0F);
    image.add_file("", "A/B     TXT", "slash");
    filesystem_img_t disk(save(image), "");
    EXPECT_EQ(read_path(disk, "SHORT.DAT"), pattern(512) + std::string(188, '\0'));
    // Attribute 0x0F marks a piece of a long name on later FAT disks; here it is listed like an
    // ordinary entry of no bytes.
    EXPECT_EQ(disk.file_size("LONGNAME"), 0u);
    EXPECT_TRUE(disk.exists("LONGNAME"));
    std::vector<dirent_t> entries;
    disk.list("*", entries, false);
    EXPECT_EQ(entries.size(), 2u);  // no entry from the name with a slash
}

TEST_F(fat_test, damaged_images) {
    struct row_t {
        const char* name;
        // Edits a fresh standard disk in place. In the boot sector 0x0B is the sector size, 0x0D
        // the sectors per cluster and 0x11 the number of root entries; in a directory entry 0x1A
        // is the first cluster and 0x1C the size.
        void (*damage)(fat_builder_t&);
        const char* error;
    } rows[] = {
        {"1024 bytes per sector", [](fat_builder_t& i) { i.put16(0x0B, 1024); }, "Unexpected bytes per sector of 1024"},
        {"no sectors per cluster", [](fat_builder_t& i) { i.image[0x0D] = 0; }, "Damaged or corrupt image file"},
        {"a FAT loop", [](fat_builder_t& i) { i.set_fat(i.clusters["GAMES\\SAVE\\SLOT1.DAT"], i.clusters["GAMES\\SAVE\\SLOT1.DAT"]); },
         "Damaged or corrupt image file"},
        {"a folder loop",
         [](fat_builder_t& i) { i.put16(i.entries["GAMES\\SAVE"] + 0x1A, i.clusters["GAMES"]); },
         "Damaged or corrupt image file"},
        {"a 4 GiB size", [](fat_builder_t& i) { i.put32(i.entries["README.TXT"] + 0x1C, 0xFFFFFFFF); },
         "Damaged or corrupt image file"},
        {"a free cluster in a chain", [](fat_builder_t& i) { i.set_fat(i.clusters["GAMES\\SAVE\\SLOT1.DAT"], 0); },
         "Damaged or corrupt image file"},
        {"a root past the end", [](fat_builder_t& i) { i.put16(0x11, 0xFFFF); i.image.resize(20000); },
         "Damaged or corrupt image file"},
        {"shorter than a sector", [](fat_builder_t& i) { i.image.resize(100); }, "Damaged or corrupt image file"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so that one row's damage does not reach the next.
        fat_builder_t image = standard_disk();
        row.damage(image);
        EXPECT_EQ(error_of(image), row.error);
    }
}

// Folders nest 256 deep at most; a deeper disk is damaged and never takes
// the stack of the thread that mounts it.
TEST_F(fat_test, folders_nested_past_the_bound_are_a_damaged_image) {
    const struct row_t {
        uint32_t depth;
        const char* error;
    } rows[] = {{256, "<no error>"}, {257, "Damaged or corrupt image file"}, {2000, "Damaged or corrupt image file"}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.depth);
        fat_builder_t image;
        std::string parent;
        for (uint32_t level = 0; level < row.depth; ++level) {
            image.add_folder(parent, "D          ");
            parent += parent.empty() ? "D" : "\\D";
        }
        image.add_file(parent, "LAST    TXT", "last");
        const stdfs::path path = save(image);
        std::string error;
        // At 2000 folders a stack of 512 KiB leaves about 262 bytes a level, so a walk that
        // recursed without a bound would run out of it.
        run_on_stack(512 * 1024, [&] { error = error_of(image); });
        EXPECT_EQ(error, row.error);
        if (row.depth == 256) {
            filesystem_img_t disk(path, "");
            // Proves that the deepest folder allowed can be read as well as mounted. The path is
            // still good because error_of saved the same image there again.
            EXPECT_EQ(read_path(disk, (parent + "\\LAST.TXT").c_str()), "last");
        }
    }
}

TEST_F(fat_test, a_missing_image_is_a_file_error) {
    // A missing file is expected as zul::file_error_t, unlike the damaged images above, which give
    // a filesys_exception_t.
    EXPECT_THROW(filesystem_img_t(folder / "none.img", ""), zul::file_error_t);
}

}  // namespace
