/*
 * Writes cue sheets with their track files into a temporary folder and checks the track list and
 * the files read through it. Sheet times count minutes, seconds and frames, with 75 frames to the
 * second and one sector to the frame, so 00:01:10 is sector 85. A usable sheet gives its tracks in
 * order and then a lead-out entry, which makes the list one longer than the number of tracks. An
 * unusable sheet throws from the constructor, and the fixture turns that into text to compare.
 */
#include "fs/filesystem_cuebin.h"

#include <gtest/gtest.h>

#include "fs_test_support.h"
#include "iso_builder.h"
#include "raw_sectors.h"

namespace {

using namespace fs_test;
using track_t = filesystem_cdrom_t::track_t;

std::vector<uint8_t> small_iso() {
    return iso_builder_t().build({iso_file("GAME.EXE", "MZ raw"), iso_folder("DATA", {iso_file("X.BIN", "x")})},
                                 false);
}

class cuebin_test : public ::testing::Test {
protected:
    // The sheet goes into the same folder as the track files because FILE names are looked up
    // beside it. With the default name each call overwrites the previous sheet.
    stdfs::path sheet(const std::string& text, const char* name = "disc.cue") {
        write_host_file(folder / name, text);
        return folder / name;
    }

    std::string error_of(const stdfs::path& path) {
        return error_text<filesys_exception_t>([&] { filesystem_cuebin_t disc(path, ""); });
    }

    static void expect_track(const track_t& track, uint8_t number, uint8_t skip, uint16_t size, uint32_t start,
                             uint64_t offset, uint64_t length) {
        SCOPED_TRACE(int(number));
        EXPECT_EQ(track.number, number);
        EXPECT_EQ(track.header_skip, skip);
        EXPECT_EQ(track.sector_size, size);
        EXPECT_EQ(track.start, start);
        EXPECT_EQ(track.file_offset, offset);
        EXPECT_EQ(track.length, length);
    }

