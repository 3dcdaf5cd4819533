#include <gtest/gtest.h>

#include <algorithm>

#include "video/video_frame.h"

namespace {

TEST(video_frame, formats)
{
    video_frame_t frame;
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 200);
    EXPECT_EQ(frame.bpp, 4);
    EXPECT_EQ(frame.pitch, 336u);
    EXPECT_EQ(frame.pixels.size(), 72576u);
    EXPECT_TRUE(frame.redraw_requested.exchange(false));

    frame.set_format(320, 200, 4);
    EXPECT_FALSE(frame.redraw_requested.load()) << "an unchanged format is no change";

    frame.set_format(320, 200, 8);
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0x5A);
    frame.set_format(640, 400, 8);
    ASSERT_EQ(frame.pixels.size(), 656u * 416);
    EXPECT_TRUE(std::all_of(frame.pixels.begin(), frame.pixels.begin() + 72576, [](uint8_t b) { return b == 0x5A; }))
        << "growing keeps the old bytes in place";
    EXPECT_TRUE(std::all_of(frame.pixels.begin() + 72576, frame.pixels.end(), [](uint8_t b) { return b == 0; }));

    frame.set_format(100, 50, 16);
    EXPECT_EQ(frame.palette.size(), 65536u);
    EXPECT_EQ(frame.pixels.size(), 116u * 66 * 2);
    EXPECT_EQ(frame.palette[0xFFFF], 0xFFFFFFu);
    EXPECT_EQ(frame.palette[0xF800], 0xFF0000u);
    EXPECT_EQ(frame.palette[0x07E0], 0x00FF00u);
    EXPECT_EQ(frame.palette[0x001F], 0x0000FFu);
    frame.redraw_requested = false;
    frame.set_format(100, 50, 15);
    EXPECT_TRUE(frame.redraw_requested.load()) << "15 after 16 is a change";
    EXPECT_EQ(frame.bpp, 16);
    EXPECT_EQ(frame.format_bpp, 15);
    EXPECT_EQ(frame.palette[0x7FFF], 0xFFFFFFu);
    EXPECT_EQ(frame.palette[0x8000], 0u);
    EXPECT_EQ(frame.palette[0x801F], 0x0000FFu) << "bit 15 is ignored";

    frame.set_format(100, 50, 32);
    EXPECT_EQ(frame.pixels.size(), 116u * 66 * 4);
    frame.set_format(100, 50, 8);
    EXPECT_EQ(frame.palette.size(), 65536u) << "the table keeps its size";
}

TEST(video_frame, palette_and_dimmed_copies)
{
    EXPECT_EQ(video_frame_t::dimmed(0x00AA5500), 0x00442200u);
    EXPECT_EQ(video_frame_t::dimmed(0xFFFFFFFF), 0x00666666u);
    EXPECT_EQ(video_frame_t::dimmed(0x00010101), 0u);

    video_frame_t frame;
    uint32_t colours[10];
    for (uint32_t k = 0; k < 10; k++)
        colours[k] = 0x00FFFFFF - k;
    frame.redraw_requested = false;
    frame.set_palette(250, colours, 10);
    EXPECT_EQ(frame.palette[250], 0x00FFFFFFu);
    EXPECT_EQ(frame.palette[3], 0x00FFFFF6u);
    EXPECT_EQ(frame.palette[4], 0u);
    EXPECT_EQ(frame.palette[506], 0x00666666u);
    EXPECT_EQ(frame.palette[259], video_frame_t::dimmed(0x00FFFFF6));
    EXPECT_FALSE(frame.redraw_requested.load());
}

} // namespace
