// What each kind of dropped path becomes: the pairing of BIN and MDF files
// with their descriptors, plain and self-extracting executables, overlaid
// folders and the walk over a folder's images.

#include <gtest/gtest.h>

#include <functional>

#include "fs/filesystem_zip.h"
#include "tests/install/scan_fixtures.h"

namespace {

using namespace install_test;
using fs_test::iso_file;
using fs_test::iso_folder;
using fs_test::write_host_file;

// An expected message is the file's name followed by one of these two texts; a BIN file gets the
// longer one, which points to the CUE file.
const std::string bin_hint =
    " is not a recognized image file or directory.\n\nIf you are trying to use CUE/BIN images, please only drop the "
    "CUE file here.";
const std::string not_recognized = " is not a recognized image file or directory";

class source_recognition_test : public scan_test_t {};

// Each case writes its files into a fresh folder, drops some of them and checks three things: the
// file that was handled last, the messages, and whether a source was added.
TEST_F(source_recognition_test, bin_and_mdf_files_go_through_their_descriptors)
{
    // `dropped` is in the order of the paths handed over, `detail` is the name last shown as being
    // worked on, and `mounted` says whether one source more exists afterwards.
    struct case_t {
        const char* what;
        std::function<void(const stdfs::path&)> write;
        std::vector<std::string> dropped;
        std::string detail;
        std::vector<std::string> messages;
        bool mounted;
    };
    const auto game_disc = [](const stdfs::path& f) { write_cue_bin(f, "GAME", {iso_file("GAME.EXE", "MZ")}); };
    // DISC1.CUE names TRACK01.BIN, after `padding` bytes of remarks.
    const auto named_track = [](size_t padding) {
        // The sheet moves to another name while still naming TRACK01.BIN. The old CUE must go, or
        // the BIN would find a descriptor of its own name and the text of DISC1.CUE would not
        // matter.
        return [padding](const stdfs::path& f) {
            write_cue_bin(f, "TRACK01", {iso_file("GAME.EXE", "MZ")});
            const std::string sheet = fs_test::read_host_file(f / "TRACK01.CUE");
            stdfs::remove(f / "TRACK01.CUE");
            write_host_file(f / "DISC1.CUE", "REM " + std::string(padding, 'x') + "\n" + sheet);
        };
    };
    // The remark takes `padding` + 5 bytes. With 900 the sheet begins at byte 905 and its BIN is
    // named within the first 1024; with 1100 it begins at 1105, so the BIN counts as unclaimed and
    // is reported, while the CUE is still mounted. A BIN or MDF dropped alone is replaced by the
    // descriptor beside it, if there is one.
    const case_t cases[] = {
        {"GAME.BIN dropped with GAME.CUE", game_disc, {"GAME.BIN", "GAME.CUE"}, "GAME.CUE", {}, true},
        {"TRACK01.BIN named early in DISC1.CUE", named_track(900), {"DISC1.CUE", "TRACK01.BIN"}, "DISC1.CUE", {}, true},
        {"TRACK01.BIN named only after byte 1024", named_track(1100), {"DISC1.CUE", "TRACK01.BIN"}, "TRACK01.BIN",
         {"TRACK01.BIN" + bin_hint}, true},
        {"GAME.BIN alone, its CUE beside it", game_disc, {"GAME.BIN"}, "GAME.CUE", {}, true},
        {"GAME.BIN alone", [](const stdfs::path& f) { write_host_file(f / "GAME.BIN", std::string(2352, 'b')); },
         {"GAME.BIN"}, "GAME.BIN", {"GAME.BIN" + bin_hint}, false},
        {"IMAGE.MDF alone, its MDS beside it",
         [](const stdfs::path& f) {
             write_host_file(f / "IMAGE.MDF", std::string(2352, 'm'));
             // No valid MDS header. The error names the MDS although only the MDF was dropped,
             // which shows that the descriptor was opened in its place.
             write_host_file(f / "IMAGE.MDS", std::string(200, 'M'));
         },
         {"IMAGE.MDF"}, "IMAGE.MDS", {"Error processing 'IMAGE.MDS': Not an MDS file or missing header"}, false},
        {"IMAGE.MDF alone", [](const stdfs::path& f) { write_host_file(f / "IMAGE.MDF", std::string(2352, 'm')); },
         {"IMAGE.MDF"}, "IMAGE.MDF", {"IMAGE.MDF" + not_recognized}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        fs_test::temp_folder_t drop;
        c.write(drop.root);
        std::vector<stdfs::path> paths;
        for (const std::string& name : c.dropped)
            paths.push_back(drop / name);
        // The scanner is shared by all cases and keeps its sources, so only the growth in their
        // number can be checked.
        const size_t before = scanner.sources.size();
        scanner.add_source(paths, true);
        EXPECT_EQ(detail(), c.detail);
        // A damaged image's message names it by its whole path.
        std::vector<std::string> expected = c.messages;
        // The temporary folder is known only now, so its path is put in here, after the 18
        // characters of "Error processing '". Joining an empty name gives the path its trailing
        // separator.
        for (std::string& message : expected)
            if (message.rfind("Error processing '", 0) == 0)
                message.insert(18, (drop.root / "").string());
        // Each case expects only its own messages, which relies on `messages()` emptying the list
        // it returns.
        EXPECT_EQ(messages(), expected);
        ASSERT_EQ(scanner.sources.size(), before + (c.mounted ? 1 : 0));
        if (c.mounted)
            EXPECT_TRUE(scanner.sources.back()->exists("Z:\\GAME.EXE"));
    }
}

// A plain executable becomes a source holding just that file, up to a size limit. Above it the
// file is refused with a message, and the other dropped files are still taken.
TEST_F(source_recognition_test, plain_executables_below_64_mib_are_mounted_alone)
{
    write_host_file(folder / "SETUP.EXE", "MZ" + std::string(2u << 20, 's'));
    write_host_file(folder / "HUGE.EXE", "MZ");
    // 70 MiB is beyond the limit of 64 MiB. The first two bytes are still MZ, so only the size can
    // be the reason for refusing it.
    stdfs::resize_file(folder / "HUGE.EXE", 70ull << 20);  // sparse

    std::vector<stdfs::path> paths{folder / "SETUP.EXE", folder / "HUGE.EXE"};
    scanner.add_source(paths, true);
    EXPECT_EQ(messages(), std::vector<std::string>{"HUGE.EXE" + not_recognized});
    ASSERT_EQ(scanner.sources.size(), 1u);
    auto file = scanner.sources[0]->open("Z:\\SETUP.EXE", 0);
    ASSERT_TRUE(file);
    // The file is served whole: two bytes of MZ and 2 MiB after them.
    EXPECT_EQ(file->size(), 2u + (2u << 20));
}

TEST_F(source_recognition_test, a_self_extracting_zip_is_mounted_as_its_archive)
{
    REQUIRE_TOOL("zip");
    write_host_file(folder / "INNER.TXT", "inside");
    write_host_file(folder / "stub.exe", "MZ" + std::string(3000, '\x90'));
    // The archive is appended to a stub, which shifts all its offsets by 3002 bytes; `zip -A`
    // corrects them so that the result is a valid self-extracting archive.
    ASSERT_TRUE(fs_test::run_tool("cd " + fs_test::quoted(folder.root) +
                                  " && zip -q inner.zip INNER.TXT && cat stub.exe inner.zip > SFX.EXE && zip -qA SFX.EXE"));
    std::vector<stdfs::path> paths{folder / "SFX.EXE"};
    scanner.add_source(paths, true);
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(scanner.sources.size(), 1u);
    EXPECT_TRUE(scanner.sources[0]->exists("Z:\\INNER.TXT"));
    // The archive replaces the executable: its contents are the source, and the executable itself
    // is not listed.
    EXPECT_FALSE(scanner.sources[0]->exists("Z:\\SFX.EXE"));
}

// Most names are judged by their extension alone, in any case, and those files need not exist:
// Game.IsO is never written. Only for an executable is the file itself read.
TEST_F(source_recognition_test, image_test_by_name_and_by_zip_directory)
{
    REQUIRE_TOOL("zip");
    write_host_file(folder / "PLAIN.EXE", "MZ" + std::string(3u << 20, 'p'));
    write_host_file(folder / "TINY.EXE", "MZ");
    write_host_file(folder / "stub", "MZ" + std::string(3000, '\x90'));
    write_host_file(folder / "X.TXT", "x");
    ASSERT_TRUE(fs_test::run_tool("cd " + fs_test::quoted(folder.root) +
                                  " && zip -q x.zip X.TXT && cat stub x.zip > SFX.EXE && zip -qA SFX.EXE"));
    struct case_t {
        const char* name;
        bool image;
    };
    // BIN and MDF are no images by themselves, as their descriptors stand for them. An executable
    // is one only if it ends in a ZIP directory; one that is missing or only two bytes long gives
    // false and no error.
    const case_t cases[] = {{"Game.IsO", true}, {"disk.ima", true}, {"disc.ccd", true}, {"track.bin", false},
                            {"image.mdf", false}, {"PLAIN.EXE", false}, {"TINY.EXE", false},
                            {"MISSING.EXE", false}, {"SFX.EXE", true}};
    for (const case_t& c : cases)
        EXPECT_EQ(is_image_file(folder / c.name), c.image) << c.name;
}

// Folders dropped together share one source and one drive root. Opening a path gives the first
// folder's file, while the index keeps a record for each folder's copy.
TEST_F(source_recognition_test, overlaid_folders_answer_from_the_first)
{
    write_host_file(folder / "A/SAME.TXT", "from A");
    write_host_file(folder / "B/SAME.TXT", "from B");
    write_iso(folder / "B/EXTRA/DISC.ISO", {iso_file("D.TXT", "d")});
    std::vector<stdfs::path> paths{folder / "A", folder / "B"};
    source_index_t& index = index_of(paths);
    auto file = scanner.sources[0]->open("Z:\\SAME.TXT", 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(fs_test::read_all(*file), "from A");
    // Both contents must stay known to the index, since a variant may need the one that opening
    // the path would not give.
    EXPECT_EQ(index.find_by_name("SAME.TXT", nullptr).size(), 2u) << "the index lists every layer";

    // Z:\EXTRA is covered by A's mount point, and A has no EXTRA.
    scanner.add_folder_images("Z:\\EXTRA");
    // The folder with the image exists only in B, and the walk looks for the host folder through
    // the mount point that covers the path, so it finds nothing to add.
    EXPECT_EQ(scanner.sources.size(), 1u);
}

// When no definition matches, the scan mounts the images found in the dropped folder. Those of one
// folder share a source and each folder gives its own, so source 0 is the dropped folder, 1 its
// two discs and 2 the disc in SUB.
TEST_F(source_recognition_test, folders_that_matched_nothing_give_their_images_as_sources)
{
    write_iso(folder / "GAME/DISC1.ISO", {iso_file("D1.TXT", "1"), iso_folder("MORE", {iso_file("INNER.ISO", "x")})});
    write_iso(folder / "GAME/DISC2.ISO", {iso_file("D2.TXT", "2")});
    write_iso(folder / "GAME/SUB/DISC3.ISO", {iso_file("D3.TXT", "3")});
    scan({folder / "GAME"});
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(scanner.sources.size(), 3u) << "an image inside an image is not walked";
    EXPECT_TRUE(scanner.sources[1]->exists("Z:\\D1.TXT"));
    EXPECT_TRUE(scanner.sources[1]->exists("Z:\\D2.TXT"));
    // Discs of different folders must not be mixed, so each of the last two sources lacks the
    // other's file.
    EXPECT_FALSE(scanner.sources[1]->exists("Z:\\D3.TXT"));
    EXPECT_TRUE(scanner.sources[2]->exists("Z:\\D3.TXT"));
    EXPECT_FALSE(scanner.sources[2]->exists("Z:\\D1.TXT"));
}

// The index decides by name alone, counting every executable; the walk then
// reads the real host file for its ZIP directory.
TEST_F(source_recognition_test, the_image_walk_finds_a_self_extracting_archive)
{
    REQUIRE_TOOL("zip");
    write_host_file(folder / "DROP/X.TXT", "x");
    write_host_file(folder / "DROP/stub", "MZ" + std::string(3000, '\x90'));
    write_host_file(folder / "DROP/PLAIN.EXE", "MZ" + std::string(3000, 'p'));
    // The plain archive is removed, and X.TXT after it, so X.TXT can be seen in the second source
    // only if it was read out of SFX.EXE.
    ASSERT_TRUE(fs_test::run_tool("cd " + fs_test::quoted(folder / "DROP") +
                                  " && zip -q x.zip X.TXT && cat stub x.zip > SFX.EXE && zip -qA SFX.EXE && rm x.zip"));
    stdfs::remove(folder / "DROP/X.TXT");
    scan({folder / "DROP"});
    EXPECT_TRUE(messages().empty());
    // The folder itself and the archive; the stub and the plain executable add no source.
    ASSERT_EQ(scanner.sources.size(), 2u);
    EXPECT_TRUE(scanner.sources[1]->exists("Z:\\X.TXT"));
    EXPECT_FALSE(scanner.sources[1]->exists("Z:\\PLAIN.EXE")) << "a plain executable is no image";
}

// A cancel that was asked for earlier ends `add_source` with an exception, and the source under
// construction must not stay in the list.
TEST_F(source_recognition_test, a_cancelled_source_is_not_kept)
{
    write_host_file(folder / "A/X.TXT", "x");
    std::vector<stdfs::path> paths{folder / "A"};
    scanner.cancel();
    EXPECT_THROW(scanner.add_source(paths, true), zul::string_exception_t);
    EXPECT_TRUE(scanner.sources.empty());
}

TEST_F(source_recognition_test, a_damaged_image_is_reported_only_when_asked)
{
    // The zeros reach past byte 32768, where an ISO image has its first volume descriptor, so the
    // file is long enough and fails by its contents.
    write_host_file(folder / "BAD.ISO", std::string(40000, '\0'));
    std::vector<stdfs::path> paths{folder / "BAD.ISO"};
    scanner.add_source(paths, false);
    EXPECT_TRUE(messages().empty());
    // The second argument decides only whether the failure is reported. In both calls the image is
    // refused and no source is added.
    scanner.add_source(paths, true);
    const std::vector<std::string> reported = messages();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0], "");
    EXPECT_TRUE(scanner.sources.empty());
}

} // namespace