    temp_folder_t folder;
};

TEST_F(cuebin_test, data_and_audio_tracks_in_one_file) {
    // The file holds 75 data sectors followed by 125 audio sectors, 200 in all.
    write_host_file(folder / "My Game.bin", raw_data_sectors(small_iso(), 1, 75) + audio_sectors(125, 7));
    filesystem_cuebin_t disc(sheet("REM a comment\r\n"
                                   "FILE \"My Game.bin\" BINARY\r\n"
                                   "  TRACK 01 MODE1/2352\r\n"
                                   "    INDEX 01 00:00:00\r\n"
                                   "  TRACK 02 AUDIO\r\n"
                                   "    FLAGS DCP\r\n"
                                   "    INDEX 00 00:01:00\r\n"
                                   "    INDEX 01 00:01:10\r\n"),
                             "");
    ASSERT_EQ(disc.tracks.size(), 3u);
    // Track 1 ends where INDEX 00 of track 2 begins, at sector 75. Track 2 starts at its INDEX 01,
    // sector 85, so the 10 sectors between them belong to neither, and 200 - 85 = 115 sectors
    // remain. A raw MODE1 sector has 16 bytes of sync and header before its data, hence the skip.
    expect_track(disc.tracks[0], 1, 16, 2352, 0, 0, 75 * 2352);
    expect_track(disc.tracks[1], 2, 0, 2352, 85, 85 * 2352, (200 - 85) * 2352);
    expect_track(disc.tracks[2], filesystem_cdrom_t::LEAD_OUT, 0, 0, 200, 0, 0);
    EXPECT_EQ(disc.tracks[0].file, folder / "My Game.bin");
    EXPECT_EQ(read_all(*disc.open("game.exe", 0)), "MZ raw");
    EXPECT_EQ(read_all(*disc.open("DATA\\X.BIN", 0)), "x");
}

TEST_F(cuebin_test, tracks_in_two_files_with_a_pregap) {
    write_host_file(folder / "data.bin", raw_data_sectors(small_iso(), 2, 75));
    write_host_file(folder / "sub/audio.bin", audio_sectors(50, 3));
    filesystem_cuebin_t disc(sheet("FILE data.bin BINARY\n"
                                   "TRACK 01 MODE2/2352\n"
                                   "INDEX 01 00:00:00\n"
                                   "FILE sub/audio.bin BINARY\n"
                                   "TRACK 02 AUDIO\n"
                                   "PREGAP 00:02:00\n"
                                   "INDEX 01 00:00:00\n"),
                             "");
    ASSERT_EQ(disc.tracks.size(), 3u);
    expect_track(disc.tracks[0], 1, 24, 2352, 0, 0, 75 * 2352);
    // PREGAP adds 150 sectors that no file contains: track 2 starts at 75 + 150 = 225 but reads
    // from offset 0 of its own file. Its 50 sectors put the lead-out at 275.
    expect_track(disc.tracks[1], 2, 0, 2352, 225, 0, 50 * 2352);
    EXPECT_EQ(disc.tracks[1].file, folder / "sub/audio.bin");
    EXPECT_EQ(disc.tracks[2].start, 275u);
    EXPECT_EQ(read_all(*disc.open("GAME.EXE", 0)), "MZ raw");
}

TEST_F(cuebin_test, names_are_windows_1252_and_stay_in_the_sheet_folder) {
    std::vector<uint8_t> iso = small_iso();
    write_host_file(folder / "Don\u2019t.iso", std::string(iso.begin(), iso.end()));
    // Byte 92h is the curly apostrophe U+2019 in Windows-1252. Numbers with a single digit are
    // accepted too.
    EXPECT_NO_THROW(filesystem_cuebin_t(sheet("FILE \"Don\x92t.iso\" BINARY\nTRACK 1 MODE1/2048\nINDEX 1 0:0:0\n"), ""));
    // Absolute paths and climbing ones are cut down to the file name, while the relative
    // "sub/audio.bin" of the test above keeps its folder.
    for (const char* name : {"/elsewhere/Don\x92t.iso", "..\\..\\Don\x92t.iso", "C:\\GAMES\\Don\x92t.iso"}) {
        SCOPED_TRACE(name);
        filesystem_cuebin_t disc(sheet(std::string("FILE \"") + name + "\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"), "");
        EXPECT_EQ(disc.tracks[0].file, folder / "Don\u2019t.iso");
    }
}

TEST_F(cuebin_test, malformed_lines_are_ignored) {
    std::vector<uint8_t> iso = small_iso();
    write_host_file(folder / "game.iso", std::string(iso.begin(), iso.end()));
    filesystem_cuebin_t disc(sheet("INDEX 01 00:00:00\n"    // before any TRACK: no sector size yet
                                   "FILE game.iso BINARY\n"
                                   "track 01 audio\n"        // keywords are upper case
                                   "TRACK 01 MODE1/2048\n"
                                   "INDEX 01 00 : 02 : 00\n"  // blanks around colons
                                   "INDEX 01 00:00:00\n"),
                             "");
    ASSERT_EQ(disc.tracks.size(), 2u);
    // The time 00:02:00 would be sector 150, so a start of 0 shows that the line with blanks did
    // not set it.
    EXPECT_EQ(disc.tracks[0].start, 0u);
}

// Each row stops at a different check. In the row with two tracks the sector size goes from 2048
// to 2352 inside one file, and a TRACK without an INDEX 01 never becomes a track, which leaves the
// list empty.
TEST_F(cuebin_test, damaged_sheets) {
    std::vector<uint8_t> iso = small_iso();
    write_host_file(folder / "game.iso", std::string(iso.begin(), iso.end()));
    write_host_file(folder / "game.wav", "RIFF");
    struct row_t {
        const char* sheet;
        std::string error;
    } rows[] = {
        {"FILE game.wav WAVE\n", "Unsupported file type WAVE"},
        {"FILE gone.bin BINARY\n", "Unable to locate referenced file " + (folder / "gone.bin").string()},
        {"FILE game.iso BINARY\nTRACK 01 MODE2/2336\n", "Unsupported track type MODE2/2336"},
        {"FILE game.iso BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
         "Block size changed within file -- not supported"},
        {"FILE game.iso BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\n", "No track 1 was found on this image"},
        {"FILE game.iso BINARY\nTRACK 01 MODE1/2048\n", "No tracks found in CUE file"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.sheet);
        EXPECT_EQ(error_of(sheet(row.sheet)), row.error);
    }
    stdfs::path missing = folder / "missing.cue";
    EXPECT_EQ(error_of(missing), "File '" + stdfs::absolute(missing).string() + "' not found");
}

}  // namespace
