// The UI images the build draws: decoded as the program decodes them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/png_bitmap.h"
#include "lib/safe_buffer.h"

namespace {

// Runs the image generator once for the whole suite, and the tests then decode the files it wrote.
// They treat the folder as read-only, so their order does not matter.
class ui_images_files : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test runs going on at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("ui_images_" + std::to_string(getpid()));
        std::string command = std::string(MAKE_UI_IMAGES) + " " + folder.string();
        // A nonzero exit status of the generator is fatal here, as the tests would have no files
        // to load.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    static zul::png_bitmap_t load(const std::string& name)
    {
        zul::safe_buffer_t bytes;
        bytes.load_file((folder / name).string());
        return zul::png_bitmap_t(bytes);
    }

    static std::filesystem::path folder;
};

// A static member that is not inline needs this one definition outside the class.
std::filesystem::path ui_images_files::folder;

TEST_F(ui_images_files, sizes_and_pngcheck)
{
    struct row_t {
        std::string name;
        uint32_t width, height;
    } rows[] = {{"velmox_logo.png", 420, 96}, {"hilight.png", 256, 256},   {"background.png", 1280, 960},
                {"velmox_icon.png", 256, 256}, {"new_badge.png", 72, 72}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        zul::png_bitmap_t image = load(row.name);
        EXPECT_EQ(image.width, row.width);
        EXPECT_EQ(image.height, row.height);
    }
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
        // pngcheck has to be on the path. Its exit status is the verdict, so its output is
        // dropped.
        std::string command = "pngcheck -q " + entry.path().string() + " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << entry.path();
    }
    // The five images named above plus volume0 to volume10 make 16, so a stray or absent file
    // shows here.
    EXPECT_EQ(count, 16u);
}

TEST_F(ui_images_files, volume_n_lights_n_columns)
{
    for (uint32_t level = 0; level <= 10; ++level) {
        SCOPED_TRACE(level);
        zul::png_bitmap_t image = load("volume" + std::to_string(level) + ".png");
        ASSERT_EQ(image.width, 110u);
        ASSERT_EQ(image.height, 24u);
        // Columns are 11 pixels apart, and offset 5 falls inside each bar: x is 5, 16 and so on up
        // to 104. At level 3 the bars at 5, 16 and 27 are white and the other seven grey. The
        // bottom row is sampled because even the shortest bar reaches it.
        for (uint32_t column = 0; column < 10; ++column)
            EXPECT_EQ(image.row(23)[11 * column + 5], column < level ? 0xFFFFFFFFu : 0xFF404040u) << column;
        EXPECT_EQ(image.row(0)[5], 0u); // the first column is short
    }
}

TEST_F(ui_images_files, glow_background_and_logo)
{
    zul::png_bitmap_t glow = load("hilight.png");
    // The shift leaves the alpha byte. It is 0xC0 at the centre, falls towards the edge and
    // reaches zero on the border.
    EXPECT_EQ(glow.row(128)[128] >> 24, 0xC0u);
    EXPECT_EQ(glow.row(0)[0] >> 24, 0u);
    EXPECT_EQ(glow.row(128)[0] >> 24, 0u);
    EXPECT_GT(glow.row(128)[64] >> 24, glow.row(128)[32] >> 24);

    zul::png_bitmap_t background = load("background.png");
    // The two opposite corners hold the ends of the gradient, blue 0x20 at the top left and 0x40
    // at the bottom right.
    EXPECT_EQ(background.row(0)[0], 0xFF000020u);
    EXPECT_EQ(background.row(959)[1279], 0xFF000040u);

    zul::png_bitmap_t logo = load("velmox_logo.png");
    EXPECT_EQ(logo.row(0)[0], 0u);
    EXPECT_EQ(logo.row(20)[2], 0xFF4040FFu);
}

} // namespace
