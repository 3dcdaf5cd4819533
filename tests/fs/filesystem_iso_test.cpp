/*
 * Mounts ISO 9660 images and checks the tree, the tracks and the error messages that
 * filesystem_iso_t makes of them. Most images come from iso_builder_t, whose records map gives the
 * byte offset of a directory record so that a test can patch it before saving; nested_disc writes
 * its very deep discs by hand. Errors are read from the constructor through error_of. The last
 * test leaves the file system aside and reads raw sectors through file_cdrom_chunk_t.
 */
#include "fs/filesystem_iso.h"

#include <gtest/gtest.h>

#include "fs_test_support.h"
#include "iso_builder.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;

// FILE0.DAT is empty and FILE44.DAT holds 4400 times 'S', as 44 % 26 = 18. X.BIN, with 5000 bytes,
// runs over three blocks of 2048.
std::vector<iso_node_t> sample_tree() {
    std::vector<iso_node_t> crowd;
    for (int i = 0; i < 45; ++i)
        crowd.push_back(iso_file("FILE" + std::to_string(i) + ".DAT", std::string(i * 100, char('A' + i % 26))));
    return {
        iso_file("GAME.EXE", "MZ game"),
        iso_file("EMPTY.TXT", ""),
        iso_folder("DATA", {iso_file("X.BIN", std::string(5000, 'x')), iso_folder("DEEP", {iso_file("Y.BIN", "y")})}),
        iso_folder("CROWD", crowd),
    };
}

class iso_test : public ::testing::Test {
protected:
    stdfs::path save(const std::vector<uint8_t>& image, const char* name = "disc.iso") {
        stdfs::path path = folder / name;
        write_host_file(path, std::string(image.begin(), image.end()));
        return path;
    }

    // Takes a path rather than an image, so that a file that does not exist can be tried as well.
    std::string error_of(const stdfs::path& path, const char* subpath = "") {
        return error_text<filesys_exception_t>([&] { filesystem_iso_t disc(path, subpath); });
    }

    temp_folder_t folder;
};

TEST_F(iso_test, a_primary_volume_gives_its_tree) {
    iso_builder_t builder;
    stdfs::path path = save(builder.build(sample_tree(), false));
    filesystem_iso_t disc(path, "");
    EXPECT_EQ(disc.name(), path.string());
    EXPECT_EQ(read_path(disc, "game.exe"), "MZ game");
    EXPECT_EQ(read_path(disc, "DATA\\X.BIN"), std::string(5000, 'x'));
    EXPECT_EQ(read_path(disc, "data\\deep\\y.bin"), "y");
    EXPECT_EQ(read_path(disc, "CROWD\\FILE44.DAT"), std::string(4400, 'S'));
    EXPECT_TRUE(disc.exists("DATA"));
    EXPECT_TRUE(disc.is_directory("DATA\\DEEP"));
    // Opening a folder gives null just as a missing name does; exists and is_directory tell the
    // two apart.
    EXPECT_EQ(disc.open("DATA", 0), nullptr);
    EXPECT_EQ(disc.open("MISSING", 0), nullptr);

    auto empty = disc.open("EMPTY.TXT", 0);
    // A file of no bytes still opens, and its reads end at once; null is kept for names that
    // cannot be opened.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), 0u);
    uint8_t byte;
    EXPECT_EQ(empty->read(&byte, 1), 0u);

    // Asking for write access does not fail on a disc: the file opens and its writes take 0 bytes.
    // A fixed file in filesystem_ramfiles_t gives null for the same mode.
    auto file = disc.open("GAME.EXE", 1);
    EXPECT_EQ(write_text(*file, "x"), 0u);
    EXPECT_FALSE(disc.remove("GAME.EXE"));
    // The new name comes first and the existing one second.
    EXPECT_FALSE(disc.rename("A", "GAME.EXE"));
    EXPECT_FALSE(disc.make_directory("NEW"));

    std::vector<dirent_t> entries;
    disc.list("*.*", entries, false);
    ASSERT_EQ(entries.size(), 4u);
    // The listing is in name order, not in the order of sample_tree, where GAME.EXE comes first.
    EXPECT_EQ(entries[0].name.text(), "CROWD");
    // Read-only 0x01, directory 0x10 and archive 0x20 together; a file has 0x21, the same without
    // the directory bit.
    EXPECT_EQ(entries[0].attributes, 0x31);
    EXPECT_EQ(entries[2].name.text(), "EMPTY.TXT");
    EXPECT_EQ(entries[3].name.text(), "GAME.EXE");
    EXPECT_EQ(entries[3].attributes, 0x21);
    EXPECT_EQ(entries[3].size, 7u);
    // 1995-06-15 12:30:45, in seconds since 1970.
    EXPECT_EQ(entries[3].time, 803219445u);
    EXPECT_EQ(entries[3].fsid, disc.id());
    entries.clear();
    disc.list("CROWD\\*.DAT", entries, true);
    EXPECT_EQ(entries.size(), 45u);

    ASSERT_EQ(disc.tracks.size(), 2u);
    EXPECT_EQ(disc.tracks[0].number, 1);
    EXPECT_EQ(disc.tracks[0].header_skip, 0);
    EXPECT_EQ(disc.tracks[0].sector_size, 2048);
    EXPECT_EQ(disc.tracks[0].length, stdfs::file_size(path));
    // The lead-out closes the track list. It starts at the sector just past the data, while the
    // length of track 1 is counted in bytes.
    EXPECT_EQ(disc.tracks[1].number, filesystem_cdrom_t::LEAD_OUT);
    EXPECT_EQ(disc.tracks[1].start, stdfs::file_size(path) / 2048);
}

