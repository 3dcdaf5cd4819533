/*
 * Checks how icons are looked up, badged and cached. Each test writes small one-coloured PNG files
 * into a temporary folder, mounted read-only as I:, and asks for icons by name. The product icon
 * comes from png and the game icons from json; an icon that cannot be loaded is replaced by the
 * product icon.
 */
#include <gtest/gtest.h>

#include "frontend/game_icons.h"
#include "fs/filesystem_collection.h"
#include "lib/png_streamer.h"
#include "tests/fs/fs_test_support.h"

namespace {

namespace stdfs = std::filesystem;

void write_png(const stdfs::path& path, uint32_t width, uint32_t height, uint32_t colour)
{
    zul::argb_bitmap_t image(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.row(y)[x] = colour;
    zul::png_streamer_t png(path.c_str(), image, zul::png_alpha_t::kept);
}

class game_icons_test_t : public testing::Test {
protected:
    void SetUp() override
    {
        stdfs::create_directories(folder / "png");
        stdfs::create_directories(folder / "json");
        write_png(folder / "png/velmox_icon.png", 8, 8, 0xFF102030);
        write_png(folder / "json/game.png", 4, 4, 0x80FFFFFF);
        resources.mount("I:\\", folder.root, "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    }

    // The order matters: icons is built from resources, so resources must be declared first, which
    // also makes it outlive icons.
    fs_test::temp_folder_t folder;
    filesystem_collection_t resources;
    game_icons_t icons{resources};
};

TEST_F(game_icons_test_t, badge_blends_by_its_alpha_at_the_bottom_right)
{
    // A 2 x 2 badge of alpha 128 over an opaque 8 x 8 icon.
    write_png(folder / "png/new_badge.png", 2, 2, 0x80FF0000);
    zul::argb_bitmap_t* plain = icons.get_icon(game_icons_t::product_icon, false);
    zul::argb_bitmap_t* badged = icons.get_icon(game_icons_t::product_icon, true);
    // The badged icon must be a separate bitmap, or drawing the badge would spoil the plain one.
    ASSERT_NE(plain, badged);
    EXPECT_EQ(plain->row(7)[7], 0xFF102030u);
    EXPECT_EQ(badged->row(5)[5], 0xFF102030u);
    // alpha (128*128 + 255*128) >> 8 = 191; red (255*128 + 16*128) >> 8 = 135.
    const uint32_t expected = (191u << 24) | (135u << 16) | ((0x20u * 128 >> 8) << 8) | (0x30u * 128 >> 8);
    EXPECT_EQ(badged->row(6)[6], expected);
    EXPECT_EQ(badged->row(7)[7], expected);
    // The badge covers rows and columns 6 and 7 only, so column 5 keeps the icon's colour.
    EXPECT_EQ(badged->row(6)[5], 0xFF102030u);
    EXPECT_EQ(icons.get_icon(game_icons_t::product_icon, true), badged);  // cached
}

TEST_F(game_icons_test_t, a_bigger_badge_is_clipped)
{
    // Alpha 255 weighs the badge by 255 and the icon by 256 - 255 = 1. Green stays (255 * 255 +
    // 255) >> 8 = 255, and the icon's red falls to 255 >> 8 = 0.
    write_png(folder / "png/new_badge.png", 16, 16, 0xFF00FF00);
    zul::argb_bitmap_t* badged = icons.get_icon("game.png", true);
    EXPECT_EQ(badged->width, 4u);
    // Even an opaque badge leaves a trace: alpha (255 * 255 + 128) >> 8 = 254.
    EXPECT_EQ(badged->row(0)[0], 0xFE00FF00u);
}

TEST_F(game_icons_test_t, a_missing_icon_falls_back_without_being_cached)
{
    zul::argb_bitmap_t* product = icons.get_icon(game_icons_t::product_icon, false);
    EXPECT_EQ(icons.get_icon("missing.png", false), product);
    // A file that exists but cannot be decoded is treated like a missing one.
    fs_test::write_host_file(folder / "json/broken.png", "not a png");
    EXPECT_EQ(icons.get_icon("broken.png", false), product);
    // Once the file appears, the next call finds it.
    write_png(folder / "json/missing.png", 2, 2, 0xFF000000);
    zul::argb_bitmap_t* found = icons.get_icon("missing.png", false);
    EXPECT_NE(found, product);
    EXPECT_EQ(found->width, 2u);
    EXPECT_EQ(icons.get_icon("game.png", false)->width, 4u);
}

TEST_F(game_icons_test_t, a_missing_product_icon_throws)
{
    stdfs::remove(folder / "png/velmox_icon.png");
    // With the product icon gone there is nothing left to fall back on, so a missing game icon
    // throws too.
    EXPECT_THROW(icons.get_icon("missing.png", false), zul::string_exception_t);
    EXPECT_THROW(icons.get_icon(game_icons_t::product_icon, false), zul::string_exception_t);
}

} // namespace
