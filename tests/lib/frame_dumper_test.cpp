/*
 * Drives the frame dumper in a real folder and checks which calls leave a PNG behind. A picture
 * that differs from the one dumped before is saved under the given prefix and a four-digit count.
 * The tests compare the return value, the line on standard output and the files on disk. The
 * dumper carries its count and its memory of earlier frames from call to call, so the order of
 * dumps within a test matters.
 */
#include "lib/frame_dumper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Runs each test in a fresh temporary folder, since dumps go to the
// current one.
class frame_dumper_test : public testing::Test {
protected:
    void SetUp() override
    {
        // The current folder belongs to the whole process, so it is noted before the change for
        // TearDown to restore.
        previous = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() / ("frame_dumper-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path previous, folder;
};

TEST_F(frame_dumper_test, saves_only_frames_that_change)
{
    zul::frame_dumper_t dumper;
    zul::argb_bitmap_t frame(20, 10);
    frame.pixels[0] = 0xFF0000FF;

    testing::internal::CaptureStdout();
    EXPECT_TRUE(dumper.dump(frame, "game"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "#################### Saving game-0000.png\n");
    EXPECT_TRUE(std::filesystem::exists("game-0000.png"));

    // The padding beyond the width is not part of the picture.
    frame.pixels[frame.width] = 0x12345678;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dumper.dump(frame, "game"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The last visible pixel, row 9 of 10 and column 19 of 20: a comparison that stopped short of
    // the corner would miss it.
    frame.row(9)[19] = 1;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(dumper.dump(frame, "game"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::exists("game-0001.png"));
    // The repeated frame took no number, so the second save is 0001.
    EXPECT_FALSE(std::filesystem::exists("game-0002.png"));
}

TEST_F(frame_dumper_test, empty_frames_and_write_failures)
{
    zul::frame_dumper_t dumper;
    EXPECT_EQ(zul::frame_crc(zul::argb_bitmap_t(0, 0)), 0u);
    EXPECT_FALSE(dumper.dump(zul::argb_bitmap_t(0, 0), "game"));

    // A file that cannot be created is dropped and uses up its number.
    zul::argb_bitmap_t frame(4, 4);
    frame.pixels[0] = 1;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dumper.dump(frame, "missing/game"));
    // A different picture, so the result does not hang on whether the failed frame is remembered.
    frame.pixels[0] = 2;
    EXPECT_TRUE(dumper.dump(frame, "game"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "#################### Saving missing/game-0000.png\n"
              "#################### Saving game-0001.png\n");
    EXPECT_TRUE(std::filesystem::exists("game-0001.png"));
}

} // namespace