TEST_F(iso_test, joliet_names_stand_beside_the_primary_ones) {
    // The Joliet tree names the files otherwise: a long name and one that
    // differs from the primary name only in case.
    std::string long_name = "A long file name.txt";
    std::vector<iso_node_t> tree = {iso_file("LONGNA~1.TXT", "long"), iso_file("SAME.TXT", "same")};
    tree[0].joliet_name = long_name;
    tree[1].joliet_name = "same.txt";
    std::vector<uint8_t> image = iso_builder_t().build(tree, true);
    filesystem_iso_t disc(save(image), "");
    std::vector<dirent_t> entries;
    disc.list("*", entries, false);
    // The long name, LONGNA~1.TXT and one entry for SAME.TXT. A Joliet name that differs only in
    // case adds nothing, and the primary spelling stays.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name.text(), long_name);
    EXPECT_EQ(entries[2].name.text(), "SAME.TXT");
    EXPECT_EQ(read_path(disc, long_name.c_str()), "long");
}

// A starts at block 100 and B at 102, so A has room for 2 * 2048 = 4096 bytes although its record
// says 10000. The cut is made on a disc with a Joliet tree; a purely primary one keeps the size as
// recorded.
TEST_F(iso_test, joliet_sizes_running_into_the_next_file_are_cut) {
    for (bool joliet : {true, false}) {
        SCOPED_TRACE(joliet);
        iso_builder_t builder;
        std::vector<uint8_t> image = builder.build({iso_file("A", "a"), iso_file("B", "b")}, joliet);
        builder.image = image;
        // Makes the blocks up to 102 exist, so that the start of both files lies inside the image.
        builder.image.resize(103 * 2048);
        // The prefix picks the primary or the Joliet record of a name. Both are patched alike so
        // that the two trees agree; without Joliet there is no J: record to patch.
        for (const char* side : {"P:", "J:"}) {
            if (!joliet && side[0] == 'J')
                continue;
            builder.set_extent(std::string(side) + "A", 100);
            builder.set_size(std::string(side) + "A", 10000);
            builder.set_extent(std::string(side) + "B", 102);
        }
        stdfs::path path = save(builder.image);
        // The mount prints the notice about the cut, so capturing has to begin before the
        // constructor runs.
        testing::internal::CaptureStdout();
        filesystem_iso_t disc(path, "");
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(disc.entry_size("A"), joliet ? 4096u : 10000u);
        EXPECT_EQ(printed, joliet ? "Truncating file 'A' length from 10000 to 4096\n" : "");
    }
}

TEST_F(iso_test, a_subpath_shows_one_folder) {
    stdfs::path path = save(iso_builder_t().build(sample_tree(), false));
    // Backslashes around the subpath make no difference.
    for (const char* subpath : {"DATA", "\\DATA\\"}) {
        SCOPED_TRACE(subpath);
        filesystem_iso_t data(path, subpath);
        EXPECT_EQ(read_path(data, "X.BIN"), std::string(5000, 'x'));
        EXPECT_TRUE(data.is_directory("DEEP"));
        EXPECT_FALSE(data.exists("GAME.EXE"));
        EXPECT_FALSE(data.exists("DATA"));
    }
    EXPECT_TRUE(filesystem_iso_t(path, "\\").exists("GAME.EXE"));
}

