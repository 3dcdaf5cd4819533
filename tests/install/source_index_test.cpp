// The index of a source: how deep it goes, SZDD names and sizes, the
// virtual CDDA.SOU of a disc with CD audio, and the queries over it.

#include <gtest/gtest.h>

#include "lib/crc32.h"
#include "tests/install/scan_fixtures.h"
#include "tests/install/szdd_writer.h"

namespace {

using namespace install_test;
using fs_test::iso_file;
using fs_test::write_host_file;

class source_index_test : public scan_test_t {};

// Lists the records' paths in the order the query gave them, so comparing against a list checks
// that order too. The leading file-system id, as in `<3>Z:\X`, is cut off because the expected
// lists do not know it.
std::vector<std::string> paths_of(const std::vector<source_index_t::file_entry_t*>& records)
{
    std::vector<std::string> paths;
    for (const source_index_t::file_entry_t* record : records)
        paths.push_back(record->path.strip_fsid().c_str());
    return paths;
}

uint32_t crc_of(const std::string& bytes) { return zul::crc32(bytes.data(), bytes.size()); }

TEST_F(source_index_test, files_are_indexed_down_to_the_tenth_level)
{
    stdfs::path deep = folder / "DROP";
    // `deep` keeps growing, so each folder lies inside the one made before it and the tree is a
    // single chain.
    for (int level = 1; level <= 12; ++level) {
        deep /= "L" + std::to_string(level);
        write_host_file(deep / ("F" + std::to_string(level) + ".TXT"), "f");
    }
    source_index_t& index = index_of({folder / "DROP"});
    EXPECT_TRUE(index.has_name("F10.TXT", nullptr));
    EXPECT_FALSE(index.has_name("F11.TXT", nullptr));
    EXPECT_FALSE(index.has_name("F12.TXT", nullptr));
    // The root and L1 to L10 make 11 records; L11 and L12 have none.
    ASSERT_EQ(index.dir_records.size(), 11u);
    EXPECT_EQ(index.dir_records[0].path.text(), "Z:\\");
    EXPECT_EQ(index.dir_records[0].first_file, 0u);
    EXPECT_EQ(index.dir_records[0].end_file, 10u) << "the root's range covers the subtree";
    // In a chain the last record is the deepest folder, L10. Its range holds F10.TXT alone, while
    // the root's range 0 to 10 holds all ten files.
    EXPECT_EQ(index.dir_records[10].end_file - index.dir_records[10].first_file, 1u);
}

// The index shows a compressed file as if it were already expanded: name, size and CRC are those
// of the contents. The name's last character comes from byte 9 of the header, so the cases change
// that one byte and check which names are taken over.
TEST_F(source_index_test, szdd_files_are_indexed_under_their_expanded_names)
{
    REQUIRE_TOOL("mscompress");
    REQUIRE_TOOL("msexpand");
    std::string contents;
    // Every seventh byte is the low byte of `i` and the others cycle through three letters: the
    // text begins 0, b, c, a, b, c, a, 7. The data so mixes repeats with bytes that break them.
    for (int i = 0; i < 40000; ++i)
        contents += char(i % 7 ? 'a' + i % 3 : i);
    write_host_file(folder / "work/SETUP.EXE", contents);
    // The expected contents come from msexpand rather than from the expander under test. The
    // commands are chained, so a failure of either tool stops the test here.
    ASSERT_TRUE(fs_test::run_tool("cd " + fs_test::quoted(folder / "work") +
                                  " && mscompress SETUP.EXE && msexpand < SETUP.EXE_ > expanded"));
    const std::string packed = fs_test::read_host_file(folder / "work/SETUP.EXE_");
    const std::string oracle = fs_test::read_host_file(folder / "work/expanded");

    // Byte 9 is the last character of the name; one that cannot end a DOS
    // name leaves the file as it is listed.
    struct case_t {
        char byte9;
        const char* indexed_as;
        bool szdd;
    };
    // The character is taken as it stands: `e` gives X.EXe, not X.EXE. A zero is what mscompress
    // itself leaves in this place, so its files keep the name they are listed under.
    const case_t cases[] = {{'E', "X.EXE", true}, {'e', "X.EXe", true}, {'\0', "X.EX_", false}, {'\x05', "X.EX_", false},
                            {' ', "X.EX_", false}, {'\\', "X.EX_", false}, {':', "X.EX_", false},
                            {'*', "X.EX_", false}, {'|', "X.EX_", false}};
    for (const case_t& c : cases) {
        // Printed as a number, since some of the bytes have no visible form.
        SCOPED_TRACE(int(c.byte9));
        // Each case patches its own copy. The compressed stream stays the same, so `oracle` holds
        // for every case that is expanded.
        std::string file = packed;
        file[9] = c.byte9;
        fs_test::temp_folder_t drop;
        write_host_file(drop / "GAME/X.EX_", file);
        // The name ends in an underscore but the contents have no SZDD header, so the record must
        // keep the name README._ in every case.
        write_host_file(drop / "GAME/README._", "not compressed at all");
        source_index_t& index = index_of({drop / "GAME"});
        ASSERT_EQ(index.file_records.size(), 2u);
        const std::string path = "Z:\\" + std::string(c.indexed_as);
        const std::vector<source_index_t::file_entry_t*> found = index.find_by_path(path.c_str());
        // Exactly one record may carry the path, and the check must stop the test on none, because
        // `found[0]` is read next.
        ASSERT_EQ(found.size(), 1u);
        source_index_t::file_entry_t& record = *found[0];
        EXPECT_EQ(record.path.strip_fsid().text(), path) << "the qualified path has the name too";
        EXPECT_EQ(record.szdd, c.szdd);
        // A renamed record is no longer found under its packed name; the new name replaces the old
        // one in the lookup.
        EXPECT_EQ(index.has_name("X.EX_", nullptr), !c.szdd);
        if (c.szdd) {
            // The size is that of the expanded contents, not of the file in the folder.
            // Definitions list the former, so a lookup by the packed size would never match them.
            EXPECT_EQ(record.size, oracle.size());
            EXPECT_TRUE(index.has_size(uint32_t(oracle.size()), nullptr));
            EXPECT_TRUE(index.has_name("x.exe", nullptr));
            // The contents are 40,000 bytes, well below the 2 MiB a CRC covers, so this is the CRC
            // of the whole expanded file.
            EXPECT_EQ(index.file_crc(record), crc_of(oracle));
        } else {
            // A file left as it is listed keeps its packed size as well.
            EXPECT_EQ(record.size, packed.size());
        }
        EXPECT_TRUE(index.has_name("README._", nullptr));
    }
}

TEST_F(source_index_test, a_disc_with_cd_audio_gets_a_virtual_container)
{
    REQUIRE_TOOL("sox");
    const std::vector<std::string> tones = {sox_tone(folder.root, 3, 440), sox_tone(folder.root, 5, 660),
                                            sox_tone(folder.root, 7, 880)};
    // Stops here if sox gave no samples, since the sizes and the signature below all rest on them.
    ASSERT_FALSE(tones[0].empty());
    write_cue_bin(folder / "disc", "GAME", {iso_file("GAME.EXE", "MZ")}, tones);
    write_cue_bin(folder / "data", "DATA", {iso_file("DATA.EXE", "MZ")});

    source_index_t& index = index_of({folder / "disc/GAME.CUE", folder / "data/DATA.CUE"});
    const extended_fscollection_t& source = *scanner.sources.back();
    ASSERT_EQ(source.cd_audio.size(), 1u) << "a data-only disc has no CD audio";
    const extended_fscollection_t::cd_audio_t& audio = source.cd_audio[0];
    const std::vector<cdda_backend_t::track_t>& tracks = audio.backend->tracks;
    // One data track, three audio tracks and the lead-out, which closes the list and gives the
    // last track its end.
    ASSERT_EQ(tracks.size(), 5u);
    // The tones last 3, 5 and 7 seconds, and each loses two: 1, 3 and 5.
    EXPECT_EQ(audio.signature.to_string(), "1/3/5") << "track lengths less the two-second gap";

    const std::vector<source_index_t::file_entry_t*> found = index.find_by_name("cdda.sou", &index.dir_records[0]);
    ASSERT_EQ(found.size(), 1u);
    char qualified[32];
    // The virtual file lives under the CD audio's own file-system id, not under that of the disc's
    // data track. The longest id has ten digits, which makes 23 characters, so the buffer is large
    // enough.
    std::snprintf(qualified, sizeof(qualified), "<%u>Z:\\CDDA.SOU", audio.fs_id);
    EXPECT_STREQ(found[0]->path.c_str(), qualified);
    // From the first audio track to the lead-out, at 2352 bytes a raw sector. The data track
    // before it does not count, and the sum of the tones' lengths confirms it.
    EXPECT_EQ(found[0]->size, (tracks[4].start - tracks[1].start) * 2352);
    EXPECT_EQ(found[0]->size, uint32_t(tones[0].size() + tones[1].size() + tones[2].size()));
    EXPECT_EQ(index.file_cdda_signature(*found[0]), audio.signature);
    EXPECT_FALSE(index.has_size(found[0]->size, nullptr)) << "the virtual record has no size entry";
    // The record must fall inside the root's file range, or queries that start from the root would
    // pass over it.
    EXPECT_LT(found[0]->index, index.dir_records[0].end_file);

    // A default-made record has a null back end; asking for its size must give 0 rather than reach
    // through the pointer.
    EXPECT_EQ(extended_fscollection_t::cd_audio_t{}.audio_bytes(), 0u) << "a record without a back end";
}

// A crafted descriptor whose starts go down would wrap the audio size.
TEST_F(source_index_test, a_disc_whose_track_starts_descend_has_no_cd_audio)
{
    write_host_file(folder / "disc.img", fs_test::raw_data_sectors(fs_test::iso_builder_t().build({iso_file("A.TXT", "a")}, false), 1, 40) +
                                             fs_test::audio_sectors(600, 3));
    // Track 2 starts at 500 and track 3 at 50. The lead-out at 0:04:00 is sector 300, less the 150
    // of the lead-in offset, so 150. From the first audio track to the lead-out that is 150 - 500,
    // which as an unsigned number would be over four thousand million sectors.
    write_host_file(folder / "disc.ccd", "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=4\n"
                                         "[Entry 0]\nPoint=1\nControl=4\nPLBA=0\n"
                                         "[Entry 1]\nPoint=2\nControl=0\nPLBA=500\n"
                                         "[Entry 2]\nPoint=3\nControl=0\nPLBA=50\n"
                                         "[Entry 3]\nPoint=0xa2\nPMin=0\nPSec=4\nPFrame=0\n");
    source_index_t& index = index_of({folder / "disc.ccd"});
    // The disc is still mounted without complaint and its data track is indexed; it merely goes
    // without CD audio.
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(index.has_name("A.TXT", nullptr));
    EXPECT_TRUE(scanner.sources.back()->cd_audio.empty());
    EXPECT_FALSE(index.has_name("CDDA.SOU", nullptr));
}

// The container holds 98 tracks and the lead-out, and its offsets are 32-bit.
TEST_F(source_index_test, discs_beyond_what_a_container_holds_have_no_cd_audio)
{
    struct case_t {
        const char* what;
        size_t audio_tracks;
        uint64_t bin_size;  // 0: as written
        bool record;
    };
    // `audio_tracks` counts the tracks after the data track: 97 make 98 with it and are accepted,
    // 98 make 99 and are not. In the last case 5 GiB exceeds the 4,294,967,296 bytes that 32-bit
    // offsets can reach.
    const case_t cases[] = {
        {"98 audio tracks", 97, 0, true},
        {"99 audio tracks", 98, 0, false},
        {"audio beyond 4 GiB", 1, 5ull << 30, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        fs_test::temp_folder_t drop;
        write_cue_bin(drop.root, "GAME", {iso_file("GAME.EXE", "MZ")},
                      std::vector<std::string>(c.audio_tracks, fs_test::audio_sectors(4, 1)));
        // The sheet names no end for its last track, so growing the BIN afterwards makes that
        // track run on to the new end of the file.
        if (c.bin_size)
            stdfs::resize_file(drop / "GAME.BIN", c.bin_size);  // sparse
        source_index_t& index = index_of({drop / "GAME.CUE"});
        // Too much audio is no error: nothing is reported and the data track's files are indexed
        // as usual.
        EXPECT_TRUE(messages().empty());
        EXPECT_TRUE(index.has_name("GAME.EXE", nullptr));
        EXPECT_EQ(scanner.sources.back()->cd_audio.size(), c.record ? 1u : 0u);
    }
}

// Lookups ignore case, and a folder given to `find_by_name` limits the search to its subtree, with
// the container as the exception.
TEST_F(source_index_test, names_paths_roots_and_subtrees)
{
    write_host_file(folder / "DROP/GAME/Setup.Exe", "setup");
    write_host_file(folder / "DROP/GAME/DATA/SETUP.EXE", "other");
    write_host_file(folder / "DROP/CDDA.SOU", std::string(800, '\0'));
    source_index_t& index = index_of({folder / "DROP"});
    source_index_t::dir_entry_t* game = index.find_directory("z:\\game");
    ASSERT_TRUE(game);

    // The matches come in index order, in which a folder's subfolders precede its own files; hence
    // DATA's file before GAME's.
    EXPECT_EQ(paths_of(index.find_by_name("setup.exe", nullptr)),
              (std::vector<std::string>{"Z:\\GAME\\DATA\\SETUP.EXE", "Z:\\GAME\\Setup.Exe"}));
    EXPECT_EQ(paths_of(index.find_by_name("SETUP.EXE", index.find_directory("Z:\\GAME\\DATA"))),
              std::vector<std::string>{"Z:\\GAME\\DATA\\SETUP.EXE"});
    // The search starts at GAME, yet the match lies above it.
    EXPECT_EQ(paths_of(index.find_by_name("cdda.sou", game)), std::vector<std::string>{"Z:\\CDDA.SOU"})
        << "a container is looked for at the root";
    EXPECT_EQ(index.find_by_path("z:\\game\\setup.exe").size(), 1u);

    const source_index_t::file_entry_t& setup = *index.find_by_path("Z:\\GAME\\SETUP.EXE")[0];
    struct case_t {
        const char* relative;
        const char* root;  // null: none
    };
    // `root_for` takes the relative path off the end of the file's path and gives the folder that
    // is left. ME\SETUP.EXE matches as text but begins in the middle of the name GAME, and
    // X\GAME\SETUP.EXE asks for a folder the path does not have, so neither has a root.
    const case_t cases[] = {{"GAME\\SETUP.EXE", "Z:\\"}, {"SETUP.EXE", "Z:\\GAME"}, {"ME\\SETUP.EXE", nullptr},
                            {"X\\GAME\\SETUP.EXE", nullptr}};
    for (const case_t& c : cases) {
        const source_index_t::dir_entry_t* root = index.root_for(setup, c.relative);
        if (c.root)
            EXPECT_EQ(root ? root->path.text() : "<none>", c.root) << c.relative;
        else
            EXPECT_EQ(root, nullptr) << c.relative;
    }
}

// A CRC is worked out when asked for. A result of 0 counts as not known yet, so a file that could
// not be read is read again on the next call.
TEST_F(source_index_test, crcs_cover_the_first_2_mib_and_zero_is_asked_again)
{
    // One MiB longer than the CRC covers, so a CRC over the whole file would differ from the
    // expected one.
    std::string big(3u << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 2654435761u >> 24);
    write_host_file(folder / "DROP/BIG.DAT", big);
    write_host_file(folder / "DROP/GONE.DAT", "soon gone");
    source_index_t& index = index_of({folder / "DROP"});
    EXPECT_EQ(index.file_crc(*index.find_by_name("BIG.DAT", nullptr)[0]), crc_of(big.substr(0, 2097152)));

    source_index_t::file_entry_t& gone = *index.find_by_name("GONE.DAT", nullptr)[0];
    stdfs::remove(folder / "DROP/GONE.DAT");
    // The record was made while the file existed; failing to open it now gives 0 and throws
    // nothing.
    EXPECT_EQ(index.file_crc(gone), 0u);
    write_host_file(folder / "DROP/GONE.DAT", "back again");
    EXPECT_EQ(index.file_crc(gone), crc_of("back again"));
    // The record still lists 9 bytes, the length of "soon gone", although the file now has 10. The
    // query pairs that listed size with the CRC just read.
    EXPECT_TRUE(index.has_size_crc(9, crc_of("back again"), nullptr));
}

// A disc image cut inside its last file, past the 2 MiB a CRC covers: that
// file reads short of its listed size, so no query finds it, whatever its
// first bytes hold; only `find_damaged` names it. The file before the cut
// is whole.
TEST_F(source_index_test, a_file_that_an_image_holds_cut_short_is_damaged)
{
    std::string big(3u << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 2654435761u >> 24);
    const std::vector<uint8_t> image = fs_test::iso_builder_t().build({iso_file("A.TXT", "a"), iso_file("BIG.DAT", big)},
                                                                      false);
    // Two sectors of 2048 bytes are missing from the end. The 3 MiB file still has its first 2 MiB
    // in the image, so its CRC could be computed and would match.
    write_host_file(folder / "cut.iso", std::string(image.begin(), image.end() - 4096));
    source_index_t& index = index_of({folder / "cut.iso"});

    EXPECT_EQ(paths_of(index.find_by_name("A.TXT", nullptr)), std::vector<std::string>{"Z:\\A.TXT"});
    EXPECT_TRUE(index.find_by_name("BIG.DAT", nullptr).empty());
    EXPECT_FALSE(index.has_name("BIG.DAT", nullptr));
    // Both size and CRC are right here, and the query must still refuse the file, or a copy would
    // be started that cannot be finished.
    EXPECT_FALSE(index.has_size_crc(uint32_t(big.size()), crc_of(big.substr(0, 2097152)), nullptr));
    EXPECT_TRUE(index.find_by_size(uint32_t(big.size()), nullptr).empty());
    EXPECT_FALSE(index.has_path("Z:\\BIG.DAT"));
    const source_index_t::file_entry_t* cut = index.find_damaged("big.dat", nullptr);
    ASSERT_TRUE(cut);
    EXPECT_STREQ(cut->path.strip_fsid().c_str(), "Z:\\BIG.DAT");
    // A whole file is not reported as damaged, even when asked for by name.
    EXPECT_EQ(index.find_damaged("A.TXT", nullptr), nullptr);
    // Damaged files are noted by their record's index, so the record itself stays in the list and
    // can still be named in a message.
    EXPECT_EQ(index.damaged_files, std::vector<uint32_t>{cut->index});
}

} // namespace
