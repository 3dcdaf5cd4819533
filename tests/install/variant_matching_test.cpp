// Where a variant is found in a source and what its scan result holds:
// roots from anchors, tolerated executables, files found by name, by
// contents or by reconstruction, and the lines of differing files.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/game/sample_game_files.h"
#include "tests/install/definition_builder.h"
#include "tests/install/scan_fixtures.h"
#include "tests/install/szdd_writer.h"

namespace {

using namespace install_test;
using fs_test::write_host_file;

using possibility_t = filesystem_scanner_t::possibility_t;

// Makes the same text for the same name and size each time, so a file and its listed CRC can be
// built apart. The text is cut to `size`: ten bytes give "contents o", without the name, so short
// contents of equal size are equal whatever the name.
std::string bytes(const std::string& name, size_t size = 100)
{
    std::string text = "contents of " + name + " ";
    // The filler depends on the position alone; contents of one size differ only through the name
    // at their start.
    while (text.size() < size)
        text += char('a' + text.size() % 23);
    return text.substr(0, size);
}

// Two contents whose CRCs have the top bit set, so that their sum wraps.
std::pair<std::string, std::string> high_crc_contents()
{
    std::vector<std::string> found;
    // About every second text has a CRC of 80000000h or more, so the search ends after a few
    // tries. Two such values add up to at least 2^32.
    for (int i = 0; found.size() < 2; ++i)
        if (std::string text = bytes("wrap" + std::to_string(i)); crc_of(text) >= 0x80000000u)
            found.push_back(text);
    return {found[0], found[1]};
}

// A scan result reduced to plain values that can be compared and printed. The defaults are those
// of a complete match, so a row of the table states only what departs from it.
struct expected_t {
    std::string root;
    int32_t status = filesystem_scanner_t::complete;
    // Counts the files whose contents were found, by copy or by reconstruction. A file taken with
    // differing contents is copied but not counted.
    uint32_t located = 0;
    // The sum of the CRCs of the required files that differ, in 32 bits. It stays 0 if only an
    // optional file differs.
    uint32_t copy_tag = 0;
    std::string missing_exe;
    std::string differing_json;
    std::vector<std::string> copies;  // "from -> to", from without its file-system id
    // The CRC is that of the file to be rebuilt, not of the piece, so all pieces of one file begin
    // alike.
    std::vector<std::string> pieces;  // "crc from"
};

// One row: what is on the disk, what the definition says, and what the scan must return. Empty
// `results` mean that the variant must not be found.
struct case_t {
    std::string what;
    std::map<std::string, std::string> host_files;  // below the dropped folder
    std::vector<variant_json_t> variants;
    std::vector<expected_t> results;
    // Names of the reconstruction data files that are available to the scan.
    std::vector<std::string> recon_files;
    std::string desc_extra;
};

// Lets a row leave out the last two fields, which few rows need.
case_t row(std::string what, std::map<std::string, std::string> host_files, std::vector<variant_json_t> variants,
           std::vector<expected_t> results, std::vector<std::string> recon_files = {}, std::string desc_extra = "")
{
    return {std::move(what), std::move(host_files), std::move(variants), std::move(results), std::move(recon_files),
            std::move(desc_extra)};
}

// Builds the line a differing file adds to the result: the name the definition asks for, with the
// size and CRC of what was found. Lines are joined as they are, so each carries its own comma and
// line end.
std::string line_crc(const std::string& name, const std::string& found)
{
    return "                { \"name\": \"" + json_name(name) + "\", \"size\": " + std::to_string(found.size()) +
           ", \"crc\": \"" + hex(crc_of(found)) + "\" },\n";
}

// Runs one row in an environment of its own, so no file or definition of another row can be
// matched.
std::vector<expected_t> results_of(const case_t& c)
{
    environment_t env;
    for (const auto& [path, contents] : c.host_files)
        write_host_file(env.folder / "DROP" / path, contents);
    for (const std::string& name : c.recon_files)
        env.add_recon_file(name);
    // The definition must be in the catalogue before the scan starts, as the scan only looks for
    // variants it finds there.
    env.add_definition("case.json", definition_json("game", c.variants, c.desc_extra));
    // A definition that fails to load would also give no results, and the rows that expect none
    // would pass for the wrong reason.
    EXPECT_EQ(env.catalogue.descs().size(), 1u) << "the definition loads";

    filesystem_scanner_t scanner(env.host, env.folders, env.log);
    // The scanner keeps a pointer to the catalogue, so `env` is declared first and outlives it.
    scanner.catalogue = &env.catalogue;
    scanner.scan({env.folder / "DROP"});
    // The message is taken out only if the check fails, as the text after `<<` is not evaluated
    // otherwise.
    EXPECT_FALSE(scanner.has_messages()) << scanner.pop_message();

    std::vector<expected_t> found;
    for (const possibility_t& r : scanner.results) {
        // The values are copied into strings because the scanner and the environment are gone when
        // the caller compares them.
        expected_t e{.root = r.root.c_str(),
                     .status = r.status,
                     .located = r.located,
                     .copy_tag = r.variant.copy_tag,
                     .missing_exe = r.missing_exe.c_str(),
                     .differing_json = r.differing_json};
        // The source's file-system id is dropped; the target is relative to the game's folder and
        // has none.
        for (const auto& [from, to] : r.copies)
            e.copies.push_back(std::string(from.strip_fsid().c_str()) + " -> " + to.c_str());
        for (const possibility_t::recon_piece_t& piece : r.recon_pieces)
            e.pieces.push_back(hex(piece.crc) + " " + piece.path.strip_fsid().c_str());
        found.push_back(std::move(e));
    }
    return found;
}

void expect_results(const std::vector<expected_t>& actual, const std::vector<expected_t>& expected)
{
    // The counts must agree before the loop indexes both lists. Inside it each field is checked on
    // its own, so one run shows everything that differs.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("result " + std::to_string(i));
        EXPECT_EQ(actual[i].root, expected[i].root);
        EXPECT_EQ(actual[i].status, expected[i].status);
        EXPECT_EQ(actual[i].located, expected[i].located);
        EXPECT_EQ(actual[i].copy_tag, expected[i].copy_tag);
        EXPECT_EQ(actual[i].missing_exe, expected[i].missing_exe);
        EXPECT_EQ(actual[i].differing_json, expected[i].differing_json);
        EXPECT_EQ(actual[i].copies, expected[i].copies);
        EXPECT_EQ(actual[i].pieces, expected[i].pieces);
    }
}

