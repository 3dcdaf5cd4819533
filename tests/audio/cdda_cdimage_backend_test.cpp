/*
 * Tests CD audio taken from cue sheet images, first the track list and the sector reads, then the
 * function that makes a backend for one mounted drive. The discs are written to a temporary folder
 * as raw 2352-byte sectors with a cue sheet, and opened as an image from which the backend takes
 * its tracks. Playback is checked by the pitch heard, since each file carries tones of its own.
 * The factory tests mount images and folders and look at whether a backend or null comes back, and
 * whether the host was asked.
 */
#include "audio/cdda_cdimage_backend.h"

#include <gtest/gtest.h>

#include "audio/cdda_backend_factory.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_cuebin.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"
#include "tests/fs/iso_builder.h"
#include "tests/fs/raw_sectors.h"
#include "tests/audio/cdda_playback.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace {

using namespace fs_test;

constexpr uint32_t data_sectors = 40;
constexpr uint32_t audio_track_sectors = 10;

// A Mode 2 data track in one file, then ten audio tracks in a second one.
stdfs::path mixed_disc(const temp_folder_t& folder) {
    std::vector<uint8_t> iso = iso_builder_t().build({iso_file("GAME.EXE", "MZ")}, false);
    write_host_file(folder / "data.bin", raw_data_sectors(iso, 2, data_sectors));
    write_host_file(folder / "music.bin", audio_sectors(10 * audio_track_sectors, 3));
    std::string sheet = "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                        "FILE \"music.bin\" BINARY\n";
    for (int track = 2; track <= 11; ++track) {
        char lines[80];
        // The index is the sector within music.bin, written whole into the last field: 00 for
        // track 2, 10 for track 3, up to 90 for track 11.
        snprintf(lines, sizeof lines, "  TRACK %02d AUDIO\n    INDEX 01 00:00:%02u\n", track,
                 (track - 2) * audio_track_sectors);
        sheet += lines;
    }
    write_host_file(folder / "disc.cue", sheet);
    return folder / "disc.cue";
}

// Uses EXPECT throughout, so one wrong field does not hide the others; the caller's trace tells
// which track it was.
void expect_entry(const cdda_backend_t::track_t& entry, uint32_t start, uint64_t offset, uint32_t sector_bytes,
                  const stdfs::path& path) {
    EXPECT_EQ(entry.start, start);
    EXPECT_EQ(entry.offset, offset);
    EXPECT_EQ(entry.sector_bytes, sector_bytes);
    EXPECT_EQ(entry.path, path);
}

TEST(cdda_cdimage_backend, one_entry_per_track_then_the_lead_out) {
    temp_folder_t folder;
    filesystem_cuebin_t disc(mixed_disc(folder), "");
    cdda_cdimage_backend_t source(nullptr, disc);

    // One data track, ten audio tracks and the lead-out.
    ASSERT_EQ(source.tracks.size(), 12u);
    // The data track is listed like the others, its offset past the raw header.
    expect_entry(source.tracks[0], 0, 24, 2352, folder / "data.bin");
    for (uint32_t k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        // Starts count over the whole disc and offsets within music.bin. Track 11, at k = 10,
        // starts at 40 + 90 = 130 and its offset is 90 * 2352 = 211,680.
        expect_entry(source.tracks[k], data_sectors + (k - 1) * audio_track_sectors,
                     uint64_t(k - 1) * audio_track_sectors * 2352, 2352, folder / "music.bin");
    }
    // The lead-out lies at sector 140, right after the last audio sector, and names no file.
    expect_entry(source.tracks[11], data_sectors + 10 * audio_track_sectors, 0, 2352, {});
}

// Stereo sectors of a sine, `hz` on the left and twice that on the right.
std::string sine_sectors(uint32_t sectors, double hz) {
    std::string raw(size_t(sectors) * 2352, '\0');
    // The frame number runs on over all sectors, so the wave has no jump at a sector edge that
    // would disturb the measured pitch.
    for (size_t f = 0; f < raw.size() / 4; ++f)
        for (int c = 0; c < 2; ++c) {
            const double t = double(f) / 44100.0;
            const auto v = int16_t(std::lround(12000.0 * std::sin(2 * std::numbers::pi * hz * (c + 1) * t)));
            // Samples are stored low byte first, left before right, four bytes to a frame.
            raw[4 * f + 2 * c] = char(v & 0xFF);
            raw[4 * f + 2 * c + 1] = char(v >> 8 & 0xFF);
        }
    return raw;
}

