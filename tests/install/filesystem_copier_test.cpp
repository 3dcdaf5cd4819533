/*
 * Runs filesystem_copier_t on real folders, disc images and archives, and checks the files
 * written, the byte counts and the exact messages. Three forms of begin_copy are covered: a whole
 * tree from a DOS path, a list of source and target pairs, and a scan result whose files are
 * rebuilt from pieces. A source has to be mounted before the copy starts. The copy then ends on
 * the calling thread, so its messages can be taken at once, and an empty list of them means
 * success.
 */
#include "install/filesystem_copier.h"

#include <gtest/gtest.h>

#include "tests/game/sample_game_files.h"
#include "tests/fs/tool_fixtures.h"
#include "tests/install/copier_test_support.h"
#include "tests/install/definition_builder.h"
#include "tests/install/scan_fixtures.h"
#include "tests/install/szdd_writer.h"

namespace install_test {
namespace {

using fs_test::read_host_file;
using fs_test::tree_of;
using fs_test::write_host_file;
using strings_t = std::vector<std::string>;

// Each test gets a new environment, set of drives and copier, while the copies within one test
// share them.
class copier_test_t : public testing::Test {
protected:
    // With the body run inside begin_copy, a test can look at the output without waiting for a
    // thread.
    copier_test_t() { copier.launcher = inline_launcher(); }

    // The source folder mounted on C:\ of `drives`.
    filesystem_collection_t& source_of(const stdfs::path& host)
    {
        drives.mount("C:\\", host, "", filesystem_collection_t::MOUNT_READ_ONLY, true);
        return drives;
    }
    // Reads through `drives`, so a mount has to come first. Taking the messages empties the queue,
    // which lets one test compare several copies in turn.
    strings_t copy_pairs(const filesystem_copier_t::file_pairs_t& pairs)
    {
        copier.begin_copy(out, drives, pairs);
        return messages_of(copier);
    }

