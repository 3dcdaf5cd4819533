// Whole scans: the sample game on a disc image, a floppy image and a ZIP,
// incomplete and differing copies, nested and repeated results, combined
// folders, failures and cancellation.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/game/sample_game_files.h"
#include "tests/fs/zip_builder.h"
#include "tests/install/definition_builder.h"
#include "tests/install/scan_fixtures.h"

namespace {

using namespace install_test;
using fs_test::quoted;
using fs_test::run_tool;
using fs_test::write_host_file;

using possibility_t = filesystem_scanner_t::possibility_t;

// The four files of a complete copy. Leaving SETUP.EXE out gives an incomplete one of three, and
// the image test's count of copies follows: 4 or 3.
const char* const floppy_files[] = {"QUEST.EXE", "SETUP.EXE", "QUEST.DAT", "MUSIC.DAT"};

// Searches the sample table for the samplequest entry of that name. An unknown name gives an empty
// string and no error, so a caller that indexes into the result, as changed[100] does, needs a
// name that is in the table.
std::string sample_bytes(const std::string& name)
{
    for (const sample_games::file_t& file : sample_games::files())
        if (file.configid == "samplequest" && file.name == name)
            return {file.bytes.begin(), file.bytes.end()};
    return {};
}

// Adds the sample game's definition to the base fixture's environment, so every test here starts
// with samplequest in the catalogue. Tests that need more definitions add them before they scan.
class filesystem_scanner_test : public scan_test_t {
protected:
    filesystem_scanner_test()
    {
        // The definition comes from the source tree, so its sizes and checksums must agree with
        // the bytes that sample_bytes returns. A change to one without the other turns complete
        // copies into differing ones.
        std::ifstream in(std::string(VELMOX_SOURCE_DIR) + "/ifs/json/samplequest.json", std::ios::binary);
        env.add_definition("samplequest.json", std::string(std::istreambuf_iterator<char>(in), {}));
    }

    // The sample floppy's files in `where`, QUEST.EXE with `quest_exe`.
    void write_floppy_files(const stdfs::path& where, const std::string& quest_exe, bool with_setup = true)
    {
        for (const char* name : floppy_files)
            if (with_setup || std::string(name) != "SETUP.EXE")
                write_host_file(where / name, std::string(name) == "QUEST.EXE" ? quest_exe : sample_bytes(name));
    }

    // The files of `files` as an ISO (genisoimage), a FAT floppy (mtools) or
    // a ZIP (zip): the image's path, or empty when the tool failed.
    stdfs::path image_of(const std::string& kind, const stdfs::path& files)
    {
        fs_test::pin_tool_environment();
        const stdfs::path image = folder / ("images/game." + kind);
        // The images folder lies beside the packed files, not among them, so an image never packs
        // itself and clearing the files between cases leaves it alone.
        stdfs::create_directories(image.parent_path());
        std::string command;
        // The asterisks stay outside the quotes so that the shell expands them. An old ZIP is
        // removed first because zip adds to an existing archive, which would keep a SETUP.EXE from
        // an earlier case. The cd makes zip store bare names, and it needs an absolute image path.
        if (kind == "iso")
            command = "genisoimage -quiet -o " + quoted(image) + " " + quoted(files);
        else if (kind == "img")
            command = "mformat -C -f 1440 -i " + quoted(image) + " :: && mcopy -i " + quoted(image) + " " +
                      quoted(files) + "/* ::";
        else
            command = "rm -f " + quoted(image) + " && cd " + quoted(files) + " && zip -q " + quoted(image) + " *";
        return run_tool(command) ? image : stdfs::path();
    }

    // One scanner serves one scan.
    filesystem_scanner_t& scan_anew(const std::vector<stdfs::path>& paths)
    {
        // The fixture owns the scanner, so the returned reference and pointers into its results
        // hold until the next call replaces it.
        fresh = std::make_unique<filesystem_scanner_t>(env.host, env.folders, env.log);
        // begin_scan takes the catalogue as an argument, but scan is called directly here, so the
        // pointer has to be set beforehand.
        fresh->catalogue = &env.catalogue;
        fresh->scan(paths);
        return *fresh;
    }

