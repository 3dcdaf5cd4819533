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
    EXPECT_EQ(stdfs::file_size(folder / "stream.bin"), 4u);
    std::fclose(stream);
}

// A FIFO would block an open for reading and a dangling link has nothing to
// open: the walk passes over both.
TEST_F(disk_flush_test, a_tree_flushes_its_files_and_folders_but_nothing_else)
{
    ASSERT_EQ(::mkfifo((folder / "sub" / "pipe").c_str(), 0600), 0);
    stdfs::create_symlink(folder / "nowhere", folder / "sub" / "dangling");
    EXPECT_TRUE(zul::flush_tree_to_disk(folder));
    EXPECT_TRUE(zul::flush_to_disk(folder / "sub" / "deeper" / "file.bin"));
    EXPECT_TRUE(zul::flush_to_disk(folder / "sub"));
}

TEST_F(disk_flush_test, what_is_not_there_fails)
{
    EXPECT_FALSE(zul::flush_to_disk(folder / "missing"));
    EXPECT_FALSE(zul::flush_tree_to_disk(folder / "missing"));
    stdfs::create_symlink(folder / "sub", folder / "link");
    EXPECT_FALSE(zul::flush_to_disk(folder / "link"));
}
