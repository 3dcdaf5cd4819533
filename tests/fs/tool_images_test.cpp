// Images and archives made by the real tools, mounted by type: every file,
// folder, size and byte must come through as the tool stored it.

#include <utime.h>

#include <gtest/gtest.h>

#include "fs/filesystem_cuebin.h"
#include "lib/exception.h"
#include "raw_sectors.h"
#include "tool_fixtures.h"

namespace {

using namespace fs_test;
using collection_t = filesystem_collection_t;

constexpr uint32_t stamp_seconds = 803219444;  // 1995-06-15 12:30:44 UTC; even, as FAT and ZIP keep it

// Gives each test its own folder, source tree and empty set of drives. A test makes an image of
// the tree with a tool, mounts it and compares what the mount shows with the tree.
class tool_images_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone must be pinned before a tool runs: FAT and ZIP hold local time, so another zone
        // would shift the listed time away from stamp_seconds.
        pin_tool_environment();
        write_game_tree(source);
        // Only GAME.EXE gets the known time, so it is the one file whose listed time the tests
        // check.
        utimbuf times{.actime = stamp_seconds, .modtime = stamp_seconds};
        ASSERT_EQ(utime((source / "GAME.EXE").c_str(), &times), 0);
    }

    // Gives 0 unless exactly one entry matches, so a missing or ambiguous path fails the
    // comparison with the stamp instead of reading past the list.
    static uint32_t listed_time(collection_t& drives, const char* path) {
        std::vector<filesystem_base_t::dirent_t> entries;
        drives.list(path, entries, false);
        return entries.size() == 1 ? entries[0].time : 0;
    }

    // A raw Mode 1 copy of a genisoimage volume of the source tree.
    std::string raw_volume(std::string& iso) {
        // A failed tool gives an empty string and leaves `iso` as it was; callers assert on the
        // result before using either.
        if (!run_tool("genisoimage -quiet -o " + quoted(folder / "disc.iso") + " " + quoted(source)))
            return {};
        iso = read_host_file(folder / "disc.iso");
        // Each 2048-byte block of the volume becomes one 2352-byte sector, so the sector count is
        // the volume's size divided by 2048.
        return raw_data_sectors(std::vector<uint8_t>(iso.begin(), iso.end()), 1, uint32_t(iso.size() / 2048));
    }

    // The order of these members matters: `source` is initialised from `folder`, and `drives` is
    // destroyed before both.
    temp_folder_t folder;
    stdfs::path source = folder / "src";
    collection_t drives;
};

TEST_F(tool_images_test, iso_images_with_and_without_joliet) {
    REQUIRE_TOOL("genisoimage");
    // The plain pass must come first: the Joliet pass leaves a long-named file in the shared
    // source tree, which the plain image's expected names do not allow for.
    for (bool joliet : {false, true}) {
        SCOPED_TRACE(joliet ? "joliet" : "primary names");
        // Hides the fixture's collection, so that each pass starts with its drive letters free.
        collection_t drives;
        // A long name survives only in the Joliet tree.
        if (joliet)
            write_host_file(source / "DATA/Long Name Of A File.txt", "long");
        stdfs::path image = folder / (joliet ? "joliet.iso" : "plain.iso");
        ASSERT_TRUE(run_tool("genisoimage -quiet " + std::string(joliet ? "-J " : "") + "-o " + quoted(image) + " " +
                             quoted(source)));

        // Both name sets are kept, so the long name also shows as its
        // primary 8.3 form.
        tree_t expected = host_tree(source);
        if (joliet)
            expected["DATA\\LONG_NAM.TXT"] = "long";
        ASSERT_GE(drives.mount("D:\\", image, "", 0, false), 0);
        EXPECT_EQ(tree_difference(expected, mounted_tree(drives)), "");
        EXPECT_EQ(listed_time(drives, "D:\\GAME.EXE"), stamp_seconds);
        // A subpath of separators alone is the whole volume.
        ASSERT_GE(drives.mount("F:\\", image, "\\\\", 0, false), 0);
        EXPECT_EQ(tree_difference(expected, mounted_tree(drives, "F:\\")), "");
        // The lower-case path must find GAME.EXE, as lookup ignores case.
        auto program = drives.open("D:\\game.exe", 0);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(read_all(*program), read_host_file(source / "GAME.EXE"));

        // With DATA mounted as the root, the expected paths lose their first five characters:
        // DATA\LEVELS\DEEP becomes LEVELS\DEEP. The entry for DATA itself has no backslash, so the
        // prefix test leaves it out.
        ASSERT_GE(drives.mount("E:\\", image, "DATA", 0, false), 0);
        tree_t data;
        for (const auto& [path, bytes] : expected)
            if (path.starts_with("DATA\\"))
                data[path.substr(5)] = bytes;
        EXPECT_EQ(tree_difference(data, mounted_tree(drives, "E:\\")), "");
    }
}