// One table for the way from a definition to its results: anchors give the root, then each listed
// file is looked for by name, by contents or through a reconstruction. Each row changes one
// circumstance.
TEST(variant_matching, location_and_assembly)
{
    // The sizes matter: DATA.DAT has 150 bytes, so in the row about the closest size 140 is off by
    // 10 and wins over 10, which is off by 140, although A comes before B.
    const std::string exe = bytes("GAME.EXE"), dat = bytes("DATA.DAT", 150), setup = bytes("SETUP.EXE", 120);
    // In the row without a CRC both files are named NOTES.TXT, and neither has the listed size of
    // 1. SUB's is copied, because a folder's subfolders are indexed before its own files.
    const std::string other = bytes("other", 90), opt = bytes("OPT.TXT", 40);
    // The tag of the row using both is the low 32 bits of their CRCs' sum; two of 80000000h would
    // give 0.
    const auto [wrap1, wrap2] = high_crc_contents();
    // The halves are bytes 0 to 74 and 75 to 149 of DATA.DAT, while the third source is unrelated
    // text. The scan only gathers the pieces, so nothing is rebuilt here.
    const std::string half1 = dat.substr(0, 75), half2 = dat.substr(75), third = bytes("THIRD", 33);
    const std::string recon3 = reconstruction_json(crc_of(dat), {file_json("P1", half1), file_json("P2", half2),
                                                                 file_json("P3", third)});
    // The data file is found by name: the CRC of the target, then those of the sources in the
    // order the definition lists them. Another order would be another name.
    const std::string recon3_name = hex(crc_of(dat)) + "_" + hex(crc_of(half1)) + "_" + hex(crc_of(half2)) + "_" +
                                    hex(crc_of(third)) + ".bin";
    // Used by most rows: an executable that is also the anchor, a required data file and an
    // optional text. Without the text the match is still complete; without the data file there is
    // no match.
    const variant_json_t plain{.anchors = {"GAME.EXE"},
                               .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat),
                                         file_json("OPT.TXT", opt, "\"optional\": true")}};
    // Copies follow the order of the definition's files, not that of the index, so rows can take
    // the first two when the optional file is absent.
    const std::vector<std::string> plain_copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\DATA.DAT -> DATA.DAT",
                                                   "Z:\\OPT.TXT -> OPT.TXT"};

    // The signature of these two tracks is 62/185 and the definition asks for 62/185/7, so the
    // file differs. Its line then gives the signature in place of a CRC, with a size of 0.
    const std::vector<uint8_t> two_tracks = sample_games::cdda_container({62, 185});
    const std::string container(two_tracks.begin(), two_tracks.end());
    // One missing executable is tolerated and named in the result, but a second one, or a missing
    // data file beside it, rules the variant out. A definition of a single file needs no anchor:
    // its contents are found anywhere, and the folder holding them is the root. The damaged SZDD
    // file is indexed as SUB\DATA.DAT with the right size, and its failed expansion must not hide
    // the good file in the root.
    const std::vector<case_t> cases = {
        row("everything present", {{"GAME.EXE", exe}, {"DATA.DAT", dat}, {"OPT.TXT", opt}}, {plain},
         {{.root = "Z:\\", .located = 3, .copies = plain_copies}}),
        row("an optional file missing", {{"GAME.EXE", exe}, {"DATA.DAT", dat}}, {plain},
         {{.root = "Z:\\", .located = 2, .copies = {plain_copies[0], plain_copies[1]}}}),
        row("a single file under another name and folder", {{"A/B/RENAMED.BIN", dat}, {"GAME.EXE", exe}},
         {{.anchors = {"NOTHERE.EXE"}, .files = {file_json("DATA.DAT", dat)}}},
         {{.root = "Z:\\A\\B", .located = 1, .copies = {"Z:\\A\\B\\RENAMED.BIN -> DATA.DAT"}}}),
        row("an update's single file missing", {{"SETUP.EXE", other}},
         {{.anchors = {"SETUP.EXE"}, .files = {file_json("SETUP.EXE", setup)}, .extra = "\"upgradeids\": [\"v\"]"}}, {}, {}, "\"upgradeid\": \"other\""),
        row("an anchor with a folder", {{"STUFF/GAME/GAME.EXE", exe}, {"STUFF/GAME/DATA.DAT", dat}},
         {{.anchors = {"GAME\\GAME.EXE"}, .files = {file_json("GAME\\GAME.EXE", exe), file_json("GAME\\DATA.DAT", dat)}}},
         {{.root = "Z:\\STUFF", .located = 2,
           .copies = {"Z:\\STUFF\\GAME\\GAME.EXE -> GAME\\GAME.EXE", "Z:\\STUFF\\GAME\\DATA.DAT -> GAME\\DATA.DAT"}}}),
        row("an anchor without a folder", {{"STUFF/GAME/GAME.EXE", exe}, {"STUFF/GAME/DATA.DAT", dat}}, {plain},
         {{.root = "Z:\\STUFF\\GAME", .located = 2,
           .copies = {"Z:\\STUFF\\GAME\\GAME.EXE -> GAME.EXE", "Z:\\STUFF\\GAME\\DATA.DAT -> DATA.DAT"}}}),
        row("a second anchor missing below one root",
         {{"A/GAME.EXE", exe}, {"A/DATA.DAT", dat}, {"B/GAME.EXE", exe}, {"B/DATA.DAT", dat}, {"B/SECOND.TXT", opt}},
         {{.anchors = {"GAME.EXE", "SECOND.TXT"}, .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat)}}},
         {{.root = "Z:\\B", .located = 2, .copies = {"Z:\\B\\GAME.EXE -> GAME.EXE", "Z:\\B\\DATA.DAT -> DATA.DAT"}}}),
        row("one executable missing is tolerated", {{"GAME.EXE", exe}, {"DATA.DAT", dat}},
         {{.anchors = {"GAME.EXE"},
           .files = {file_json("GAME.EXE", exe), file_json("SETUP.EXE", setup), file_json("DATA.DAT", dat)}}},
         {{.root = "Z:\\", .status = filesystem_scanner_t::missing_executable, .located = 2, .missing_exe = "SETUP.EXE",
           .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\DATA.DAT -> DATA.DAT"}}}),
        row("two executables missing", {{"GAME.EXE", exe}},
         {{.anchors = {"GAME.EXE"},
           .files = {file_json("GAME.EXE", exe), file_json("SETUP.EXE", setup), file_json("INST.EXE", setup)}}},
         {}),
        row("an executable and a data file missing", {{"GAME.EXE", exe}},
         {{.anchors = {"GAME.EXE"},
           .files = {file_json("GAME.EXE", exe), file_json("SETUP.EXE", setup), file_json("DATA.DAT", dat)}}},
         {}),
        row("files in another folder of the subtree or under another name",
         {{"GAME.EXE", exe}, {"SUB/DATA.DAT", dat}, {"SUB/RENAMED.TXT", opt}},
         {{.anchors = {"GAME.EXE"}, .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat), file_json("OPT.TXT", opt)}}},
         {{.root = "Z:\\", .located = 3,
           .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\SUB\\DATA.DAT -> DATA.DAT", "Z:\\SUB\\RENAMED.TXT -> OPT.TXT"}}}),
        row("the second of two files of the name fits", {{"GAME.EXE", exe}, {"A/DATA.DAT", other}, {"B/DATA.DAT", dat}},
         {plain},
         {{.root = "Z:\\", .located = 2, .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\B\\DATA.DAT -> DATA.DAT"}}}),
        row("a file without a CRC takes the first of its name", {{"GAME.EXE", exe}, {"NOTES.TXT", opt}, {"SUB/NOTES.TXT", other}},
         {{.anchors = {"GAME.EXE"}, .files = {file_json("GAME.EXE", exe), "{ \"name\": \"NOTES.TXT\", \"size\": 1 }"}}},
         {{.root = "Z:\\", .located = 2, .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\SUB\\NOTES.TXT -> NOTES.TXT"}}}),
        row("the name with other contents, the contents under another name",
         {{"GAME.EXE", exe}, {"DATA.DAT", other}, {"COPY.DAT", dat}}, {plain},
         {{.root = "Z:\\", .located = 2, .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\COPY.DAT -> DATA.DAT"}}}),
        row("a required file with other contents, the closest size chosen",
         {{"GAME.EXE", exe}, {"A/DATA.DAT", bytes("far", 10)}, {"B/DATA.DAT", bytes("near", 140)}}, {plain},
         {{.root = "Z:\\", .status = filesystem_scanner_t::differing, .located = 1,
           .copy_tag = crc_of(bytes("near", 140)), .differing_json = line_crc("DATA.DAT", bytes("near", 140)),
           .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\B\\DATA.DAT -> DATA.DAT"}}}),
        row("two differing files wrap their tag sum", {{"GAME.EXE", exe}, {"DATA.DAT", wrap1}, {"INSTALL/SETUP.EXE", wrap2}},
         {{.anchors = {"GAME.EXE"},
           .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat), file_json("INSTALL\\SETUP.EXE", setup)}}},
         {{.root = "Z:\\", .status = filesystem_scanner_t::differing, .located = 1,
           .copy_tag = uint32_t(crc_of(wrap1) + crc_of(wrap2)),
           .differing_json = line_crc("DATA.DAT", wrap1) + line_crc("INSTALL\\SETUP.EXE", wrap2),
           .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\DATA.DAT -> DATA.DAT",
                      "Z:\\INSTALL\\SETUP.EXE -> INSTALL\\SETUP.EXE"}}}),
        row("an optional file with other contents", {{"GAME.EXE", exe}, {"DATA.DAT", dat}, {"OPT.TXT", other}}, {plain},
         {{.root = "Z:\\", .located = 2, .differing_json = line_crc("OPT.TXT", other), .copies = plain_copies}}),
        row("a differing file before a missing executable",
         {{"GAME.EXE", exe}, {"DATA.DAT", other}},
         {{.anchors = {"GAME.EXE"},
           .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat), file_json("SETUP.EXE", setup)}}},
         {{.root = "Z:\\", .status = filesystem_scanner_t::missing_executable, .located = 1, .copy_tag = crc_of(other),
           .missing_exe = "SETUP.EXE", .differing_json = line_crc("DATA.DAT", other),
           .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\DATA.DAT -> DATA.DAT"}}}),
        row("a CD-audio container with another signature",
         {{"GAME.EXE", exe}, {"CDDA.SOU", container}},
         {{.anchors = {"GAME.EXE"},
           .files = {file_json("GAME.EXE", exe), "{ \"name\": \"CDDA.SOU\", \"cdda\": \"62/185/7\", \"size\": 0 }"}}},
         {{.root = "Z:\\", .status = filesystem_scanner_t::differing, .located = 1,
           .copy_tag = crc_of(container),
           .differing_json = "                { \"name\": \"CDDA.SOU\", \"size\": 0, \"cdda\": \"62/185\" },\n",
           .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\CDDA.SOU -> CDDA.SOU"}}}),
        row("a damaged SZDD file and a short container beside the game",
            {{"GAME.EXE", exe}, {"DATA.DAT", dat}, {"SUB/DATA.DA_", szdd_header('T', uint32_t(dat.size())) + std::string("\0\x10", 2)},
             {"CDDA.SOU", std::string(10, 'c')}},
            {{.anchors = {"GAME.EXE"},
              .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat),
                        "{ \"name\": \"CDDA.SOU\", \"cdda\": \"62/185/7\", \"optional\": true }"}}},
            {{.root = "Z:\\", .located = 2,
              .differing_json = "                { \"name\": \"CDDA.SOU\", \"size\": 0, \"cdda\": \"\" },\n",
              .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\DATA.DAT -> DATA.DAT", "Z:\\CDDA.SOU -> CDDA.SOU"}}}),
        row("a reconstruction from three sources with its data file",
         {{"GAME.EXE", exe}, {"P1", half1}, {"ELSEWHERE/P2", half2}, {"P3", third}},
         {{.anchors = {"GAME.EXE"}, .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat)},
           .reconstructions = {recon3}}},
         {{.root = "Z:\\", .located = 2, .copies = {"Z:\\GAME.EXE -> GAME.EXE"},
           .pieces = {hex(crc_of(dat)) + " Z:\\P1", hex(crc_of(dat)) + " Z:\\ELSEWHERE\\P2", hex(crc_of(dat)) + " Z:\\P3"}}},
         {recon3_name}),
        row("a reconstruction without its data file", {{"GAME.EXE", exe}, {"P1", half1}, {"P2", half2}, {"P3", third}},
         {{.anchors = {"GAME.EXE"}, .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat)},
           .reconstructions = {recon3}}},
         {}),
        row("a reconstruction without sources, its data file present", {{"GAME.EXE", exe}},
         {{.anchors = {"GAME.EXE"}, .files = {file_json("GAME.EXE", exe), file_json("DATA.DAT", dat)},
           .reconstructions = {reconstruction_json(crc_of(dat), {})}}},
         {}, {hex(crc_of(dat)) + ".bin"}),
    };
    // Each row scans anew, so a failing one does not disturb those after it, and the trace names
    // it.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        expect_results(results_of(c), c.results);
    }
}

// The CRC covers 2 MiB, so a longer release of a file can share it: such a
// source is copied under the target's name, and needs no data file. A
// reconstruction without its data file gives way to the next of its CRC.
TEST(variant_matching, a_reconstruction_from_one_source_of_the_targets_crc_is_a_copy)
{
    const std::string exe = bytes("GAME.EXE");
    // 2,500,000 bytes, so about 400,000 lie beyond the 2,097,152 that the CRC covers.
    std::string old = bytes("OLD.DAT", 2'500'000);
    const std::string head = old.substr(0, 2u << 20), piece = bytes("PIECE", 10);
    const uint32_t crc = crc_of(head);
    // The target is listed with 3,000,000 bytes and the CRC of OLD.DAT's first 2 MiB. The sizes
    // differ, so OLD.DAT does not match as a renamed copy and only the reconstruction leads to it.
    const std::string target = "{ \"name\": \"DATA.DAT\", \"size\": 3000000, \"crc\": \"" + hex(crc) + "\" }";
    const std::string source = "{ \"name\": \"OLD.DAT\", \"size\": 2500000, \"crc\": \"" + hex(crc) + "\" }";
    // The first reconstruction has two sources and needs a data file, which this row does not
    // provide. The second has the same CRC and one source, so OLD.DAT is copied as DATA.DAT, and
    // the result holds no pieces.
    const case_t c = row("",
                   {{"GAME.EXE", exe}, {"OLD.DAT", old}, {"PIECE", piece}},
                   {{.anchors = {"GAME.EXE"},
                     .files = {file_json("GAME.EXE", exe), target},
                     .reconstructions = {reconstruction_json(crc, {source, file_json("PIECE", piece)}),
                                         reconstruction_json(crc, {source})}}},
                   {{.root = "Z:\\", .located = 2, .copies = {"Z:\\GAME.EXE -> GAME.EXE", "Z:\\OLD.DAT -> DATA.DAT"}}});
    expect_results(results_of(c), c.results);
}

// The sample floppies carry QUEST.DAT in two halves.
TEST(variant_matching, the_sample_floppies_rebuild_their_data_file)
{
    environment_t env;
    // The shipped definition is used rather than a built one, so the test also notices changes to
    // that file.
    std::ifstream in(std::string(VELMOX_SOURCE_DIR) + "/ifs/json/samplequest.json", std::ios::binary);
    env.add_definition("samplequest.json", std::string(std::istreambuf_iterator<char>(in), {}));
    // The whole data file is left out and only its halves are written, so the variant can be
    // complete through the reconstruction alone.
    sample_games::write_files(env.folder / "DROP", "samplequest",
                              {"QUEST.EXE", "SETUP.EXE", "MUSIC.DAT", "QUEST.DA1", "QUEST.DA2"});
    // The target's CRC comes first and the two halves' follow; the same first number appears in
    // both pieces below.
    env.add_recon_file("90881ad4_e0907faa_c6bbb838.bin");

    filesystem_scanner_t scanner(env.host, env.folders, env.log);
    scanner.catalogue = &env.catalogue;
    scanner.scan({env.folder / "DROP"});
    ASSERT_FALSE(scanner.results.empty());
    const possibility_t& floppy = scanner.results[0];
    EXPECT_EQ(floppy.variant.key(), "samplequest/floppy");
    EXPECT_EQ(floppy.status, filesystem_scanner_t::complete);
    ASSERT_EQ(floppy.recon_pieces.size(), 2u);
    EXPECT_EQ(floppy.recon_pieces[0].crc, 0x90881ad4u);
    EXPECT_EQ(floppy.recon_pieces[1].crc, 0x90881ad4u);
    // The pieces come in the order in which the halves are joined, so the first half must be
    // first.
    EXPECT_STREQ(floppy.recon_pieces[0].path.strip_fsid().c_str(), "Z:\\QUEST.DA1");
    EXPECT_STREQ(floppy.recon_pieces[1].path.strip_fsid().c_str(), "Z:\\QUEST.DA2");
}

class variant_location_test : public scan_test_t {};

// Each root is one record, in the index order of the anchors found; the
// scan later keeps only the first result of one game copy.
TEST_F(variant_location_test, an_anchor_in_two_complete_folders_gives_two_roots)
{
    // Both folders hold all the files, so neither can be ruled out for a missing one.
    for (const char* root : {"DROP/", "DROP/SUB/"}) {
        write_host_file(folder / (std::string(root) + "GAME.EXE"), "MZ game");
        write_host_file(folder / (std::string(root) + "DATA.DAT"), "data");
    }
    env.add_definition("game.json", definition_json("game", {{.anchors = {"GAME.EXE"},
                                                              .files = {file_json("GAME.EXE", "MZ game"),
                                                                        file_json("DATA.DAT", "data")}}}));
    index_of({folder / "DROP"});
    std::vector<filesystem_scanner_t::variant_location_t> locations;
    const system_desc_t& desc = *env.catalogue.descs()[0];
    // Calls the search for a single variant directly, before the scan drops results that describe
    // the same copy.
    scanner.locate_variant(locations, {&desc, &desc.variants[0], 0});
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0].root->path.text(), "Z:\\SUB") << "a folder's subfolders are indexed first";
    EXPECT_EQ(locations[1].root->path.text(), "Z:\\");

    scanner.cancel();
    // The vector already holds the two locations of the first call, so a partial third result
    // would show in its size.
    EXPECT_THROW(scanner.locate_variant(locations, {&desc, &desc.variants[0], 0}), zul::string_exception_t);
    EXPECT_EQ(locations.size(), 2u) << "a cancelled call appends nothing";
}

// A variant made in code can lack anchors; only its single-file test can
// find it then.
TEST_F(variant_location_test, a_variant_without_anchors_is_found_only_as_a_single_file)
{
    write_host_file(folder / "DROP/GAME.EXE", "MZ game");
    write_host_file(folder / "DROP/DATA.DAT", "data");
    const std::string json = definition_json(
        "game", {{.anchors = {"GAME.EXE"}, .files = {file_json("GAME.EXE", "MZ game"), file_json("DATA.DAT", "data")}}});
    // Made outside the catalogue, so that its anchors can be taken away after loading.
    system_desc_t desc(json.data(), json.size());
    desc.variants[0].anchorfiles.clear();
    index_of({folder / "DROP"});
    std::vector<filesystem_scanner_t::variant_location_t> locations;
    // With two files and no anchor there is nothing to derive a root from, even though both files
    // are in the folder.
    scanner.locate_variant(locations, {&desc, &desc.variants[0], 0});
    EXPECT_TRUE(locations.empty());

    // Leaves GAME.EXE as the only file, and its contents alone now give the location.
    desc.variants[0].files.resize(1);
    scanner.locate_variant(locations, {&desc, &desc.variants[0], 0});
    ASSERT_EQ(locations.size(), 1u);
    // Compares pointers: the root is the index's own record, not a copy, so a location can be used
    // only as long as the index exists.
    EXPECT_EQ(locations[0].root, &scanner.index->dir_records[0]);
}

} // namespace