TEST(cdda_cdimage_backend, plays_across_files_and_back) {
    temp_folder_t folder;
    std::vector<uint8_t> iso = iso_builder_t().build({iso_file("GAME.EXE", "MZ")}, false);
    write_host_file(folder / "data.bin", raw_data_sectors(iso, 1, data_sectors));
    // The two files differ in pitch, so a sector taken from the wrong one shows up in the measured
    // frequency.
    write_host_file(folder / "a.bin", sine_sectors(40, 441.0));
    write_host_file(folder / "b.bin", sine_sectors(40, 2205.0));
    write_host_file(folder / "disc.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                         "FILE \"a.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                                         "FILE \"b.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
    filesystem_cuebin_t disc(folder / "disc.cue", "");
    cdda_cdimage_backend_t source(nullptr, disc);
    ASSERT_EQ(source.tracks.size(), 4u);
    const uint32_t second = source.tracks[2].start;
    // Track 3 follows directly on the 40 sectors of a.bin, with no gap between the files.
    ASSERT_EQ(second, source.tracks[1].start + 40);

    // The last 20 sectors of a.bin, then 20 of b.bin, then a.bin again.
    const std::vector<float> out = cdda_test::play(source, second - 20, second + 20);
    EXPECT_FALSE(source.playing);
    EXPECT_NEAR(cdda_test::frequency(cdda_test::channel_of(out, 0, 0, 20)), 441.0, 5.0);
    // The right channel has twice the pitch of the left, so swapped channels would be noticed.
    EXPECT_NEAR(cdda_test::frequency(cdda_test::channel_of(out, 1, 0, 20)), 882.0, 5.0);
    EXPECT_NEAR(cdda_test::frequency(cdda_test::channel_of(out, 0, 20, 20)), 2205.0, 5.0);
    // Going back makes the source return to a.bin after it has read from b.bin.
    const std::vector<float> back = cdda_test::play(source, second - 30, second - 20);
    EXPECT_NEAR(cdda_test::frequency(cdda_test::channel_of(back, 0, 0, 10)), 441.0, 5.0);
}

TEST(cdda_cdimage_backend, sectors_past_four_gigabytes) {
    temp_folder_t folder;
    filesystem_cuebin_t disc(mixed_disc(folder), "");
    cdda_cdimage_backend_t source(nullptr, disc);
    // A sparse image file whose track starts just below 2^32: its sector 10
    // lies past it.
    const stdfs::path big = folder / "big.bin";
    // The track starts 4096 bytes below 2^32 and sector 10 lies 23,520 bytes further on, so `at`
    // is 2^32 + 19,424. An offset cut to 32 bits would read at 19,424 instead, where the file
    // holds zeros.
    const uint64_t track_offset = 0xFFFFF000u, at = track_offset + 10 * 2352;
    write_host_file(big, "");
    // Extends the file to the end of that one sector without writing what lies before it.
    stdfs::resize_file(big, at + 2352);
    {
        // Opened for both reading and writing, as output alone would truncate the file to nothing.
        std::fstream file(big, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(at));
        file << std::string(2352, '\x5A');
    }
    // read_sector works from the entry it is given, so this one need not be in the disc's own
    // track list.
    const cdda_backend_t::track_t entry{.start = 0, .offset = track_offset, .sector_bytes = 2352, .path = big};
    uint8_t sector[2352] = {};
    ASSERT_TRUE(source.read_sector(sector, entry, 10));
    // The first and last bytes together show that the sector was read from its start to its end.
    EXPECT_EQ(sector[0], 0x5A);
    EXPECT_EQ(sector[2351], 0x5A);
}

// The folder is declared first and destroyed last, after the drives mounted from it.
class make_cdda_backend_test : public ::testing::Test {
protected:
    temp_folder_t folder;
    filesystem_collection_t drives;
    fake_host_t host;
};

TEST_F(make_cdda_backend_test, disc_image_with_audio_tracks) {
    int32_t id = drives.mount("D:\\", mixed_disc(folder), "", 0, false);
    // A failed mount gives a negative id, which the cast to uint16_t below would turn into a large
    // positive one, so it is checked first.
    ASSERT_GE(id, 0);
    std::unique_ptr<cdda_backend_t> source = make_cdda_backend(drives, uint16_t(id), host);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->tracks.size(), 12u);
    EXPECT_EQ(source->tracks.back().start, data_sectors + 10 * audio_track_sectors);
}

TEST_F(make_cdda_backend_test, nothing_without_audio_after_track_one) {
    std::vector<uint8_t> iso = iso_builder_t().build({iso_file("GAME.EXE", "MZ")}, false);
    write_host_file(folder / "game.iso", std::string(iso.begin(), iso.end()));
    int32_t image = drives.mount("D:\\", folder / "game.iso", "", 0, false);
    int32_t ram = drives.mount("C:\\", "ram", "", 0, false);
    // This folder counts as a CD-ROM, but the plain fake host offers no backend for it, so the
    // result is null as well.
    host.cdrom = folder.root;
    int32_t cdrom_folder = drives.mount("E:\\", folder.root, "", 0, false);
    ASSERT_GE(image, 0);
    ASSERT_GE(ram, 0);
    ASSERT_GE(cdrom_folder, 0);

    EXPECT_EQ(make_cdda_backend(drives, uint16_t(image), host), nullptr);
    EXPECT_EQ(make_cdda_backend(drives, uint16_t(ram), host), nullptr);
    EXPECT_EQ(make_cdda_backend(drives, uint16_t(cdrom_folder), host), nullptr);
    // An id with no mount behind it gives null rather than an error.
    EXPECT_EQ(make_cdda_backend(drives, 999, host), nullptr);
}

TEST_F(make_cdda_backend_test, only_host_folders_on_a_cd_rom_ask_the_host) {
    std::filesystem::create_directories(folder.root / "disc");
    std::filesystem::create_directories(folder.root / "plain");
    host.cdrom = folder.root / "disc";
    int32_t disc = drives.mount("D:\\", folder.root / "disc", "", 0, false);
    int32_t plain = drives.mount("E:\\", folder.root / "plain", "", 0, false);
    ASSERT_GE(disc, 0);
    ASSERT_GE(plain, 0);

    EXPECT_EQ(make_cdda_backend(drives, uint16_t(plain), host), nullptr);
    // Checked between the two calls, so the single request counted below can only come from the
    // CD-ROM folder.
    EXPECT_TRUE(host.cdda_requests.empty());
    EXPECT_EQ(make_cdda_backend(drives, uint16_t(disc), host), nullptr);
    ASSERT_EQ(host.cdda_requests.size(), 1u);
    EXPECT_EQ(host.cdda_requests[0], folder.root / "disc");
}

}  // namespace