TEST_F(tool_images_test, fat12_floppies_from_mkfs_and_mformat) {
    REQUIRE_TOOL("mkfs.fat");
    REQUIRE_TOOL("mcopy");
    stdfs::path disk = folder / "disk.img";
    write_host_file(source / "Long Name.txt", "long name");
    write_host_file(folder / "GONE.TXT", "deleted");
    std::string image = " -i " + quoted(disk) + " ";
    ASSERT_TRUE(run_tool("mkfs.fat -C -F 12 " + quoted(disk) + " 1440"));
    // The asterisk stays outside the quotes so that the shell expands it. The -m option keeps the
    // file times; without it GAME.EXE would carry the time of the copy.
    ASSERT_TRUE(run_tool("mcopy -s -m" + image + quoted(source) + "/* " + quoted(folder / "GONE.TXT") + " ::"));
    // Deleting the file leaves a freed directory entry behind, which the listing must not show.
    ASSERT_TRUE(run_tool("mdel" + image + "::GONE.TXT"));
    ASSERT_TRUE(run_tool("mmd" + image + "::GAMES ::GAMES/SAVE"));
    ASSERT_TRUE(run_tool("mcopy -m" + image + quoted(source / "GAME.EXE") + " ::GAMES/SAVE"));
    // The label is stored as an entry of the root directory. The walk skips volume entries, so the
    // expected tree does not name it.
    ASSERT_TRUE(run_tool("mlabel" + image + "::VELMOXDISK"));

    ASSERT_GE(drives.mount("A:\\", disk, "", 0, false), 0);
    // The long name is not read: its short alias carries the bytes.
    tree_t expected = host_tree(source);
    expected.erase("LONG NAME.TXT");
    expected["LONGNA~1.TXT"] = "long name";
    // These folders and the copy in them exist only on the disk, so they are added to the host
    // tree by hand.
    expected["GAMES"] = expected["GAMES\\SAVE"] = "<dir>";
    expected["GAMES\\SAVE\\GAME.EXE"] = read_host_file(source / "GAME.EXE");
    EXPECT_EQ(tree_difference(expected, mounted_tree(drives, "A:\\")), "");
    EXPECT_EQ(listed_time(drives, "A:\\GAME.EXE"), stamp_seconds);
    // A lone separator also means the whole volume, here with the same image still mounted as A.
    ASSERT_GE(drives.mount("C:\\", disk, "\\", 0, false), 0);
    EXPECT_EQ(tree_difference(expected, mounted_tree(drives, "C:\\")), "");

    stdfs::path small = folder / "small.img";
    ASSERT_TRUE(run_tool("mformat -C -f 360 -i " + quoted(small) + " ::"));
    ASSERT_TRUE(run_tool("mmd -i " + quoted(small) + " ::GAMES"));
    ASSERT_TRUE(run_tool("mcopy -s -m -i " + quoted(small) + " " + quoted(source / "DATA") + " ::GAMES"));
    ASSERT_GE(drives.mount("B:\\", small, "GAMES", 0, false), 0);
    tree_t games;
    // host_tree gives paths relative to the folder it is handed and does not list that folder.
    // X.BIN therefore becomes DATA\X.BIN here, and DATA itself is added afterwards.
    for (const auto& [path, bytes] : host_tree(source / "DATA"))
        games["DATA\\" + path] = bytes;
    games["DATA"] = "<dir>";
    EXPECT_EQ(tree_difference(games, mounted_tree(drives, "B:\\")), "");
}

TEST_F(tool_images_test, zip_archives_in_each_form) {
    REQUIRE_TOOL("zip");
    struct row_t {
        const char* form;
        const char* command;  // run in the source folder
    } rows[] = {
        {"deflated", "zip -q -r -X ../out.zip ."},
        {"stored", "zip -q -r -X -0 ../out.zip ."},
        {"no folder entries", "zip -q -r -X -D ../out.zip ."},
        {"streamed", "zip -q -r -X - . | cat > ../out.zip"},
    };
    // The expected tree is the same for each form, so where the archive has no folder entries, the
    // folders must be derived from the paths of the files. The streamed form writes to a pipe,
    // where zip cannot go back to fill in sizes.
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.form);
        collection_t drives;
        // zip updates an archive that already exists, so members of the previous form would
        // otherwise be carried over.
        stdfs::remove(folder / "out.zip");
        ASSERT_TRUE(run_tool("cd " + quoted(source) + " && " + row.command));
        std::string archive = read_host_file(folder / "out.zip");
        if (std::string(row.form) == "streamed") {
            // Folder members carry no data; the file members must trail theirs.
            size_t program = archive.find("GAME.EXE");
            ASSERT_NE(program, std::string::npos);
            // A local header is 30 bytes long and ends where the name begins, with its flags at
            // offset 6: a name at 30 puts the flags at 6. Bit 08h says that the sizes follow the
            // data. Without this check, the row could pass without testing that form.
            ASSERT_TRUE(archive[program - 30 + 6] & 0x08) << "zip wrote sizes ahead of the data";
        }
        ASSERT_GE(drives.mount("D:\\", folder / "out.zip", "", 0, false), 0);
        EXPECT_EQ(tree_difference(host_tree(source), mounted_tree(drives)), "");
        EXPECT_EQ(listed_time(drives, "D:\\GAME.EXE"), stamp_seconds);
    }
}

