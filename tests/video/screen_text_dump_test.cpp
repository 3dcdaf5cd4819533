/*
 * Checks the text dump of a video frame: one line per picture row, with a row number and then hex
 * digits whose count per pixel follows the depth, closed by an empty line. The tests place pixels
 * behind the frame's 8-pixel margin, dump into a private folder and compare the file. File names
 * are numbered, and the first free number is taken.
 */
#include "video/screen_text_dump.h"
#include "video/video_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct screen_text_dump_test : testing::Test {
    void SetUp() override
    {
        // The process id keeps parallel runs apart. Leftovers under a reused id are removed, or
        // the numbering would not start at 000.
        folder = fs::temp_directory_path() / ("screen_text_dump_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string read(const char* name)
    {
        // Binary mode keeps line ends as written. A file that does not open yields an empty
        // string, so the comparison fails.
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path folder;
};

TEST_F(screen_text_dump_test, rows_of_hex_digits_by_depth)
{
    video_frame_t frame;
    frame.set_format(320, 200, 4);
    // The last pixel of the last row, past 8 margin rows and columns. At 4 bits it takes one
    // digit, so a line has 5 + 320 characters.
    frame.pixels[(8 + 199) * frame.pitch + 8 + 319] = 0x0C;
    dump_screen_text(frame, folder);
    const std::string text = read("screen000.txt");
    std::istringstream lines(text);
    std::string line, last;
    unsigned count = 0;
    while (std::getline(lines, line) && !line.empty()) {
        ASSERT_EQ(line.size(), 5u + 320u) << count;
        last = line;
        ++count;
    }
    EXPECT_EQ(count, 200u);
    EXPECT_EQ(text.substr(0, 7), "  0: 00");
    EXPECT_EQ(last.substr(0, 5), "199: ");
    EXPECT_EQ(last.back(), 'C');
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

TEST_F(screen_text_dump_test, wide_pixels_and_the_first_free_name)
{
    std::ofstream(folder / "screen000.txt") << "kept";
    std::ofstream(folder / "screen001.txt") << "kept";
    video_frame_t frame;
    frame.set_format(2, 1, 8);
    // A 16-bit picture of two pixels laid out by hand: 07E0h, then FFFFh.
    frame.bpp = 16;
    // 17 rows: 8 of margin above, one of picture and 8 of margin below.
    frame.pixels.assign(size_t{frame.pitch} * 17 * 2, 0);
    const uint16_t values[2] = {0x07E0, 0xFFFF};
    std::memcpy(&frame.pixels[(8 * frame.pitch + 8) * 2], values, sizeof values);
    dump_screen_text(frame, folder);
    EXPECT_EQ(read("screen002.txt"), "  0: 07E0FFFF\n\n");
    EXPECT_EQ(read("screen000.txt"), "kept");

    frame.set_format(2, 1, 32);
    frame.bpp = 32;
    frame.pixels.assign(size_t{frame.pitch} * 17 * 4, 0);
    const uint32_t colour = 0x00AB12CD;
    // Column 9 is x = 1, so the eight zero digits of pixel 0 come first.
    std::memcpy(&frame.pixels[(8 * frame.pitch + 9) * 4], &colour, 4);
    dump_screen_text(frame, folder);
    EXPECT_EQ(read("screen003.txt"), "  0: 0000000000AB12CD\n\n");
}

TEST_F(screen_text_dump_test, the_video_system_dumps_into_the_current_folder)
{
    video_system_t video;
    video.frame.set_format(1, 1, 8);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    video.dump_screen_text();
    // Restored before TearDown deletes the folder the process would otherwise still be in.
    fs::current_path(before);
    EXPECT_EQ(read("screen000.txt"), "  0: 00\n\n");
}

TEST_F(screen_text_dump_test, an_uncreatable_file_writes_nothing)
{
    video_frame_t frame;
    testing::internal::CaptureStderr();
    dump_screen_text(frame, folder / "missing");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("screen000.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

} // namespace
