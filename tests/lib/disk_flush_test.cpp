/*
 * Exercises the helpers that flush files and folders to the disk, create folders and move trees,
 * on a real file system. The fixture builds a small tree in a temporary folder before each test
 * and removes it afterwards, so tests may move or add entries freely. The checks look at return
 * values and at what the file system then shows, not at whether the data outlives a power cut.
 */
#include "lib/disk_flush.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace stdfs = std::filesystem;

class disk_flush_test : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        folder = stdfs::temp_directory_path() / ("velmox_disk_flush_test_" + std::to_string(::getpid()));
        stdfs::create_directories(folder / "sub" / "deeper");
        std::ofstream(folder / "sub" / "deeper" / "file.bin") << "data";
    }
    void TearDown() override { stdfs::remove_all(folder); }

    stdfs::path folder;
};

} // namespace

TEST_F(disk_flush_test, a_stream_reaches_the_disk_with_what_it_held)
{
    std::FILE* stream = std::fopen((folder / "stream.bin").c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    std::fputs("held", stream);
    EXPECT_TRUE(zul::flush_stream_to_disk(stream));
    // The size is read before fclose: the four bytes can only be in the file if the flush also
    // emptied the stdio buffer.
    EXPECT_EQ(stdfs::file_size(folder / "stream.bin"), 4u);
    std::fclose(stream);
}

// A FIFO would block an open for reading and a dangling link has nothing to
// open: the walk passes over both.
TEST_F(disk_flush_test, a_tree_flushes_its_folders_but_nothing_else)
{
    ASSERT_EQ(::mkfifo((folder / "sub" / "pipe").c_str(), 0600), 0);
    stdfs::create_symlink(folder / "nowhere", folder / "sub" / "dangling");
    EXPECT_TRUE(zul::flush_folders_to_disk(folder));
    EXPECT_TRUE(zul::flush_to_disk(folder / "sub" / "deeper" / "file.bin"));
    EXPECT_TRUE(zul::flush_to_disk(folder / "sub"));
}

TEST_F(disk_flush_test, what_is_not_there_fails)
{
    EXPECT_FALSE(zul::flush_to_disk(folder / "missing"));
    EXPECT_FALSE(zul::flush_folders_to_disk(folder / "missing"));
    // The link leads to a folder that exists, yet the flush must fail: a link as the last
    // component is not followed.
    stdfs::create_symlink(folder / "sub", folder / "link");
    EXPECT_FALSE(zul::flush_to_disk(folder / "link"));
}

TEST_F(disk_flush_test, the_outermost_missing_folder_is_what_making_a_folder_adds)
{
    const struct {
        stdfs::path folder;
        stdfs::path missing;
    } cases[] = {
        {folder / "sub" / "deeper", {}},
        {folder / "new", folder / "new"},
        {folder / "new" / "a" / "b", folder / "new"},
        {folder / "sub" / "." / "new" / ".." / "other" / "a", folder / "sub" / "other"},
    };
    // An empty answer means that nothing is missing. In the last row "." and "new/.." cancel out,
    // leaving sub/other/a; sub exists, so sub/other is the outermost folder to be made, and new is
    // not reported.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(zul::outermost_missing_folder(c.folder), c.missing);
    }
    // Relative to the current folder, the answer is absolute.
    EXPECT_EQ(zul::outermost_missing_folder(stdfs::relative(folder / "new" / "a")), folder / "new");
}

TEST_F(disk_flush_test, folders_are_made_and_moves_land_below_made_folders)
{
    EXPECT_TRUE(zul::create_folders_on_disk(folder / "made" / "a" / "b"));
    EXPECT_TRUE(stdfs::is_directory(folder / "made" / "a" / "b"));
    // Folders that already exist count as success, so the call can be repeated.
    EXPECT_TRUE(zul::create_folders_on_disk(folder / "made" / "a" / "b"));
    EXPECT_TRUE(zul::flush_folders_to_disk(folder));
    EXPECT_TRUE(zul::flush_made_folders_to_disk(folder / "made" / "a" / "b", folder / "made"));

    // The parent folder game does not exist yet, so the move has to make it first.
    EXPECT_TRUE(zul::move_onto_disk(folder / "sub", folder / "game" / "copy"));
    EXPECT_TRUE(stdfs::exists(folder / "game" / "copy" / "deeper" / "file.bin"));
    EXPECT_FALSE(stdfs::exists(folder / "sub"));

    // Nothing to move; a file where a folder would be made.
    EXPECT_FALSE(zul::move_onto_disk(folder / "sub", folder / "game" / "again"));
    // file.bin is a file, so no folder can be made in its place; the failed move must leave the
    // source where it was.
    EXPECT_FALSE(zul::move_onto_disk(folder / "game" / "copy", folder / "game" / "copy" / "deeper" / "file.bin" / "x"));
    EXPECT_TRUE(stdfs::exists(folder / "game" / "copy" / "deeper" / "file.bin"));
    EXPECT_FALSE(zul::create_folders_on_disk(folder / "game" / "copy" / "deeper" / "file.bin" / "x"));
    EXPECT_FALSE(zul::flush_folders_to_disk(folder / "missing"));
}