TEST_F(tool_images_test, self_extracting_archives_need_offsets_from_the_program_start) {
    REQUIRE_TOOL("zip");
    ASSERT_TRUE(run_tool("cd " + quoted(source) + " && zip -q -r -X ../out.zip ."));
    // The stub is 3002 bytes long, so in the plain joined file the recorded offsets fall short by
    // that much. zip -A rewrites them to count from the start of the file.
    std::string stub = "MZ" + std::string(3000, 's');
    write_host_file(folder / "appended.exe", stub + read_host_file(folder / "out.zip"));
    write_host_file(folder / "adjusted.exe", stub + read_host_file(folder / "out.zip"));
    ASSERT_TRUE(run_tool("zip -q -A " + quoted(folder / "adjusted.exe")));

    // The offsets that were not adjusted must make the mount fail with -1, even though the
    // archive's bytes are all there.
    EXPECT_EQ(drives.mount("C:\\", folder / "appended.exe", "", 0, false), -1);
    ASSERT_GE(drives.mount("D:\\", folder / "adjusted.exe", "", 0, false), 0);
    EXPECT_EQ(tree_difference(host_tree(source), mounted_tree(drives)), "");
}

TEST_F(tool_images_test, damaged_zip_archives) {
    REQUIRE_TOOL("zip");
    ASSERT_TRUE(run_tool("cd " + quoted(source) + " && zip -q -X -Z bzip2 ../bzip2.zip GAME.EXE"));
    // Stored, not deflated, so that the program's own bytes can be found and altered in the
    // archive.
    ASSERT_TRUE(run_tool("cd " + quoted(source) + " && zip -q -X -0 ../stored.zip GAME.EXE"));
    std::string stored = read_host_file(folder / "stored.zip");
    std::string flipped = stored;
    // One bit changes 100 bytes into the member's data. The sizes and headers still agree, so only
    // the CRC can reveal it.
    flipped[stored.find("MZ") + 100] ^= 0x01;
    write_host_file(folder / "flipped.zip", flipped);
    // The end record is 22 bytes long when there is no comment, so this cuts off exactly that
    // record.
    write_host_file(folder / "cut.zip", stored.substr(0, stored.size() - 22));
    // The end record is looked for in the last 1 KiB only.
    ASSERT_TRUE(run_tool("cp " + quoted(folder / "stored.zip") + " " + quoted(folder / "comment.zip") +
                         " && printf '%01100d' 0 | zip -q -z " + quoted(folder / "comment.zip")));

    // Members are decoded when first opened; the archive itself mounts.
    for (const char* name : {"bzip2.zip", "flipped.zip"}) {
        SCOPED_TRACE(name);
        collection_t drives;
        ASSERT_GE(drives.mount("D:\\", folder / name, "", 0, false), 0);
        // The error must come from opening the member. The bzip2 archive is sound but uses method
        // 12, while the flipped one unpacks to the right size with the wrong bytes.
        EXPECT_EQ(error_text([&] { drives.open("D:\\GAME.EXE", 0); }),
                  name[0] == 'b' ? "Unsupported compression algorithm 12" : "CRC mismatch on decompressed data");
    }
    // Here the mount itself must throw. The comment of 1100 digits pushes the end record out of
    // the searched range, so an intact archive fails with the same message as the cut one.
    for (const char* name : {"cut.zip", "comment.zip"})
        EXPECT_EQ(error_text([&] { drives.mount("D:\\", folder / name, "", 0, false); }),
                  "Error processing '" + (folder / name).string() + "': Unable to locate end of central directory")
            << name;
    // These failed mounts used the fixture's collection, and neither may leave a drive letter
    // taken.
    EXPECT_EQ(drives.drive_mask(), 0u);
}

