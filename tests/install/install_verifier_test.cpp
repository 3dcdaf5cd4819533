/*
 * Runs the install verifier over folders written below a temporary directory and compares its
 * report as plain lines of text. A case loads definitions into the fixture's catalogue, writes
 * game files and calls verify, which starts the verifier and flattens found copies, cleanup list
 * and messages into one ordered list. One verifier serves a whole case, so a second verify also
 * shows that nothing of the run before stays in the report. Keys carry a tag in brackets when the
 * files differ from the definition, so comparing the key also checks for differences.
 */
#include "install/install_verifier.h"

#include <gtest/gtest.h>

#include "tests/game/sample_game_files.h"
#include "tests/install/copier_test_support.h"
#include "tests/install/definition_builder.h"

namespace install_test {
namespace {

namespace stdfs = std::filesystem;
using fs_test::write_host_file;
using strings_t = std::vector<std::string>;

class verifier_test_t : public testing::Test {
protected:
    // verify reads the results straight after begin_verify, with no wait_until_done, so the task
    // has to be over when that call returns; with a launcher that ran it on another thread, the
    // lists would be read while still being filled.
    verifier_test_t() { verifier.launcher = inline_launcher(); }

    // "key current -> target" per copy found, then the cleanup list and the
    // messages.
    strings_t verify(const stdfs::path& folder, const stdfs::path& extra = {})
    {
        verifier.begin_verify(folder, env.catalogue, false, extra);
        // The order of the three groups is fixed, so a case may look at the ends alone: front() is
        // a copy whenever one was found, back() the last message whenever there was one.
        strings_t lines;
        for (const install_verifier_t::found_t& copy : verifier.found)
            lines.push_back(std::string(copy.variant.key().c_str()) + " " + relative(copy.current_path) + " -> " +
                            relative(copy.target_path));
        for (const std::string& path : verifier.cleanup)
            lines.push_back("cleanup " + relative(path));
        for (const std::string& message : messages_of(verifier))
            lines.push_back("message " + message);
        return lines;
    }
    std::string relative(const std::string& path)
    {
        return path.empty() ? "" : stdfs::path(path).lexically_relative(env.folder / ".").string();
    }