TEST_F(iso_test, crafted_records_end_and_climb_nowhere) {
    iso_builder_t builder;
    std::vector<iso_node_t> tree = {
        iso_folder("LOOP", {iso_file("IN.TXT", "in")}),
        {.name = "..", .raw_name = true},
        {.name = "a/b", .raw_name = true},
        iso_folder("DOTS", {}),
        iso_file("DATED.TXT", "d"),
    };
    builder.image = builder.build(tree, false);
    // The record of IN.TXT is turned from a file into a folder: offset 2 is its extent, offset 25
    // its flags, where 2 means directory.
    size_t loop_back = builder.records.at("P:LOOP\\IN.TXT");
    builder.put32(loop_back + 2, 20);  // a record inside LOOP that is the root again
    builder.image[loop_back + 25] = 2;
    // The recording date starts at offset 18 with the year, then the month and the day.
    builder.image[builder.records.at("P:DATED.TXT") + 18 + 1] = 0;  // month 0
    builder.image[builder.records.at("P:DATED.TXT") + 18 + 2] = 0;  // day 0
    filesystem_iso_t disc(save(builder.image), "");
    EXPECT_FALSE(disc.exists(".."));
    EXPECT_FALSE(disc.exists("a"));
    EXPECT_FALSE(disc.exists("a\\b"));
    // The entry is listed as a folder but not walked into, since its extent is the root that
    // already encloses it. Following it would repeat the tree without end.
    EXPECT_TRUE(disc.is_directory("LOOP\\IN.TXT"));
    EXPECT_FALSE(disc.exists("LOOP\\IN.TXT\\LOOP"));
    // Month 0 and day 0 are taken as 1 January; year and time of day stay as recorded.
    EXPECT_EQ(disc.find_entry("DATED.TXT")->time, 788918400u + (12 * 3600 + 30 * 60 + 45));  // 1995-01-01 12:30:45
}

TEST_F(iso_test, damaged_images) {
    std::vector<uint8_t> good = iso_builder_t().build(sample_tree(), false);
    // 32768 bytes are the 16 sectors before the first volume descriptor, so there is no descriptor
    // to take a block size from.
    std::vector<uint8_t> small(good.begin(), good.begin() + 32768);
    std::vector<uint8_t> unidentified = good;
    unidentified[16 * 2048 + 1] = 'X';
    std::vector<uint8_t> large_blocks = good;
    // The block size at offset 128 is stored low byte first. A high byte of 0x10 in place of 0x08
    // makes it 0x1000 = 4096.
    large_blocks[16 * 2048 + 129] = 0x10;
    std::vector<uint8_t> flat_root = good;
    // The root record starts at 156 in the descriptor and its flags are 25 bytes further on, at
    // 181.
    flat_root[16 * 2048 + 181] = 0;
    struct row_t {
        const char* name;
        std::vector<uint8_t> image;
        const char* error;
    } rows[] = {
        {"at most 32 KiB", small, "Unexpected block size of 0 bytes"},
        {"no CD001", unidentified, "Unable to find primary descriptor"},
        {"4 KiB blocks", large_blocks, "Unexpected block size of 4096 bytes"},
        {"root without directory flag", flat_root, "Invalid root directory flags 0h"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_of(save(row.image)), row.error);
    }
    stdfs::path missing = folder / "missing.iso";
    EXPECT_EQ(error_of(missing), "Unable to open file " + stdfs::absolute(missing).string());
}