    // Has to stay declared before the copier and the two paths, which are initialised from it.
    environment_t env;
    filesystem_collection_t drives;
    filesystem_copier_t copier{env.host, env.folders, env.log};
    stdfs::path in = env.folder / "in";
    stdfs::path out = env.folder / "out";
};

TEST_F(copier_test_t, tree_copy_leaves_out_empty_folders_and_keeps_the_layout)
{
    // NOTHING and INNER have no entries and are left out. OUTER has one, the empty INNER, and so
    // is still made. An empty file is copied like any other.
    write_host_file(in / "GAME.EXE", "exe");
    write_host_file(in / "EMPTY.DAT", "");
    write_host_file(in / "DATA/LEVEL1.DAT", "level one");
    stdfs::create_directories(in / "NOTHING");
    stdfs::create_directories(in / "OUTER/INNER");
    copier.begin_copy(out, source_of(in), dospath_t("C:\\"));
    EXPECT_EQ(messages_of(copier), strings_t{});
    EXPECT_EQ(tree_of(out), (std::set<std::string>{"DATA", "DATA/LEVEL1.DAT", "EMPTY.DAT", "GAME.EXE", "OUTER"}));
    EXPECT_EQ(read_host_file(out / "DATA/LEVEL1.DAT"), "level one");
    // 3 bytes of GAME.EXE, 0 of EMPTY.DAT and 9 of LEVEL1.DAT.
    EXPECT_EQ(copier.bytes_total, 12u);
    EXPECT_EQ(copier.bytes_done, 12u);
    std::string title, detail;
    EXPECT_EQ(copier.get_status(title, detail), 1.0f);
    EXPECT_EQ(title, "Copying complete.");
}

TEST_F(copier_test_t, pairs_from_a_disc_image_and_an_archive_are_renamed_by_their_targets)
{
    write_iso(env.folder / "disc.iso", {{.name = "SETUP.EXE", .data = "from the disc"},
                                        {.name = "DATA", .children = {{.name = "A.DAT", .data = "aaa"}},
                                         .directory = true}});
    drives.mount("D:\\", env.folder / "disc.iso", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    if (fs_test::have_tool("zip")) {
        write_host_file(in / "ZIPPED.TXT", "from the zip");
        // Zipped from inside the folder, so that the entry is plain ZIPPED.TXT with no folder
        // before it.
        ASSERT_TRUE(fs_test::run_tool("cd " + fs_test::quoted(in) + " && zip -q ../a.zip ZIPPED.TXT"));
        drives.mount("E:\\", env.folder / "a.zip", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    }
    // A target is a DOS path below `out`. SUB is not made beforehand: the copy has to make the
    // folders a target names.
    filesystem_copier_t::file_pairs_t pairs = {{"D:\\SETUP.EXE", "INSTALL.EXE"}, {"D:\\DATA\\A.DAT", "SUB\\B.DAT"}};
    if (fs_test::have_tool("zip"))
        pairs.push_back({"E:\\ZIPPED.TXT", "Z.TXT"});
    EXPECT_EQ(copy_pairs(pairs), strings_t{});
    EXPECT_EQ(read_host_file(out / "INSTALL.EXE"), "from the disc");
    EXPECT_EQ(read_host_file(out / "SUB/B.DAT"), "aaa");
    if (fs_test::have_tool("zip"))
        EXPECT_EQ(read_host_file(out / "Z.TXT"), "from the zip");
}

TEST_F(copier_test_t, large_files_go_in_chunks_and_a_cancel_keeps_the_chunk_written)
{
    const std::string big(3 << 20, 'b');
    write_host_file(in / "BIG.DAT", big);
    source_of(in);
    EXPECT_EQ(copy_pairs({{"C:\\BIG.DAT", "BIG.DAT"}}), strings_t{});
    EXPECT_EQ(read_host_file(out / "BIG.DAT"), big);
    EXPECT_EQ(copier.bytes_done, big.size());

    // The cancel comes after begin_copy has handed over the body and before the body runs, so the
    // request is already there when the first chunk is copied.
    copier.launcher = inline_launcher([this] { copier.cancel(); });
    EXPECT_EQ(copy_pairs({{"C:\\BIG.DAT", "BIG.DAT"}}), strings_t{"Operation cancelled."});
    // The full 3 MiB file of the first copy was still here, so this size also shows that the
    // second copy starts the file afresh rather than writing over its beginning.
    EXPECT_EQ(stdfs::file_size(out / "BIG.DAT"), filesystem_copier_t::buffer_size);
    // The count starts again with each copy, and the chunk written before the stop is not added to
    // it.
    EXPECT_EQ(copier.bytes_done, 0u);
    EXPECT_EQ(copier.state, asynchronous_task_t::failed);
}

TEST_F(copier_test_t, compressed_sources_expand_and_count_their_compressed_size)
{
    // The pairs ask for SETUP.EXE while the folder holds only SETUP.EX_, so the copier has to find
    // the compressed name itself. The 'E' is the last letter that the underscore replaced.
    const std::string contents = "the setup program's bytes";
    const std::string packed = szdd_file(contents, 'E');
    write_host_file(in / "SETUP.EX_", packed);
    write_host_file(in / "BAD.DA_", "no szdd header");
    // A header that claims far more than the data could hold.
    write_host_file(in / "HUGE.DA_", szdd_header('A', 0xFFFFFFF0) + std::string(16, '\xff'));
    source_of(in);
    // Data without the header gives an empty target and no message, unlike HUGE.DA_ below, which
    // has a header and fails.
    EXPECT_EQ(copy_pairs({{"C:\\SETUP.EXE", "SETUP.EXE"}, {"C:\\BAD.DAT", "BAD.DAT"}}), strings_t{});
    EXPECT_EQ(read_host_file(out / "SETUP.EXE"), contents);
    EXPECT_EQ(read_host_file(out / "BAD.DAT"), "");
    // BAD.DA_ adds its 14 bytes although nothing of it is written: progress counts what the
    // sources hold, not what they expand to.
    EXPECT_EQ(copier.bytes_total, packed.size() + 14);
    EXPECT_EQ(copier.bytes_done, copier.bytes_total);
    // The message names the compressed file that was read, not the name the pair asked for.
    EXPECT_EQ(copy_pairs({{"C:\\HUGE.DAT", "HUGE.DAT"}}),
              strings_t{"Error reading file HUGE.DA_ in '" + in.string() + "'"});
}

TEST_F(copier_test_t, a_file_compressed_by_the_dos_tool_expands_as_its_expander_does)
{
    REQUIRE_TOOL("mscompress");
    REQUIRE_TOOL("msexpand");
    // About 57 KB, many times the format's 4096-byte window, so expanding it has to wrap the
    // window. The lines repeat every 37, about 1 KB apart, which keeps the matches within reach.
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i % 37) + " of the setup program\n";
    // Kept out of `in`, where a plain SETUP.EXE would be found under its own name and the
    // compressed one not tested.
    write_host_file(env.folder / "SETUP.EXE", text);
    // mscompress appends an underscore to the whole name; the move gives the DOS form, with the
    // underscore in place of the last letter.
    ASSERT_TRUE(fs_test::run_tool("cd " + fs_test::quoted(env.folder / ".") + " && mscompress SETUP.EXE && mkdir -p in && "
                                  "mv SETUP.EXE_ in/SETUP.EX_ && msexpand < in/SETUP.EX_ > expanded"));
    source_of(in);
    EXPECT_EQ(copy_pairs({{"C:\\SETUP.EXE", "SETUP.EXE"}}), strings_t{});
    EXPECT_EQ(read_host_file(out / "SETUP.EXE"), read_host_file(env.folder / "expanded"));
    EXPECT_EQ(copier.bytes_done, stdfs::file_size(in / "SETUP.EX_"));
}

TEST_F(copier_test_t, failures_name_the_file)
{
    write_host_file(in / "TEN.DAT", "0123456789");
    write_host_file(in / "BIG.DAT", std::string(3 << 20, 'x'));
    write_host_file(in / "PACKED.DA_", szdd_file("packed", 'T'));
    source_of(in);
    stdfs::create_directories(out);
    stdfs::create_symlink("/dev/full", out / "FULL.DAT");
    // Takes every byte but cannot flush them to a disk, as a disk that
    // reports an error on the flush.
    stdfs::create_symlink("/dev/null", out / "NULL.DAT");
    const std::string full = "Error writing output file " + (out / "FULL.DAT").string() +
                             ". Check available disk space.";
    // FULL.DAT is tried with 10 bytes and with 3 MiB because a short write can sit in a buffer and
    // fail only when flushed, while a long one fails on the way. An expanded file reports a failed
    // write in other words than a plain copy.
    const struct {
        filesystem_copier_t::file_pairs_t pairs;
        std::string message;
    } cases[] = {
        {{{"C:\\MISSING.DAT", "M.DAT"}}, "Couldn’t locate file “C:\\MISSING.DAT”"},
        {{{"C:\\TEN.DAT", "..\\X"}}, "Refusing to write outside the target folder: ..\\X"},
        {{{"C:\\TEN.DAT", "A\\..\\..\\X"}}, "Refusing to write outside the target folder: A\\..\\..\\X"},
        {{{"C:\\TEN.DAT", "\\X"}}, "Refusing to write outside the target folder: \\X"},
        {{{"C:\\TEN.DAT", "C:X"}}, "Refusing to write outside the target folder: C:X"},
        {{{"C:\\TEN.DAT", "FULL.DAT"}}, full},
        {{{"C:\\BIG.DAT", "FULL.DAT"}}, full},
        {{{"C:\\TEN.DAT", "NULL.DAT"}},
         "Error writing output file " + (out / "NULL.DAT").string() + ". Check available disk space."},
        {{{"C:\\PACKED.DAT", "NULL.DAT"}}, "Error writing file " + (out / "NULL.DAT").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(copy_pairs(c.pairs), strings_t{c.message});
    }
    // Where both climbing targets would land: from `out`, ..\X is one level up, and A\..\..\X
    // enters A, returns to `out` and then leaves it.
    EXPECT_FALSE(stdfs::exists(env.folder / "X"));
}

// A disc image cut short: the error names the file inside the image and the
// image itself, not the drive the copier reads it through.
TEST_F(copier_test_t, a_short_image_names_its_file_and_itself)
{
    REQUIRE_TOOL("genisoimage");
    write_host_file(env.folder / "disc/DATA/BIG.DAT", std::string(2 << 20, 'b'));
    const stdfs::path iso = env.folder / "trunc.iso";
    ASSERT_TRUE(fs_test::run_tool("genisoimage -quiet -o " + fs_test::quoted(iso) + " " +
                                  fs_test::quoted(env.folder / "disc")));
    // The cut of 1 MiB is longer than the padding genisoimage puts at the end and shorter than the
    // 2 MiB file, so it falls inside BIG.DAT and the directory that lists it stays readable.
    stdfs::resize_file(iso, stdfs::file_size(iso) - (1 << 20));
    source_of(iso);
    EXPECT_EQ(copy_pairs({{"C:\\DATA\\BIG.DAT", "BIG.DAT"}}),
              strings_t{"Error reading file DATA\\BIG.DAT in '" + iso.string() + "'"});
}

TEST_F(copier_test_t, an_unwritable_target_cannot_be_created)
{
    write_host_file(in / "A.DAT", "a");
    // A plain file where a folder is needed makes the target's folder impossible to create,
    // whatever rights the test runs with.
    write_host_file(env.folder / "plain", "a file, not a folder");
    source_of(in);
    copier.begin_copy(env.folder / "plain/out", drives, filesystem_copier_t::file_pairs_t{{"C:\\A.DAT", "A.DAT"}});
    EXPECT_EQ(messages_of(copier), strings_t{"Error creating file " + (env.folder / "plain/out/A.DAT").string()});
}

// A scan result of one variant whose files are rebuilt from pieces.
struct rebuild_fixture_t {
    explicit rebuild_fixture_t(environment_t& env) : source(env.host) {}

    // Declared before `desc`, which is built from its bytes.
    std::string json = definition_json("rebuilt", {variant_json_t{.anchors = {"A"}}});
    system_desc_t desc{json.data(), json.size()};
    // Filled in by the tests instead of through the JSON. `result` points at it, so the fixture
    // has to outlive the copy.
    system_variant_t variant;
    // Rebuilds read their pieces through the result's own source, not through the test's `drives`.
    extended_fscollection_t source;
    filesystem_scanner_t::possibility_t result;
};

TEST_F(copier_test_t, rebuilds_take_each_group_of_pieces_in_order)
{
    const std::string p1 = "first piece ", p2 = "second piece", p3 = "third";
    write_host_file(in / "P1", p1);
    write_host_file(in / "P2", p2);
    write_host_file(in / "P3", std::string(3 << 20, 'z'));
    write_host_file(in / "P4", p3);
    rebuild_fixture_t f(env);
    f.source.mount("Z:\\", in, "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    const std::string joined = p1 + p2;
    f.variant.files = {{.name = "JOINED.DAT", .size = uint32_t(joined.size()), .crc = 0x11111111},
                       {.name = "SUB\\TAIL.DAT", .size = 6, .crc = 0x22222222}};
    // The CRC is the key that ties a target in `files` to its reconstruction and to its pieces. It
    // also names the instructions file: the output's CRC, then each piece's in order, here 0 as
    // none is given.
    f.variant.reconstructions = {{0x11111111, {{.name = "P1"}, {.name = "P2"}}},
                                 {0x22222222, {{.name = "P3"}, {.name = "P4"}}}};
    f.result.variant = {&f.desc, &f.variant, 0};
    f.result.source = &f.source;
    f.result.recon_pieces = {{0x11111111, "Z:\\P1"}, {0x11111111, "Z:\\P2"}, {0x22222222, "Z:\\P3"},
                             {0x22222222, "Z:\\P4"}};
    // All of the first group; then the last 5 bytes of the second group's
    // 2 MiB + 5 (a backward step of 5), and one more output byte.
    fs_test::write_host_file(env.folder / "ifs/recon/11111111_00000000_00000000.bin",
                             std::string("\xF8\x02\xE0\x00\x00", 5));
    // The length is passed because the bytes contain zeros, at which a string made from the
    // literal alone would end.
    const std::string far("\xE8\x80\x00\x0B\x00", 5);
    fs_test::write_host_file(env.folder / "ifs/recon/22222222_00000000_00000000.bin", far);
    stdfs::create_directories(out / "SUB");
    copier.begin_copy(out, f.result);
    EXPECT_EQ(messages_of(copier), strings_t{});
    EXPECT_EQ(read_host_file(out / "JOINED.DAT"), joined);
    EXPECT_EQ(read_host_file(out / "SUB/TAIL.DAT"), "third" + std::string("d"));
    // 24 bytes for the first group. In the second, P3 counts as 2 MiB although it holds 3, and P4
    // adds its 5.
    EXPECT_EQ(copier.bytes_total, joined.size() + (2 << 20) + p3.size());
    EXPECT_EQ(copier.bytes_done, copier.bytes_total);
}

TEST_F(copier_test_t, the_sample_quest_data_is_rebuilt_from_its_two_halves)
{
    stdfs::copy_file(stdfs::path(VELMOX_SOURCE_DIR) / "ifs/recon/90881ad4_e0907faa_c6bbb838.bin",
                     env.folder / "ifs/recon/90881ad4_e0907faa_c6bbb838.bin");
    // Only the two halves are put in the source, so QUEST.DAT cannot come from a plain copy.
    for (const sample_games::file_t& file : sample_games::files())
        if (file.name == "QUEST.DA1" || file.name == "QUEST.DA2")
            write_host_file(in / file.name, std::string(file.bytes.begin(), file.bytes.end()));
    rebuild_fixture_t f(env);
    f.source.mount("Z:\\", in, "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    f.variant.files = {{.name = "QUEST.DAT", .size = 4096, .crc = 0x90881ad4}};
    f.variant.reconstructions = {{0x90881ad4, {{.name = "QUEST.DA1", .crc = 0xe0907faa},
                                               {.name = "QUEST.DA2", .crc = 0xc6bbb838}}}};
    f.result.variant = {&f.desc, &f.variant, 0};
    f.result.source = &f.source;
    f.result.recon_pieces = {{0x90881ad4, "Z:\\QUEST.DA1"}, {0x90881ad4, "Z:\\QUEST.DA2"}};
    stdfs::create_directories(out);  // a rebuild makes no folder
    copier.begin_copy(out, f.result);
    EXPECT_EQ(messages_of(copier), strings_t{});
    EXPECT_EQ(hex(crc_of(read_host_file(out / "QUEST.DAT"))), "90881ad4");
}

TEST_F(copier_test_t, rebuild_errors)
{
    write_host_file(in / "P1", "piece");
    write_host_file(in / "EMPTY", "");
    rebuild_fixture_t f(env);
    f.source.mount("Z:\\", in, "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    f.result.variant = {&f.desc, &f.variant, 0};
    f.result.source = &f.source;
    // One piece per run. The cases below fail at different points of the rebuild, which shows the
    // order of its checks.
    const auto run = [&](uint32_t crc, const char* path) {
        f.result.recon_pieces = {{crc, path}};
        copier.begin_copy(out, f.result);
        return messages_of(copier);
    };
    // CRC 1 has a target and a reconstruction but no instructions file, CRC 3 has all three but no
    // folder to write to, and CRC 2 has nothing yet.
    f.variant.files = {{.name = "A.DAT", .size = 4, .crc = 1}, {.name = "NOWHERE\\B.DAT", .size = 4, .crc = 3}};
    f.variant.reconstructions = {{1, {}}, {3, {}}};
    fs_test::write_host_file(env.folder / "ifs/recon/00000003.bin", std::string("\xA0\x00", 2));
    // An empty piece is refused before the instructions are looked for, as 00000001.bin is missing
    // here too.
    EXPECT_EQ(run(1, "Z:\\EMPTY"), strings_t{"Error loading file “Z:\\EMPTY”"});
    EXPECT_EQ(run(2, "Z:\\P1"), strings_t{"Missing file for CRC 00000002"});
    // With a target listed, CRC 2 gets past the first lookup and fails on the next, its
    // reconstruction.
    f.variant.files.push_back({.name = "C.DAT", .size = 4, .crc = 2});
    EXPECT_EQ(run(2, "Z:\\P1"), strings_t{"Missing construction for CRC 00000002"});
    EXPECT_EQ(run(1, "Z:\\P1"), strings_t{"Missing instructions file for reconstruction “00000001.bin”"});
    EXPECT_EQ(run(3, "Z:\\P1"), strings_t{"Error writing reconsititued file “NOWHERE\\B.DAT”"});
}

} // namespace
} // namespace install_test