// CloneCD data is raw sectors: ccd2iso must give back the volume from it.
TEST_F(tool_images_test, clonecd_images_agree_with_ccd2iso) {
    REQUIRE_TOOL("genisoimage");
    REQUIRE_TOOL("ccd2iso");
    std::string iso;
    std::string raw = raw_volume(iso);
    ASSERT_FALSE(raw.empty());
    write_host_file(folder / "disc.img", raw);
    // Only entry 2 depends on the volume: its PLBA is the length in sectors, which is where the
    // track that starts at 0 ends.
    write_host_file(folder / "disc.ccd", "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=4\n"
                                         "[Entry 0]\nSession=1\nPoint=0xa0\nControl=0x04\nPLBA=-150\n"
                                         "[Entry 1]\nSession=1\nPoint=0xa1\nControl=0x04\nPLBA=-150\n"
                                         "[Entry 2]\nSession=1\nPoint=0xa2\nControl=0x04\nPLBA=" +
                                             std::to_string(iso.size() / 2048) +
                                             "\n[Entry 3]\nSession=1\nPoint=0x01\nControl=0x04\nPLBA=0\n");
    // ccd2iso is given only the raw data, so this checks the sectors apart from the descriptor
    // that the mount reads.
    ASSERT_TRUE(run_tool("ccd2iso " + quoted(folder / "disc.img") + " " + quoted(folder / "back.iso")));
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
    // volumes.
    EXPECT_TRUE(read_host_file(folder / "back.iso") == iso) << "ccd2iso gave back another volume";

    ASSERT_GE(drives.mount("D:\\", folder / "disc.ccd", "", 0, false), 0);
    EXPECT_EQ(tree_difference(host_tree(source), mounted_tree(drives)), "");
}

// A raw BIN/CUE made from a genisoimage volume, with two audio tracks the
// second of which has an INDEX 00 gap: bchunk must give back the volume,
// and each audio track it cuts must be the bytes the track list points at.
TEST_F(tool_images_test, cue_sheets_agree_with_bchunk) {
    REQUIRE_TOOL("genisoimage");
    REQUIRE_TOOL("bchunk");
    std::string iso;
    std::string raw = raw_volume(iso);
    ASSERT_FALSE(raw.empty());
    uint32_t data_sectors = uint32_t(iso.size() / 2048);
    constexpr uint32_t first_audio = 30, gap = 5, second_audio = 12;
    // The pattern repeats every 251 bytes, which does not divide 2352, and the audio is only 47
    // sectors long. A track taken from the wrong sector therefore cannot match.
    std::string bin = raw + audio_sectors(first_audio + gap + second_audio, 5);
    write_host_file(folder / "My Disc.bin", bin);
    // Cue times count 75 frames to the second, 4500 to the minute: 4600 becomes 01:01:25. They
    // count from the start of the file, without the 150 that the sector headers add.
    auto msf = [](uint32_t frames) {
        char text[12];
        snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
        return std::string(text);
    };
    write_host_file(folder / "disc.cue", "FILE \"My Disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    INDEX 01 " + msf(data_sectors) + "\n"
                                         "  TRACK 03 AUDIO\n    INDEX 00 " + msf(data_sectors + first_audio) + "\n"
                                         "    INDEX 01 " + msf(data_sectors + first_audio + gap) + "\n");

    // Run inside the folder because both the data file and the output prefix are given as relative
    // names.
    ASSERT_TRUE(run_tool("cd " + quoted(folder.root) + " && bchunk 'My Disc.bin' disc.cue out"));
    EXPECT_TRUE(read_host_file(folder / "out01.iso") == iso) << "bchunk gave back another volume";

    filesystem_cuebin_t disc(folder / "disc.cue", "");
    // The list holds one entry more than the sheet's three tracks, and track n is at index n - 1.
    ASSERT_EQ(disc.tracks.size(), 4u);
    // Track 3 must start at its INDEX 01, after the gap, and not at INDEX 00.
    EXPECT_EQ(disc.tracks[2].start, data_sectors + first_audio + gap);
    for (int track : {2, 3}) {
        SCOPED_TRACE(track);
        const auto& record = disc.tracks[size_t(track) - 1];
        std::string cut = read_host_file(folder / ("out0" + std::to_string(track) + ".cdr"));
        // The length is in bytes, as the file size is, while `start` above counts sectors.
        EXPECT_EQ(record.length, cut.size());
        EXPECT_TRUE(bin.compare(record.file_offset, record.length, cut) == 0) << "the track lies elsewhere";
    }

    // The audio tracks behind the volume must not change what the mounted data track shows.
    ASSERT_GE(drives.mount("D:\\", folder / "disc.cue", "", 0, false), 0);
    EXPECT_EQ(tree_difference(host_tree(source), mounted_tree(drives)), "");
}

}  // namespace