// A disc whose root holds a folder D, which holds a folder D, `depth`
// folders deep; the innermost holds LAST.TXT. Written here rather than by
// the builder, whose own walks recurse.
std::vector<uint8_t> nested_disc(uint32_t depth) {
    constexpr uint32_t block = iso_builder_t::block, first = 18;
    const uint32_t file_extent = first + depth + 1;
    std::vector<uint8_t> image(size_t(file_extent + 1) * block, 0);
    // ISO 9660 stores such a number twice, low byte first and then high byte first. 18 becomes 12
    // 00 00 00 00 00 00 12 in hex.
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = image[at + 7 - i] = uint8_t(value >> (8 * i));
    };
    // Returns the offset behind the record, where the next one goes. Records have an even length,
    // so a name of even length gets a padding byte: "D" gives 33 + 1 = 34, "LAST.TXT;1" gives 33 +
    // 10 + 1 = 44.
    auto record = [&](size_t at, uint32_t extent, uint32_t size, uint8_t flags, const std::string& name) {
        image[at] = uint8_t(33 + name.size() + (name.size() % 2 == 0));
        put32(at + 2, extent);
        put32(at + 10, size);
        image[at + 25] = flags;
        image[at + 32] = uint8_t(name.size());
        std::copy(name.begin(), name.end(), image.begin() + at + 33);
        return at + image[at];
    };
    size_t pvd = size_t(16) * block;
    image[pvd] = 1;
    std::copy_n("CD001", 5, image.begin() + pvd + 1);
    // The block size 0x0800 in both byte orders covers offsets 128 to 131 as 00 08 08 00.
    image[pvd + 129] = 0x08, image[pvd + 130] = 0x08;
    record(pvd + 156, first, block, 2, std::string(1, '\0'));
    image[size_t(17) * block] = 255;
    std::copy_n("CD001", 5, image.begin() + size_t(17) * block + 1);
    // Runs depth + 1 times, as level 0 is the root. A folder begins with a record for itself,
    // named by byte 0, and one for its parent, named by byte 1; the root is its own parent.
    for (uint32_t level = 0; level <= depth; ++level) {
        const uint32_t extent = first + level;
        size_t at = record(size_t(extent) * block, extent, block, 2, std::string(1, '\0'));
        at = record(at, level ? extent - 1 : extent, block, 2, std::string(1, '\1'));
        if (level < depth)
            record(at, extent + 1, block, 2, "D");
        else
            record(at, file_extent, 4, 0, "LAST.TXT;1");
    }
    std::copy_n("last", 4, image.begin() + size_t(file_extent) * block);
    return image;
}

// Folders nest 256 deep at most; a deeper disc, however deep, is damaged
// and never takes the stack of the thread that mounts it.
TEST_F(iso_test, folders_nested_past_the_bound_are_a_damaged_image) {
    std::string deepest;
    for (uint32_t level = 0; level < 256; ++level)
        deepest += "D\\";
    deepest += "LAST.TXT";
    const struct row_t {
        uint32_t depth;
        const char* error;
    } rows[] = {{256, "<no error>"}, {257, "Folders nested more than 256 deep"}, {4096, "Folders nested more than 256 deep"}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.depth);
        const stdfs::path path = save(nested_disc(row.depth));
        std::string error;
        // At 4096 folders a stack of 512 KiB leaves 128 bytes a level, too little for a walk that
        // recurses all the way down.
        run_on_stack(512 * 1024, [&] { error = error_of(path); });
        EXPECT_EQ(error, row.error);
    }
    filesystem_iso_t disc(save(nested_disc(256)), "");
    EXPECT_EQ(read_path(disc, deepest.c_str()), "last");
}

TEST_F(iso_test, trailing_bytes_belong_to_track_1) {
    std::vector<uint8_t> image = iso_builder_t().build(sample_tree(), false);
    image.resize(1000000);
    filesystem_iso_t disc(save(image), "");
    EXPECT_EQ(disc.tracks[0].length, 1000000u);
    // 1000000 / 2048 is 488 with 576 bytes left over. The length keeps those bytes, while the
    // start of the lead-out is rounded down.
    EXPECT_EQ(disc.tracks[1].start, 488u);
}

TEST(file_cdrom_chunk, raw_sectors_skip_their_headers) {
    temp_folder_t folder;
    // A raw sector has 16 bytes of header, 2048 of data and 288 behind them. The file has 30
    // sectors but the chunk covers the data of 25, so its end is not the end of the file.
    std::string raw(30 * 2352, '\0');
    for (size_t sector = 0; sector < 30; ++sector)
        for (size_t i = 0; i < 2048; ++i)
            raw[sector * 2352 + 16 + i] = char(sector * 3 + i % 7);
    write_host_file(folder / "raw.bin", raw);
    file_cdrom_chunk_t chunk(folder / "raw.bin", 2352, 16, 0, 25 * 2048);
    ASSERT_TRUE(chunk.is_open());
    // Offsets count data bytes only. This is the last one of sector 20, and the next data byte
    // lies beyond 288 + 16 bytes that must be skipped. Both expected values come to 63, where a
    // skipped byte would read as 0.
    chunk.seek(20 * 2048 + 2047);
    uint8_t two[2];
    EXPECT_EQ(chunk.read(two, 2), 2u);
    EXPECT_EQ(two[0], uint8_t(20 * 3 + 2047 % 7));
    EXPECT_EQ(two[1], uint8_t(21 * 3));
    // One byte is left before the end of the chunk, so the read comes back short and the next
    // gives 0.
    chunk.seek(25 * 2048 - 1);
    EXPECT_EQ(chunk.read(two, 2), 1u);
    EXPECT_EQ(chunk.read(two, 2), 0u);
}

}  // namespace