    // Failed expectations do not end the test, so callers must check for null before they use the
    // result. With several results the expectation fails and the first one still comes back.
    const possibility_t* only_result(filesystem_scanner_t& s)
    {
        // The streamed message is evaluated only when the expectation fails, so pop_message is not
        // called on an empty queue.
        EXPECT_FALSE(s.has_messages()) << s.pop_message();
        EXPECT_EQ(s.results.size(), 1u);
        return s.results.empty() ? nullptr : &s.results[0];
    }

    std::unique_ptr<filesystem_scanner_t> fresh;
};

TEST_F(filesystem_scanner_test, the_sample_floppy_on_each_kind_of_image)
{
    REQUIRE_TOOL("genisoimage");
    REQUIRE_TOOL("mformat");
    REQUIRE_TOOL("zip");
    std::string changed = sample_bytes("QUEST.EXE");
    // An XOR with a nonzero value always changes the byte and keeps the length. The size still
    // matches at 5120, and only the checksum can show the difference.
    changed[100] ^= 0x5A;
    struct case_t {
        const char* what;
        std::string quest_exe;
        bool with_setup;
        int32_t status;
        // Compared character by character, with the indentation, the comma and the line break. It
        // is empty when no file differs.
        std::string differing_json;
        // The checksum of the changed QUEST.EXE, or 0 for none. A nonzero tag is also expected in
        // the variant's key, as samplequest/floppy(tag in hex).
        uint32_t copy_tag;
        std::string missing_exe;
    };
    const case_t cases[] = {
        {"complete", sample_bytes("QUEST.EXE"), true, filesystem_scanner_t::complete, "", 0, ""},
        {"one byte of QUEST.EXE changed", changed, true, filesystem_scanner_t::differing,
         "                { \"name\": \"QUEST.EXE\", \"size\": 5120, \"crc\": \"" + hex(crc_of(changed)) + "\" },\n",
         crc_of(changed), ""},
        {"without SETUP.EXE", sample_bytes("QUEST.EXE"), false, filesystem_scanner_t::missing_executable, "", 0,
         "SETUP.EXE"},
    };
    for (const char* kind : {"iso", "img", "zip"}) {
        for (const case_t& c : cases) {
            SCOPED_TRACE(std::string(kind) + ": " + c.what);
            // write_floppy_files only adds or overwrites, so without this the third case would
            // still find SETUP.EXE from the second.
            stdfs::remove_all(folder / "files");
            write_floppy_files(folder / "files", c.quest_exe, c.with_setup);
            const stdfs::path image = image_of(kind, folder / "files");
            ASSERT_FALSE(image.empty());
            const possibility_t* result = only_result(scan_anew({image}));
            ASSERT_TRUE(result);
            EXPECT_EQ(result->variant.key(), c.copy_tag ? "samplequest/floppy(" + hex(c.copy_tag) + ")"
                                                        : std::string("samplequest/floppy"));
            EXPECT_EQ(result->status, c.status);
            EXPECT_EQ(result->differing_json, c.differing_json);
            EXPECT_EQ(result->variant.copy_tag, c.copy_tag);
            EXPECT_STREQ(result->missing_exe.c_str(), c.missing_exe.c_str());
            EXPECT_EQ(result->root.text(), "Z:\\");
            // A differing file still counts as located: the changed QUEST.EXE gives 4 copies like
            // the complete case, and only the absent SETUP.EXE lowers the count to 3.
            EXPECT_EQ(result->copies.size(), c.with_setup ? 4u : 3u);
            EXPECT_FALSE(result->installed);
        }
    }
}

TEST_F(filesystem_scanner_test, incomplete_copies_under_a_found_one_are_eliminated)
{
    write_floppy_files(folder / "DROP/GAME", sample_bytes("QUEST.EXE"));
    write_floppy_files(folder / "DROP/GAME/EXTRA", sample_bytes("QUEST.EXE"), false);
    write_floppy_files(folder / "DROP/GAMES", sample_bytes("QUEST.EXE"), false);
    write_floppy_files(folder / "DROP/OTHER", sample_bytes("QUEST.EXE"), false);
    // The eliminations are reported on standard output, so the capture has to start before the
    // scan.
    testing::internal::CaptureStdout();
    scan({folder / "DROP"});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Eliminating Z:\\GAME\\EXTRA because it's under Z:\\GAME\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Eliminating Z:\\GAMES because it's under Z:\\GAME\n"), std::string::npos) << printed;
    // No elimination is printed for OTHER, yet it is absent from the results below, so it is
    // dropped by a different rule than the copies above.
    EXPECT_EQ(printed.find("Eliminating Z:\\OTHER"), std::string::npos) << printed;
    std::vector<std::string> roots;
    for (const possibility_t& result : scanner.results)
        roots.push_back(result.root.c_str());
    // The incomplete copy at OTHER repeats the same game copy as GAME's.
    EXPECT_EQ(roots, std::vector<std::string>{"Z:\\GAME"});
}

TEST_F(filesystem_scanner_test, complete_copies_stay_and_installed_games_are_marked)
{
    // A second game with its own anchor, placed below the sample game's folder. Being complete, it
    // must survive although it lies under another result.
    env.add_definition("other.json", definition_json("other", {{.anchors = {"OTHER.EXE"},
                                                                .files = {file_json("OTHER.EXE", "MZ other")}}}));
    write_floppy_files(folder / "DROP/GAME", sample_bytes("QUEST.EXE"));
    write_host_file(folder / "DROP/GAME/OTHER/OTHER.EXE", "MZ other");
    // An empty folder at the variant's place under user/install is enough for the scan to call the
    // game installed.
    stdfs::create_directories(folder / "user/install/samplequest/floppy");
    testing::internal::CaptureStdout();
    scan({folder / "DROP"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(scanner.results.size(), 2u);
    EXPECT_EQ(scanner.results[0].root.text(), "Z:\\GAME\\OTHER") << "a new game before an installed one";
    EXPECT_FALSE(scanner.results[0].installed);
    EXPECT_EQ(scanner.results[1].root.text(), "Z:\\GAME");
    EXPECT_TRUE(scanner.results[1].installed);
}

// Per folder: every complete result stays; without one, only the result
// that located the most files, the first of equal ones.
TEST_F(filesystem_scanner_test, the_best_results_of_each_folder_are_kept)
{
    // All five definitions share the anchor GAME.EXE, so they compete for the same folder and
    // differ only in the files they ask for.
    const auto game = [](const std::string& id, std::vector<std::string> files) {
        return definition_json(id, {{.anchors = {"GAME.EXE"}, .files = std::move(files)}},
                               "\"icon\": \"" + id + "\"");
    };
    const std::string exe = file_json("GAME.EXE", "MZ"), data = file_json("DATA.DAT", "data");
    const std::string setup = file_json("SETUP.EXE", "setup"), more = file_json("MORE.DAT", "more");
    env.add_definition("a.json", game("a", {exe, data}));
    env.add_definition("b.json", game("b", {file_json("GAME.EXE", "MZ b")}));
    env.add_definition("c.json", game("c", {exe, setup, data}));
    env.add_definition("d.json", game("d", {exe, setup, data, more}));
    env.add_definition("e.json", game("e", {exe, data, file_json("OPT.TXT", "opt", "\"optional\": true")}));
    write_host_file(folder / "BOTH/GAME.EXE", "MZ");
    write_host_file(folder / "BOTH/DATA.DAT", "data");
    write_host_file(folder / "BEST/GAME.EXE", "MZ");
    // Five bytes where the definitions describe four, so DATA.DAT is not located. That leaves
    // GAME.EXE alone for a, c and e, nothing for b, and two files for d.
    write_host_file(folder / "BEST/DATA.DAT", "data!");
    write_host_file(folder / "BEST/MORE.DAT", "more");

    std::vector<std::string> found;
    for (const char* drop : {"BOTH", "BEST"}) {
        for (const possibility_t& result : scan_anew({folder / drop}).results)
            found.push_back(std::string(drop) + ": " + result.variant.desc->configid.c_str());
    }
    // BOTH: a and e are complete, b differs and c lacks SETUP.EXE. BEST:
    // nothing is complete, and d located GAME.EXE and MORE.DAT, the others
    // one file or none.
    EXPECT_EQ(found, (std::vector<std::string>{"BOTH: a", "BOTH: e", "BEST: d"}));
}

TEST_F(filesystem_scanner_test, dropped_folders_and_files)
{
    write_floppy_files(folder / "GAME", sample_bytes("QUEST.EXE"));
    write_host_file(folder / "NOTES.TXT", "no image");
    // One disc's files in each folder.
    write_host_file(folder / "DISC1/QUEST.EXE", sample_bytes("QUEST.EXE"));
    write_host_file(folder / "DISC1/SETUP.EXE", sample_bytes("SETUP.EXE"));
    write_host_file(folder / "DISC2/QUEST.DAT", sample_bytes("QUEST.DAT"));
    write_host_file(folder / "DISC2/MUSIC.DAT", sample_bytes("MUSIC.DAT"));

    struct case_t {
        const char* what;
        std::vector<stdfs::path> paths;
        size_t results;
        std::vector<std::string> messages;
        // The two discs give three sources, one more than the folders dropped, since the game
        // matches only in their combination. The same folder twice stays at two.
        size_t sources;
    };
    // A file that is no image fails the whole scan: GAME comes first and is already a source, yet
    // there are 0 results. A missing path adds no source and no message, and the task ends idle.
    const case_t cases[] = {
        {"the same folder twice", {folder / "GAME", folder / "GAME"}, 1, {}, 2},
        {"a folder and a file that is no image", {folder / "GAME", folder / "NOTES.TXT"}, 0,
         {"NOTES.TXT is not a recognized image file or directory"}, 1},
        {"a path that does not exist", {folder / "MISSING"}, 0, {}, 0},
        {"two discs that only match together", {folder / "DISC1", folder / "DISC2"}, 1, {}, 3},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Hides the fixture's member of the same name, and gives each case a scanner of its own.
        filesystem_scanner_t fresh(env.host, env.folders, env.log);
        fresh.begin_scan(c.paths, env.catalogue);
        // begin_scan returns while the task is still running, so the results, messages and sources
        // may be read only after this wait.
        wait_until_done(fresh);
        EXPECT_EQ(fresh.results.size(), c.results);
        std::vector<std::string> texts;
        while (fresh.has_messages())
            texts.push_back(fresh.pop_message());
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(fresh.state, c.messages.empty() ? asynchronous_task_t::idle : asynchronous_task_t::failed);
        EXPECT_EQ(fresh.sources.size(), c.sources);
    }
}

TEST_F(filesystem_scanner_test, a_zip_member_outside_the_archive_is_not_indexed)
{
    std::vector<fs_test::zip_member_t> members = {{.name = "../x", .data = "escape"}};
    for (const char* name : floppy_files)
        members.push_back({.name = name, .data = sample_bytes(name)});
    write_host_file(folder / "GAME.ZIP", fs_test::build_zip(members));
    scan({folder / "GAME.ZIP"});
    const possibility_t* result = only_result(scanner);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, filesystem_scanner_t::complete);
    source_index_t& index = index_source(*scanner.sources[0]);
    // Five members went into the archive and four are indexed, so the one named ../x is left out
    // without spoiling the complete result.
    EXPECT_EQ(index.file_records.size(), 4u);
    EXPECT_FALSE(index.has_name("X", nullptr));
}

TEST_F(filesystem_scanner_test, cancelling_a_large_scan)
{
    // 200 folders of 100 files make 20,000 files, enough work for the cancel to arrive while the
    // scan is under way.
    for (int d = 0; d < 200; ++d)
        for (int f = 0; f < 100; ++f)
            write_host_file(folder / "TREE" / ("D" + std::to_string(d)) / ("F" + std::to_string(f) + ".DAT"), "x");
    scanner.begin_scan({folder / "TREE"}, env.catalogue);
    // The loop also ends when the task stops running, so a scan that finishes early shows up in
    // the state check below instead of hanging the test.
    for (std::string title; scanner.state == asynchronous_task_t::running;) {
        std::string detail_text;
        scanner.get_status(title, detail_text);
        // A detail other than the dropped folder's own name means that the scan has moved on into
        // the tree.
        if (title == "Scanning directories…" && !detail_text.empty() && detail_text != "TREE")
            break;
        std::this_thread::yield();
    }
    scanner.cancel();
    wait_until_done(scanner);
    EXPECT_EQ(scanner.state, asynchronous_task_t::failed);
    EXPECT_EQ(messages(), std::vector<std::string>{"Operation cancelled."});
    EXPECT_EQ(scanner.index, nullptr) << "the index goes with the cancelled source";
}

// A cancel that meets an archive's mount gives it up saying only that it
// was cancelled (not this archive's damage at its end), and the indexing of
// a folder stops at its next file.
TEST_F(filesystem_scanner_test, a_cancel_stops_inside_an_archive)
{
    std::vector<fs_test::zip_member_t> members;
    for (int i = 0; i < 100; ++i)
        members.push_back({.name = "F" + std::to_string(i) + ".DAT", .data = "x"});
    // Claims 101 entries for 100 members, so a mount that ran to the end would raise a different
    // error from the expected one.
    write_host_file(folder / "DAMAGED.ZIP", fs_test::build_zip(members, {.entry_count = 101}));
    write_host_file(folder / "SOUND.ZIP", fs_test::build_zip(members));
    // The request is made before any work starts and stays in force, for the scan and for the
    // indexing further down.
    scanner.cancel();
    EXPECT_EQ(fs_test::error_text([&] { scan({folder / "DAMAGED.ZIP"}); }), "Operation cancelled.");
    // With scan called directly, the cancellation reaches the caller as an error and leaves
    // nothing in the message queue.
    EXPECT_EQ(messages(), std::vector<std::string>{});

    extended_fscollection_t source(env.host);
    // This mount is not given the scanner, so it completes despite the cancel, and index_directory
    // is the first to meet the request.
    source.mount("Z:\\", folder / "SOUND.ZIP", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    source_index_t index(source);
    EXPECT_EQ(fs_test::error_text([&] { index.index_directory(source.current_directory(), scanner, 0); }),
              "Operation cancelled.");
    EXPECT_TRUE(index.file_records.empty());
}

// The bytes this process has read so far, as the kernel counts them.
uint64_t bytes_read()
{
    // The rchar count covers bytes returned by read calls even when they come from the page cache,
    // so a file written moments ago still counts.
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar:"))
            return std::stoull(line.substr(6));
    return 0;
}

// The cancel reaches the archive's mount, which gives up before the first
// MiB of the archive's 4 MiB directory; the check after the mount would
// give up too, but only once the whole directory was read and indexed.
TEST_F(filesystem_scanner_test, a_cancel_gives_an_archive_up_within_its_mount)
{
    write_host_file(folder / "LARGE.ZIP", fs_test::build_zip(fs_test::deep_named_members(1024, 200, 4000)));
    // A ZIP stores each name twice, in the member's local header and in the directory, so 4 MiB of
    // directory makes a file of roughly 8 MiB. The check ensures that the archive is far larger
    // than the limit tested below.
    ASSERT_GT(stdfs::file_size(folder / "LARGE.ZIP"), uint64_t(6) << 20);
    scanner.cancel();
    // Taken after the archive is built and measured, so that only the scan's reads, and the small
    // one of the counter itself, fall into the difference.
    const uint64_t before = bytes_read();
    EXPECT_EQ(fs_test::error_text([&] { scan({folder / "LARGE.ZIP"}); }), "Operation cancelled.");
    EXPECT_LT(bytes_read() - before, uint64_t(1) << 20);
}

} // namespace
