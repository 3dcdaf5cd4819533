/*
 * Runs the listing and extraction commands on a small floppy image and on host folders, then
 * checks the printed text or the files written. The fixture builds the image anew for each test
 * and moves the process into an empty folder, because -extract writes to the current directory.
 * Its run helper adds the program path, captures standard output and hands back the error text
 * where a test expects a failure. The last test checks by itself how output paths are joined.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "lib/crc32.h"
#include "startup/output_folder.h"
#include "tests/startup/startup_test_support.h"
#include "tests/fs/fat_builder.h"
#include "tests/fs/tool_fixtures.h"

namespace {

using fs_test::read_host_file;
using fs_test::write_host_file;
namespace stdfs = std::filesystem;

// A floppy with a label, a file in a folder, an empty file and an empty
// folder; every entry dated 1 January 2020.
std::string floppy_image()
{
    // Names are given as FAT stores them, 8 characters and 3 for the extension, padded with spaces
    // and without a dot. Attribute 0x08 marks the volume label. The order of the calls is the
    // order -dir has to list. The explicit length 7 keeps the bytes after the zero, which would
    // otherwise end the string at "MZ".
    fs_test::fat_builder_t fat;
    fat.add_file("", "MYDISK     ", "", 0x08);
    fat.add_folder("", "GAME       ");
    fat.add_file("GAME", "DATA    DAT", "data");
    fat.add_file("", "game    exe", std::string("MZ\0rest", 7));
    fat.add_file("", "EMPTY   TXT", "");
    fat.add_folder("", "NOTHING    ");
    return std::string(fat.image.begin(), fat.image.end());
}

std::string crc_text(const std::string& data)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", zul::crc32(data.data(), data.size()));
    return text;
}

class console_listing_t : public testing::Test {
protected:
    void SetUp() override
    {
        // The expected listings contain clock times, so the time zone is fixed; tzset makes the C
        // library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        write_host_file(folder / "f.ima", floppy_image());
        saved_directory = stdfs::current_path();
        stdfs::create_directories(folder / "cwd");
        stdfs::current_path(folder / "cwd");
    }
    // Leaves the temporary folder before the fixture's destructor removes it, and gives the next
    // test its old working directory.
    void TearDown() override { stdfs::current_path(saved_directory); }

    // Standard output of one command; its error text in `error`.
    std::string run(std::vector<std::string> args, std::string* error = nullptr)
    {
        args.insert(args.begin(), (folder / "velmox").string());
        auto command_line = startup_test::make_command_line(args);
        testing::internal::CaptureStdout();
        // The error is caught here so that the capture started above is still ended below. A
        // caller that passes no string expects success, and an error then fails its test.
        try {
            command_line->execute();
        } catch (const command_line_t::error_t& e) {
            if (error)
                *error = e.what();
            else
                ADD_FAILURE() << e.what();
        }
        return testing::internal::GetCapturedStdout();
    }

    std::string image() const { return (folder / "f.ima").string(); }

    fs_test::temp_folder_t folder;
    stdfs::path saved_directory;
};

TEST_F(console_listing_t, dir_lists_every_directory_in_listing_order)
{
    // A directory is listed whole before its subfolders, which follow in the order they were met,
    // even when empty. Names keep their stored case. Without inputs there is no drive, and only
    // the bare root is printed.
    EXPECT_EQ(run({"-dir", image()}),
              "\nDirectory \\C:\\\n"
              "     <LABEL> 01/01/20 12:00:00 MYDISK\n"
              "       <DIR> 01/01/20 00:00:00 GAME\n"
              "           7 01/01/20 12:00:00 game.exe\n"
              "           0 01/01/20 12:00:00 EMPTY.TXT\n"
              "       <DIR> 01/01/20 00:00:00 NOTHING\n"
              "\nDirectory \\C:\\GAME\n"
              "           4 01/01/20 12:00:00 DATA.DAT\n"
              "\nDirectory \\C:\\NOTHING\n");
    EXPECT_EQ(run({"-dir"}), "\nDirectory \\\n");
}

TEST_F(console_listing_t, dirjson_prints_sorted_files_with_crcs)
{
    write_host_file(folder / "b/GAME.EXE", "other");
    write_host_file(folder / "b/Intro.dat", "intro");
    // Files of the root come before those in folders, sorted without regard to case, so game.exe
    // precedes Intro.dat. The second input's GAME.EXE is hidden by the image's game.exe despite
    // the different case. The label, the folders and the empty file get no line.
    EXPECT_EQ(run({"-dirjson", image(), (folder / "b").string()}),
              "    { \"name\": \"game.exe\", \"size\": 7, \"crc\": \"" + crc_text(std::string("MZ\0rest", 7)) +
                  "\" },\n"
                  "    { \"name\": \"Intro.dat\", \"size\": 5, \"crc\": \"" + crc_text("intro") + "\" },\n"
                  "    { \"name\": \"GAME\\\\DATA.DAT\", \"size\": 4, \"crc\": \"" + crc_text("data") + "\" },\n");
    EXPECT_EQ(run({"-dirjson"}), "");
}

TEST_F(console_listing_t, type_stops_at_zero_bytes_and_one_mebibyte)
{
    EXPECT_EQ(run({"-type", "game.exe", image()}), "MZ\n");
    write_host_file(folder / "t/BIG.TXT", std::string(1024 * 1024 + 10, 'x'));
    EXPECT_EQ(run({"-type", "BIG.TXT", (folder / "t").string()}), std::string(1024 * 1024, 'x') + "\n");

    // For -type an empty file fails just like a missing one, whereas -extract accepts it and
    // creates an empty file.
    for (const char* name : {"nosuch", "EMPTY.TXT"}) {
        std::string error;
        run({"-type", name, image()}, &error);
        EXPECT_EQ(error, std::string("Unable to open file '") + name + "'");
    }
}

TEST_F(console_listing_t, extract_copies_one_file_whole)
{
    // Only the last part of the name is used for the output, so DATA.DAT lands directly in the
    // current directory.
    run({"-extract", "GAME/DATA.DAT", image()});
    EXPECT_EQ(read_host_file(folder / "cwd/DATA.DAT"), "data");
    run({"-extract", "EMPTY.TXT", image()});
    EXPECT_TRUE(stdfs::exists(folder / "cwd/EMPTY.TXT"));
    EXPECT_EQ(stdfs::file_size(folder / "cwd/EMPTY.TXT"), 0u);

    // More than one copy piece, from a host folder.
    std::string big(3 * 1024 * 1024 + 5, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    write_host_file(folder / "h/BIG.BIN", big);
    run({"-extract", "BIG.BIN", (folder / "h").string()});
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of binary data.
    EXPECT_TRUE(read_host_file(folder / "cwd/BIG.BIN") == big);

    std::string error;
    run({"-extract", "nosuch", image()}, &error);
    EXPECT_EQ(error, "Unable to open file 'nosuch'");
}

TEST_F(console_listing_t, extractall_recreates_the_tree)
{
    write_host_file(folder / "b/GAME.EXE", "second input, hidden");
    run({"-extractall", (folder / "out").string(), image(), (folder / "b").string()});
    EXPECT_EQ(read_host_file(folder / "out/GAME/DATA.DAT"), "data");
    EXPECT_EQ(read_host_file(folder / "out/game.exe"), std::string("MZ\0rest", 7));
    EXPECT_TRUE(stdfs::is_directory(folder / "out/NOTHING"));
    EXPECT_EQ(stdfs::file_size(folder / "out/EMPTY.TXT"), 0u);
    // The label is a directory entry but not a file, so nothing may be created for it. The next
    // check relies on a host file system that tells GAME.EXE from game.exe.
    EXPECT_FALSE(stdfs::exists(folder / "out/MYDISK"));
    EXPECT_FALSE(stdfs::exists(folder / "out/GAME.EXE"));
}

TEST_F(console_listing_t, extractall_copies_large_files_whole)
{
    const uint64_t size = 150ull * 1024 * 1024;
    write_host_file(folder / "s/SPARSE.BIN", "head");
    // Growing the file by resizing gives it 150 MiB without writing that much data here.
    stdfs::resize_file(folder / "s/SPARSE.BIN", size);
    run({"-extractall", (folder / "out").string(), (folder / "s").string()});
    EXPECT_EQ(stdfs::file_size(folder / "out/SPARSE.BIN"), size);
}

// A disc image cut short: the error names the file inside the image and the
// image, and the part written is removed.
TEST_F(console_listing_t, extractall_of_a_short_image_names_the_file_and_keeps_no_part)
{
    REQUIRE_TOOL("genisoimage");
    write_host_file(folder / "disc/DATA/BIG.DAT", std::string(2 << 20, 'b'));
    const stdfs::path iso = folder / "trunc.iso";
    ASSERT_TRUE(fs_test::run_tool("genisoimage -quiet -o " + fs_test::quoted(iso) + " " +
                                  fs_test::quoted(folder / "disc")));
    // The image loses its last 1 MiB, less than the 2 MiB of BIG.DAT. The directory records
    // survive, so the file is still found and its copy fails partway.
    stdfs::resize_file(iso, stdfs::file_size(iso) - (1 << 20));
    std::string error;
    run({"-extractall", (folder / "out").string(), iso.string()}, &error);
    EXPECT_EQ(error, "Error reading file DATA\\BIG.DAT in '" + iso.string() + "'");
    EXPECT_TRUE(stdfs::is_directory(folder / "out/DATA"));
    EXPECT_FALSE(stdfs::exists(folder / "out/DATA/BIG.DAT"));
}

TEST(output_folder, refuses_names_that_leave_it)
{
    struct case_t {
        const char* relative;
        const char* joined;  // null: refused
    };
    // What counts is whether the path climbs above its start at some point. "A/../B" goes down,
    // back and down again and is accepted, joined as written with its dots kept; "A/../../B" ends
    // up one level above the folder and is refused. An absolute path is refused too, and an empty
    // one gives the folder itself.
    const case_t cases[] = {
        {"", "/out"},
        {"GAME/DATA.DAT", "/out/GAME/DATA.DAT"},
        {"A/../B", "/out/A/../B"},
        {"../ESCAPED.TXT", nullptr},
        {"A/../../B", nullptr},
        {"/etc/passwd", nullptr},
        {"..", nullptr},
    };
    for (const case_t& c : cases) {
        if (c.joined) {
            EXPECT_EQ(join_inside_folder("/out", c.relative), c.joined);
            continue;
        }
        try {
            join_inside_folder("/out", c.relative);
            ADD_FAILURE() << c.relative;
        } catch (const command_line_t::error_t& e) {
            EXPECT_EQ(e.what(), "Refusing to write outside the output folder: " + std::string(c.relative) + "\n");
        }
    }
}

} // namespace
