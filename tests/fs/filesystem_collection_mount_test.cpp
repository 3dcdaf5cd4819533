/*
 * Checks how a collection turns a host path, a keyword or a table into a mounted drive. The
 * fixture fills a temporary folder with images, archives, look-alikes and folders; the tests mount
 * from it into a fresh collection and read back through the drive letter. Three outcomes are kept
 * apart: an id for a mount, -1 for a path that gives no file system, and an exception for an image
 * that is taken up but turns out damaged. After the last two the collection must be as it was
 * before.
 */
#include <gtest/gtest.h>

#include "fake_host.h"
#include "fat_builder.h"
#include "fs/filesys_exception.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_zip.h"
#include "fs_test_support.h"
#include "lib/exception.h"
#include "iso_builder.h"
#include "zip_builder.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;
using collection_t = filesystem_collection_t;

class mount_test : public ::testing::Test {
protected:
    // Each container holds a file whose name tells which reader opened it, such as ON.ISO or
    // IN.ZIP. The three ISO copies have the same bytes, so X.ISO2 fails to mount because of its
    // name alone.
    void SetUp() override {
        std::vector<uint8_t> iso = iso_builder_t().build({iso_file("ON.ISO", "iso")}, false);
        write_host_file(folder / "x.iso", std::string(iso.begin(), iso.end()));
        write_host_file(folder / "X.Iso", std::string(iso.begin(), iso.end()));
        write_host_file(folder / "X.ISO2", std::string(iso.begin(), iso.end()));
        // The sheet names x.iso as its track file with plain 2048-byte sectors, so this mount
        // works only while x.iso lies in the same folder.
        write_host_file(folder / "game.cue", "FILE x.iso BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
        std::string zip = build_zip({{.name = "IN.ZIP", .data = "zip"}});
        write_host_file(folder / "a.zip", zip);
        write_host_file(folder / "res.ifs", zip);
        write_host_file(folder / "setup.exe", build_zip({{.name = "IN.ZIP", .data = "zip"}}, {.stub = "MZ stub"}));
        write_host_file(folder / "plain.exe", std::string(5000, 'M'));
        write_host_file(folder / "tiny.exe", "MZ");
        write_host_file(folder / "empty.exe", "");
        // A ZIP end record takes 22 bytes and the archive comment follows it, so here the record
        // starts 1122 bytes before the end of the file. The far.exe row expects no mount at that
        // distance.
        write_host_file(folder / "far.exe", build_zip({{.name = "F", .data = "f"}}, {.comment = std::string(1100, '#')}));
        write_host_file(folder / "moved.exe", build_zip({{.name = "F", .data = "f"}},
                                                        {.stub = std::string(100, 'M'), .offsets_from_stub = false}));
        fat_builder_t floppy;
        floppy.add_file("", "ON      IMG", "img");
        write_host_file(folder / "disk.img", floppy.bytes());
        // A folder whose name ends like an archive: it must be mounted as a folder, and writable.
        write_host_file(folder / "dir.zip/IN.DIR", "dir");
        write_host_file(folder / "tree/SUB/IN.SUB", "sub");
    }

    temp_folder_t folder;
};

// Flags are passed as 0, so a read-only flag in the result comes from the kind of file system
// chosen: images and archives get it, host folders do not. A subpath has to exist but does not
// become the root: with SUB the file is still D:\SUB\IN.SUB, and with NONE nothing mounts.
TEST_F(mount_test, the_host_path_chooses_the_file_system) {
    struct row_t {
        const char* host;
        const char* subpath;
        const char* file;  // expected at D:\, or null when nothing mounts
        bool read_only;
    } rows[] = {
        {"x.iso", "", "ON.ISO", true},     {"X.Iso", "", "ON.ISO", true},   {"X.ISO2", "", nullptr, false},
        {"game.cue", "", "ON.ISO", true},  {"a.zip", "", "IN.ZIP", true},   {"res.ifs", "", "IN.ZIP", true},
        {"setup.exe", "", "IN.ZIP", true}, {"plain.exe", "", nullptr, false}, {"tiny.exe", "", nullptr, false},
        {"empty.exe", "", nullptr, false}, {"far.exe", "", nullptr, false},   {"moved.exe", "", nullptr, false},
        {"disk.img", "", "ON.IMG", true},  {"dir.zip", "", "IN.DIR", false}, {"tree", "SUB", "SUB\\IN.SUB", false},
        {"tree", "NONE", nullptr, false},  {"missing", "", nullptr, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.host);
        collection_t drives;
        int32_t fsid = drives.mount("D:\\", folder / row.host, row.subpath, 0, true);
        if (!row.file) {
            EXPECT_EQ(fsid, -1);
            EXPECT_EQ(drives.drive_mask(), 0u);
            continue;
        }
        ASSERT_NE(fsid, -1);
        // Ids have 16 bits while mount returns 32, which leaves room for -1; narrow the result
        // only after that check.
        EXPECT_EQ(drives.mount_flags(uint16_t(fsid)), row.read_only ? collection_t::MOUNT_READ_ONLY : 0u);
        EXPECT_TRUE(drives.exists((std::string("D:\\") + row.file).c_str()));
    }
}

TEST_F(mount_test, ram_and_remap_take_the_flags_as_given) {
    collection_t drives;
    // The host path "ram" is a keyword here and gives an empty tree in memory. With flags 0 it
    // stays writable, so mode 2 can create the file.
    int32_t ram = drives.mount("R:\\", "ram", "", 0, true);
    ASSERT_NE(ram, -1);
    EXPECT_EQ(drives.filesystem_name(uint16_t(ram)), "ram");
    auto file = drives.open("R:\\NEW.DAT", 2);
    ASSERT_NE(file, nullptr);
    write_text(*file, "kept");
    EXPECT_EQ(read_path(drives, "R:\\NEW.DAT"), "kept");

    int32_t remap = drives.mount("S:\\", "remap", "R:\\", 0, true);
    EXPECT_EQ(drives.mount_flags(uint16_t(remap)), 0u);
    EXPECT_EQ(read_path(drives, "S:\\NEW.DAT"), "kept");

    collection_t other;
    // Unlike the "remap" keyword above, which keeps flags 0, both mount_remap calls add the
    // read-only flag themselves.
    int32_t view = other.mount_remap("C:\\", drives, "R:\\", 0, true);
    EXPECT_EQ(other.mount_flags(uint16_t(view)), collection_t::MOUNT_READ_ONLY);
    EXPECT_EQ(read_path(other, "C:\\NEW.DAT"), "kept");
    int32_t self = drives.mount_remap_self("T:\\", "R:\\", 0, true);
    EXPECT_EQ(drives.mount_flags(uint16_t(self)), collection_t::MOUNT_READ_ONLY);
}

// An empty file and a missing one both give -1 instead of an exception. The mounted file is listed
// under its bare name, while the file system is named after the full host path.
TEST_F(mount_test, a_single_file_lives_in_memory) {
    write_host_file(folder / "readme.txt", "0123456789");
    collection_t drives;
    EXPECT_EQ(drives.mount_file("C:\\", folder / "empty.exe", 0, true), -1);
    EXPECT_EQ(drives.mount_file("C:\\", folder / "missing.txt", 0, true), -1);
    int32_t fsid = drives.mount_file("C:\\", folder / "readme.txt", 0, true);
    ASSERT_NE(fsid, -1);
    EXPECT_EQ(drives.filesystem_name(uint16_t(fsid)), (folder / "readme.txt").string());
    std::vector<dirent_t> entries;
    drives.list("C:\\*.*", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.text(), "readme.txt");
    EXPECT_EQ(entries[0].attributes, 0x20);
    EXPECT_EQ(entries[0].size, 10u);
    // The second argument caps the read: 4 of the 10 bytes come back. A missing file gives an
    // empty vector.
    EXPECT_EQ(read_file_contents(folder / "readme.txt", 4), std::vector<uint8_t>({'0', '1', '2', '3'}));
    EXPECT_TRUE(read_file_contents(folder / "missing.txt", 4).empty());
}

TEST_F(mount_test, a_static_table_mounts_read_only) {
    static const uint8_t block[] = {'a', 'b'};
    // The entry with a null name ends the table, so leaving it out would let a reader run past the
    // array. Both arrays are static and thus outlive the collection.
    static const filesystem_static_t::static_entry_t table[] = {{"AB.TXT", 2, 0x20, 0, 0}, {nullptr, 0, 0, 0, 0}};
    collection_t drives;
    int32_t fsid = drives.mount_static("Z:\\", table, block, "static", 0, true);
    EXPECT_EQ(drives.mount_flags(uint16_t(fsid)), collection_t::MOUNT_READ_ONLY);
    EXPECT_EQ(read_path(drives, "Z:\\AB.TXT"), "ab");
}

// The error names the image, which the image's own text does not: a floppy
// that is not FAT, say, reads as a sector size.
TEST_F(mount_test, a_damaged_image_throws_naming_it_and_changes_nothing) {
    std::string not_fat(368640, '\0');
    // Offset 0Bh of a FAT boot sector holds the bytes per sector, low byte first: 8Eh and D0h make
    // D08Eh, which is the 53390 in the expected error.
    not_fat[0x0B] = char(0x8E);
    not_fat[0x0C] = char(0xD0);
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } rows[] = {
        {"bad.zip", "PK not really", "Unable to locate end of central directory"},
        {"boot.img", not_fat, "Unexpected bytes per sector of 53390"},
        {"short.img", "FAT", "Damaged or corrupt image file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        write_host_file(folder / row.name, row.bytes);
        collection_t drives;
        // A mount made beforehand on C: lets the final check see both kinds of damage: the mask
        // must still be bit 2 alone, with C: kept and no D: added.
        drives.mount("C:\\", folder / "tree", "", 0, true);
        try {
            drives.mount("D:\\", folder / row.name, "", 0, true);
            ADD_FAILURE() << "mounted";
        } catch (const filesys_exception_t& error) {
            EXPECT_EQ(error.what(), "Error processing '" + (folder / row.name).string() + "': " + row.error);
        }
        EXPECT_EQ(drives.drive_mask(), 1u << 2);
    }
}

TEST_F(mount_test, disc_images_are_cdroms) {
    collection_t drives;
    int32_t disc = drives.mount("D:\\", folder / "x.iso", "", 0, true);
    int32_t zip = drives.mount("E:\\", folder / "a.zip", "", 0, true);
    fake_host_t host;
    EXPECT_TRUE(drives.is_cdrom(uint16_t(disc), host));
    EXPECT_FALSE(drives.is_cdrom(uint16_t(zip), host));
    // A file inside an image has no host file of its own, so the path of the image is returned.
    EXPECT_EQ(drives.host_path("D:\\ON.ISO", true), stdfs::absolute(folder / "x.iso"));
}

TEST(zip_detection, a_missing_file_is_no_archive) {
    temp_folder_t folder;
    EXPECT_FALSE(filesystem_zip_t::is_zip_archive(folder / "none.exe"));
}

}  // namespace
