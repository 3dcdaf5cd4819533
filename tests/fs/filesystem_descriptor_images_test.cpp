// Disc images whose table of contents sits in a descriptor beside the data
// file: MDS/MDF and CloneCD.

#include <gtest/gtest.h>

#include "fs/filesystem_ccdimg.h"
#include "fs/filesystem_mdsmdf.h"
#include "fs_test_support.h"
#include "iso_builder.h"
#include "mds_descriptor.h"
#include "raw_sectors.h"

namespace {

using namespace fs_test;

// Gives raw 2352-byte sectors, the data track first and the audio directly behind it, so audio
// begins at byte data_sectors * 2352.
std::string raw_disc(uint32_t data_sectors, uint32_t audio) {
    std::vector<uint8_t> iso = iso_builder_t().build({iso_file("GAME.EXE", "MZ disc")}, false);
    return raw_data_sectors(iso, 1, data_sectors) + audio_sectors(audio, 9);
}

// The reader is a template parameter because both formats throw the same exception type from a
// constructor with the same arguments.
template <typename disc_t>
std::string error_of(const stdfs::path& path) {
    return error_text<filesys_exception_t>([&] { disc_t disc(path, ""); });
}

class descriptor_test : public ::testing::Test {
protected:
    temp_folder_t folder;
};

TEST_F(descriptor_test, mds_versions_read_their_track_blocks) {
    for (uint8_t minor : {3, 5}) {
        SCOPED_TRACE(int(minor));
        write_host_file(folder / "GAME.mdf", raw_disc(40, 60));
        // Five blocks give three entries, since points A0h and A1h describe no track. The first
        // value of a block selects the kind of sector: AAh yields data with a 16-byte skip, A9h
        // audio with none.
        write_host_file(folder / "GAME.MDS", mds_descriptor(minor, {
                                                 {0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0},
                                                 {0x00, 0xA1, 0, 0, 0, 0, 0, 0, 0},
                                                 {0xAA, 1, 0, 2, 0, 2352, 0, 0, 40},
                                                 {0xA9, 2, 0, 2, 40, 2352, 40, 40 * 2352, 60},
                                                 {0x00, 0xA2, 0, 3, 25, 0, 0, 0, 0},
                                             }));
        filesystem_mdsmdf_t disc(folder / "GAME.MDS", "");
        ASSERT_EQ(disc.tracks.size(), 3u);
        EXPECT_EQ(disc.tracks[0].header_skip, 16);
        EXPECT_EQ(disc.tracks[0].length, 40u * 2352);
        EXPECT_EQ(disc.tracks[1].header_skip, 0);
        EXPECT_EQ(disc.tracks[1].file_offset, 40u * 2352);
        // Disc addresses run 150 frames ahead of sector numbers. The A2h block says 0:03:25, or
        // 250 frames, so the lead-out is sector 100, which matches 40 data and 60 audio sectors.
        EXPECT_EQ(disc.tracks[2].start, 3 * 75 + 25 - 150u);
        EXPECT_EQ(disc.tracks[0].file, folder / "GAME.mdf");
        EXPECT_EQ(read_all(*disc.open("GAME.EXE", 0)), "MZ disc");
    }
}

TEST_F(descriptor_test, mds_without_a_lead_out_ends_with_its_last_track) {
    write_host_file(folder / "data.MDF", raw_disc(40, 0));
    write_host_file(folder / "disc.mds", mds_descriptor(3, {{0xAA, 1, 0, 2, 0, 2352, 0, 0, 40}}));
    filesystem_mdsmdf_t disc(folder / "disc.mds", "");  // the folder's only data file, any name
    // With no A2h block the end is computed from the last track: start 0 plus 40 sectors.
    EXPECT_EQ(disc.tracks.back().start, 40u);
}

TEST_F(descriptor_test, damaged_mds_descriptors) {
    write_host_file(folder / "short.mds", std::string(100, 'M'));
    // The header needs 120 bytes and the file has 100. The next file is long enough and therefore
    // gets as far as the signature check.
    EXPECT_EQ(error_of<filesystem_mdsmdf_t>(folder / "short.mds"), "Out of bounds subsetting size 120 from offset 0/100");
    write_host_file(folder / "other.mds", std::string(200, 'M'));
    EXPECT_EQ(error_of<filesystem_mdsmdf_t>(folder / "other.mds"), "Not an MDS file or missing header");
    std::string cut = mds_descriptor(3, {{0xAA, 1, 0, 2, 0, 2352, 0, 0, 40}});
    // The cut leaves the header whole but not what follows: 80 bytes from offset 120 would need
    // 200, and 150 are there.
    cut.resize(150);
    write_host_file(folder / "cut.mds", cut);
    EXPECT_EQ(error_of<filesystem_mdsmdf_t>(folder / "cut.mds"), "Out of bounds subsetting size 80 from offset 120/150");

    // Two data files, neither named like the descriptor.
    temp_folder_t two;
    write_host_file(two / "a.mdf", raw_disc(40, 0));
    write_host_file(two / "b.mdf", raw_disc(40, 0));
    write_host_file(two / "disc.mds", mds_descriptor(3, {{0xAA, 1, 0, 2, 0, 2352, 0, 0, 40}}));
    // With two candidates none is picked. The reader falls back to the descriptor's own name with
    // the extension mdf, and that file does not exist.
    EXPECT_EQ(error_of<filesystem_mdsmdf_t>(two / "disc.mds"), "Unable to open file: " + (two / "disc.mdf").string());
}

const char* const clone_header = "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=5\n";

TEST_F(descriptor_test, clonecd_entries_make_the_track_list) {
    write_host_file(folder / "disc.img", raw_disc(40, 60));
    // Entries 3 and 4 become the tracks and entry 2 the lead-out, as decimal 162 is A2h; an entry
    // without a Session line is accepted. Session 2, and the key written with blanks around its
    // equals sign, must add no track, and the second lead-out entry with PLBA 5 must not replace
    // the 100.
    write_host_file(folder / "disc.ccd", std::string(clone_header) +
                                             "[Entry 0]\nSession=1\nPoint=0xa0\nPLBA=4350\n"
                                             "[Entry 1]\nSession=1\nPoint=0xa1\n"
                                             "[Entry 2]\nSession=1\nPoint=162\nPMin=0\nPSec=3\nPFrame=25\nPLBA=100\n"
                                             "[Entry 3]\nSession=1\nPoint=0x01\nControl=0x04\nPMin=0\nPSec=2\nPFrame=0\nPLBA=0\n"
                                             "[Entry 4]\nPoint=2\nControl=0\nPMin=0\nPSec=2\nPFrame=40\nPLBA=40\n"
                                             "[Entry 5]\nSession=2\nPoint=3\nPLBA=70\n"
                                             "[Entry 6]\nPoint=0XA2\nPLBA=5\n"
                                             "[Entry 7]\nPoint = 4\n");
    filesystem_ccdimg_t disc(folder / "disc.ccd", "");
    ASSERT_EQ(disc.tracks.size(), 3u);
    // Control 4 marks a data track and gives the 16-byte skip; Control 0 is audio. Lengths come
    // from the distance to the next start: 40 - 0 and 100 - 40.
    EXPECT_EQ(disc.tracks[0].header_skip, 16);
    EXPECT_EQ(disc.tracks[0].length, 40u * 2352);
    EXPECT_EQ(disc.tracks[1].header_skip, 0);
    EXPECT_EQ(disc.tracks[1].file_offset, 40u * 2352);
    EXPECT_EQ(disc.tracks[1].length, 60u * 2352);
    EXPECT_EQ(disc.tracks[2].start, 100u);
    EXPECT_EQ(read_all(*disc.open("GAME.EXE", 0)), "MZ disc");
}

TEST_F(descriptor_test, clonecd_without_a_lead_out_runs_to_the_end_of_the_data) {
    write_host_file(folder / "disc.img", raw_disc(40, 10));
    // The header announces five entries and one follows, so the count need not match.
    write_host_file(folder / "disc.ccd", std::string(clone_header) + "[Entry 0]\nPoint=1\nControl=4\nPLBA=0\n");
    filesystem_ccdimg_t disc(folder / "disc.ccd", "");
    // The data file has 40 + 10 sectors, and the only track takes all 50 of them, audio included.
    EXPECT_EQ(disc.tracks[0].length, 50u * 2352);
    EXPECT_EQ(disc.tracks[1].start, 50u);
}

TEST_F(descriptor_test, damaged_clonecd_descriptors) {
    write_host_file(folder / "disc.img", raw_disc(40, 0));
    struct row_t {
        std::string text, error;
    } rows[] = {
        {"; a comment\n[CloneCD]\n", "Expected header line, not ; a comment"},
        {"\n  [Disc]\n", "Not a CloneCD file"},
        {std::string(clone_header) + "[Entry 0]\nSession=2\nPoint=1\n", "No tracks found in CCD file"},
        {std::string(clone_header) + "[Entry 0]\nPoint=2\nControl=4\n", "No track 1 was found on this image"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.text);
        write_host_file(folder / "disc.ccd", row.text);
        EXPECT_EQ(error_of<filesystem_ccdimg_t>(folder / "disc.ccd"), row.error);
    }
}

}  // namespace