    // Declared before verifier and games because their initialisers use it; it also outlives the
    // verifier, which is given its host, folders and log.
    environment_t env;
    install_verifier_t verifier{env.host, env.folders, env.log};
    // Where installed copies belong: the game's id, then the variant's, as in user/install/g/v.
    stdfs::path games = env.folder / "user/install";
    const std::string a = "the first file", b = "the second file";
};

TEST_F(verifier_test_t, finds_copies_in_place_misplaced_and_nowhere)
{
    // No definition is loaded yet, so nothing can match. The extra folder is listed for cleanup
    // although it was never created, while the verified folder is not, as no copy was found in it.
    EXPECT_EQ(verify(env.folder / ".", env.folder / "extra"),
              (strings_t{"cleanup extra", "message Unable to locate any known games in target directory."}));

    env.add_definition("g.json", definition_json("g", {{.id = "v", .anchors = {"ANY"}, .files = {file_json("A.DAT", a)}}}));
    write_host_file(games / "g/v/A.DAT", a);
    // A copy already in its place has both paths empty and needs no cleanup: the key, a blank,
    // nothing, " -> " and nothing again give the two blanks in a row.
    EXPECT_EQ(verify(games / "g/v"), strings_t{"g/v  -> "});

    write_host_file(env.folder / "temp/DEEP/ER/A.DAT", a);
    // The copy's path is the folder that holds its files, three levels down, but cleanup names the
    // folder that was verified, followed by the extra one.
    EXPECT_EQ(verify(env.folder / "temp", env.folder / "extra"),
              (strings_t{"g/v temp/DEEP/ER -> user/install/g/v", "cleanup temp", "cleanup extra"}));
}

TEST_F(verifier_test_t, the_copy_with_fewer_differing_files_wins_and_differences_tag_it)
{
    // The first two variants list the same file, so they tie whatever A.DAT holds, and the earlier
    // one in the definition is expected.
    env.add_definition("g.json", definition_json("g", {{.id = "first", .anchors = {"ANY"}, .files = {file_json("A.DAT", a)}},
                                                       {.id = "second", .anchors = {"ANY"}, .files = {file_json("A.DAT", a)}},
                                                       {.id = "third", .anchors = {"ANY"}, .files = {file_json("A.DAT", b)}}}));
    write_host_file(env.folder / "t/A.DAT", a);
    EXPECT_EQ(verify(env.folder / "t"), (strings_t{"g/first t -> user/install/g/first", "cleanup t"}));

    // These contents are 14 bytes long, as `a` is, so only the CRC tells them apart. Now no
    // variant matches; the tag is the CRC of the file found and goes into the target folder's name
    // too, which keeps this copy apart from an unchanged one.
    write_host_file(env.folder / "t/A.DAT", "other contents");
    const std::string tag = hex(crc_of("other contents"));
    EXPECT_EQ(verify(env.folder / "t"),
              (strings_t{"g/first(" + tag + ") t -> user/install/g/first(" + tag + ")", "cleanup t"}));
}

TEST_F(verifier_test_t, sizes_crcs_and_containers)
{
    const std::string big(3 << 20, 'q');
    const std::vector<uint8_t> sou = sample_games::cdda_container({62, 185, 7});
    const std::string container(sou.begin(), sou.end());
    // The variant longer lists 3 bytes for a file of 14 together with the CRC of all 14, so a
    // longer file is no difference. The variant cdcrc competes with cd for the same file, its name
    // in capitals and a plain CRC in place of the cdda list, and must lose in both container rows.
    env.add_definition("g.json",
                       definition_json("g", {{.id = "big", .anchors = {"ANY"}, .files = {file_json("BIG.DAT", big.substr(0, 2 << 20))}},
                                             {.id = "longer", .anchors = {"ANY"}, .files = {"{ \"name\": \"A.DAT\", \"size\": 3, \"crc\": \"" +
                                                                        hex(crc_of(a)) + "\" }"}},
                                             {.id = "cd", .anchors = {"ANY"}, .files = {"{ \"name\": \"cdda.sou\", \"size\": 0, "
                                                                    "\"cdda\": \"62/185/7\" }"}},
                                             {.id = "cdcrc", .anchors = {"ANY"}, .files = {"{ \"name\": \"CDDA.SOU\", \"size\": 0, "
                                                                       "\"crc\": \"12345678\" }"}}}));
    const struct {
        const char* what;
        std::string name, contents;
        std::string expected;  // the one line found, or "" for nothing
    } cases[] = {
        {"the first 2 MiB of a 3 MiB file", "BIG.DAT", big, "g/big"},
        {"a file longer than listed", "A.DAT", a, "g/longer"},
        {"an empty file is missing", "A.DAT", "", ""},
        {"a container in lower case", "cdda.sou", container, "g/cd"},
        {"a container too short for its header fails alone", "cdda.sou", "short", "g/cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows write different names, so a file left from the row before could still be found and
        // decide this one.
        stdfs::remove_all(env.folder / "t");
        write_host_file(env.folder / "t" / c.name, c.contents);
        const strings_t lines = verify(env.folder / "t");
        // front() and back() below are undefined on an empty list, so this has to end the case.
        ASSERT_FALSE(lines.empty());
        // The key is compared up to the first blank, tag included: "g/big(...)" would not pass for
        // "g/big".
        if (c.expected.empty())
            EXPECT_EQ(lines.back(), "message Unable to locate any known games in target directory.");
        else
            EXPECT_EQ(lines.front().substr(0, lines.front().find(' ')), c.expected);
    }
}

// A file listed as empty is present once it opens; absent, the folder does
// not hold the copy.
TEST_F(verifier_test_t, a_file_listed_empty_counts_when_present)
{
    env.add_definition("g.json", definition_json("g", {{.id = "v", .anchors = {"ANY"},
                                                        .files = {file_json("OKEXIT.EXE", a),
                                                                  "{ \"name\": \"EMPTY.IMG\", \"size\": 0, "
                                                                  "\"crc\": \"00000000\" }"}}}));
    write_host_file(env.folder / "t/OKEXIT.EXE", a);
    // One of the two listed files matches, yet the absent one rules the copy out instead of
    // counting as a difference that tags it.
    EXPECT_EQ(verify(env.folder / "t"), strings_t{"message Unable to locate any known games in target directory."});
    write_host_file(env.folder / "t/EMPTY.IMG", "");
    EXPECT_EQ(verify(env.folder / "t"), (strings_t{"g/v t -> user/install/g/v", "cleanup t"}));
}

TEST_F(verifier_test_t, nested_copies_go_with_their_folder_compared_by_components)
{
    env.add_definition("g.json", definition_json("g", {{.id = "a", .anchors = {"ANY"}, .files = {file_json("A.DAT", a)}},
                                                       {.id = "b", .anchors = {"ANY"}, .files = {file_json("B.DAT", b)}}}));
    write_host_file(env.folder / "t/X/A.DAT", a);
    write_host_file(env.folder / "t/X/CD/B.DAT", b);
    // The copy of g/b lies below that of g/a, so it gets no line of its own.
    EXPECT_EQ(verify(env.folder / "t"), (strings_t{"g/a t/X -> user/install/g/a", "cleanup t"}));

    stdfs::remove_all(env.folder / "t/X/CD");
    // "t/X" is a prefix of "t/X2" as text but not as a path, so g/b here must not be taken for a
    // part of g/a.
    write_host_file(env.folder / "t/X2/B.DAT", b);
    EXPECT_EQ(verify(env.folder / "t"),
              (strings_t{"g/a t/X -> user/install/g/a", "g/b t/X2 -> user/install/g/b", "cleanup t"}));
}

TEST_F(verifier_test_t, links_back_up_and_names_that_leave_the_folder_find_nothing)
{
    env.add_definition("g.json", definition_json("g", {{.id = "up", .anchors = {"ANY"}, .files = {file_json("..\\A.DAT", a)}},
                                                       {.id = "b", .anchors = {"ANY"}, .files = {file_json("B.DAT", b)}}}));
    // From t, the listed name ..\A.DAT would lead to this file with the right contents; finding
    // nothing shows that such a name is not followed.
    write_host_file(env.folder / "A.DAT", a);
    stdfs::create_directories(env.folder / "t/SUB");
    // Followed, this link would lead from t/SUB/LOOP back to t, and so round again.
    stdfs::create_directory_symlink(env.folder / "t", env.folder / "t/SUB/LOOP");
    EXPECT_EQ(verify(env.folder / "t"), strings_t{"message Unable to locate any known games in target directory."});
}

// A game is looked for at most 32 folders below the one verified, so a host
// tree of any depth never takes the worker thread's stack.
TEST_F(verifier_test_t, copies_deeper_than_the_bound_are_not_looked_for)
{
    env.add_definition("g.json", definition_json("g", {{.id = "v", .anchors = {"ANY"}, .files = {file_json("A.DAT", a)}}}));
    auto nested = [](size_t folders) {
        stdfs::path path;
        for (size_t level = 0; level < folders; ++level)
            path /= "D";
        return path;
    };
    const struct row_t {
        size_t depth;
        strings_t found;
    } rows[] = {
        {32, {"g/v t/" + nested(32).string() + " -> user/install/g/v", "cleanup t"}},
        {33, {"message Unable to locate any known games in target directory."}},
        // create_directories makes at most 1,000 folders at once.
        {900, {"message Unable to locate any known games in target directory."}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.depth);
        // The paths share their upper folders: without this, the A.DAT 32 levels down would still
        // be there for the row of 33 and be found.
        stdfs::remove_all(env.folder / "t");
        write_host_file(env.folder / "t" / nested(row.depth) / "A.DAT", a);
        strings_t found;
        // With 256 KiB of stack, a walk recursing through all 900 folders would have about 291
        // bytes a level. The comparison stays outside, on the normal stack.
        fs_test::run_on_stack(256 * 1024, [&] { found = verify(env.folder / "t"); });
        EXPECT_EQ(found, row.found);
    }
}

TEST_F(verifier_test_t, a_batch_numbers_its_title)
{
    std::string title, detail;
    verifier.begin_verify(env.folder / ".", env.catalogue, false, {});
    verifier.get_status(title, detail);
    EXPECT_EQ(title, "Verifying Installation…");
    // The index goes into the title as it is, 2 and 3 giving "(2 of 3)", so a batch counts from 1.
    // The run above, with both fields untouched, shows no numbers.
    verifier.index = 2;
    verifier.total = 3;
    verifier.begin_verify(env.folder / ".", env.catalogue, false, {});
    verifier.get_status(title, detail);
    EXPECT_EQ(title, "Verifying Installation (2 of 3)…");
}

} // namespace
} // namespace install_test
