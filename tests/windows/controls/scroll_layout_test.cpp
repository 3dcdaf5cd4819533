// The scroll bar's layout, hit testing and thumb arithmetic on its state
// alone.
#include "windows/controls/scroll_data.h"

#include <gtest/gtest.h>

#include <climits>

namespace windows {
namespace {

// Drives scroll_data_t without any window: a test sets the range, page and position, calls layout
// with a width, a height and style bits, and reads back the edges and states of the parts.
// Pressing and dragging are tried on a bar that has been laid out first, and a changed page is
// laid out again before its thumb is measured. The key and repeat codes need only the range and
// the tracked part, so their test never calls layout.
constexpr uint32_t sbs_vert = 1;

// Measures along the height only, since true selects the vertical axis; the horizontal test
// subtracts the edges itself with false.
int32_t length_of(const scroll_data_t& bar, uint32_t part)
{
    return bar.end_of(part, true) - bar.start_of(part, true);
}

TEST(ScrollLayout, ArrowsShrinkOnShortBars)
{
    // An arrow takes a third of the height, rounded down and held between 4 and 16: 40 / 3 gives
    // 13 and leaves 40 - 26 = 14 for the track. At 6 the lower limit wins, so the arrows overlap
    // and the track comes out as -2.
    struct {
        int32_t height, arrow, track;
    } const cases[] = {{100, 16, 68}, {48, 16, 16}, {40, 13, 14}, {15, 5, 5}, {14, 4, 6}, {6, 4, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        scroll_data_t bar;
        bar.layout(16, c.height, sbs_vert);
        EXPECT_EQ(length_of(bar, part_first_arrow), c.arrow);
        EXPECT_EQ(bar.start_of(part_second_arrow, true), c.height - c.arrow);
        EXPECT_EQ(bar.start_of(part_second_arrow, true) - bar.end_of(part_first_arrow, true), c.track);
    }
}

TEST(ScrollLayout, ThumbFollowsPageAndPosition)
{
    scroll_data_t bar;
    bar.set_range(0, 100);
    bar.page = 10;
    bar.set_position(50);
    // A horizontal bar 332 wide: a track of 300.
    bar.layout(332, 16, 0);
    // The length is the page's share of range plus page, 300 * 10 / 110 = 27. The offset scales
    // the free length by the position, 273 * 50 / 100 = 136 after rounding down.
    EXPECT_EQ(bar.end_of(part_thumb, false) - bar.start_of(part_thumb, false), 27);
    EXPECT_EQ(bar.start_of(part_thumb, false), 16 + 136);
    EXPECT_EQ(bar.end_of(part_first_page, false), 16 + 136);
    EXPECT_EQ(bar.start_of(part_second_page, false), 16 + 136 + 27);
    EXPECT_EQ(bar.first_arrow_images, left_arrow_images.data());

    bar.page = 1;
    // 300 * 1 / 101 would leave 2 pixels, so the shortest thumb length of 4 applies.
    bar.layout(332, 16, 0);
    EXPECT_EQ(bar.end_of(part_thumb, false) - bar.start_of(part_thumb, false), 4);
    // Without a page the thumb is as long as an arrow.
    bar.page = 0;
    bar.layout(332, 16, 0);
    EXPECT_EQ(bar.end_of(part_thumb, false) - bar.start_of(part_thumb, false), 16);
}

// Guest values the 32-bit formulas divide by zero or overflow with.
TEST(ScrollLayout, HugeValuesStayOnTheTrack)
{
    struct {
        int32_t minimum, maximum;
        uint32_t page;
        int32_t position;
    } const cases[] = {
        {0, 1, 0xFFFFFFFF, 1},          // page - min + max wraps to 0 in 32 bits
        {INT_MIN, INT_MAX, 10, INT_MAX}, // the range overflows 32 bits
        {INT_MIN, INT_MAX, 0xFFFFFFFF, 0},
        {-5, 5, 0x80000000, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        scroll_data_t bar;
        // Written directly, the limits reach set_position and layout exactly as listed, without
        // passing through set_range.
        bar.minimum = c.minimum;
        bar.maximum = c.maximum;
        bar.page = c.page;
        bar.set_position(c.position);
        bar.layout(16, 332, sbs_vert);
        EXPECT_GE(bar.start_of(part_thumb, true), 16);
        EXPECT_LE(bar.end_of(part_thumb, true), 316);
        EXPECT_GE(length_of(bar, part_thumb), 4);
    }
}

TEST(ScrollLayout, EmptyRangeHidesOrLocksTheParts)
{
    scroll_data_t bar;
    // A maximum below the minimum is raised to it, leaving 10 ... 10, and a position outside that
    // is pulled back to 10.
    bar.set_range(10, 5);
    EXPECT_EQ(bar.maximum, 10);
    bar.set_position(-3);
    EXPECT_EQ(bar.position, 10);
    bar.layout(16, 200, sbs_vert);
    // Part 0 is the bar as a whole, so hiding it goes together with both arrows and the thumb.
    for (uint32_t p : {0u, 1u, 3u, 5u})
        EXPECT_TRUE(bar.parts[p].state & part_invisible) << p;
    // The second page area still shows from the thumb to the arrow.
    EXPECT_FALSE(bar.parts[part_second_page].state & part_invisible);
    EXPECT_TRUE(bar.parts[part_first_page].state & part_invisible);

    bar.keep_when_empty = 1;
    // Cleared so that the exact comparisons below see none of the invisible bits from the layout
    // before.
    bar.parts = {};
    bar.layout(16, 200, sbs_vert);
    EXPECT_EQ(bar.parts[part_first_arrow].state, part_unavailable);
    EXPECT_EQ(bar.parts[part_thumb].state, part_invisible);

    bar.set_range(0, 10);
    bar.set_position(0);
    // Lock value 2 disables the second arrow and the page area beside it; the first arrow stays
    // usable even with the position at the minimum.
    bar.arrow_lock = 2;
    bar.layout(16, 200, sbs_vert);
    EXPECT_EQ(bar.parts[part_first_arrow].state, 0u);
    EXPECT_EQ(bar.parts[part_second_arrow].state, part_unavailable);
    EXPECT_EQ(bar.parts[part_second_page].state, part_unavailable);
}

TEST(ScrollLayout, AlignedBarsKeepSixteenPixels)
{
    scroll_data_t bar;
    // Style bit 4 puts the 16 pixels at the bottom, so the top edge is 40 - 16 = 24. Bit 2 on the
    // vertical bar puts them at the left, so the right edge is 16.
    bar.layout(100, 40, 4);
    EXPECT_EQ(bar.parts[0].rect[1], 24);
    bar.layout(40, 100, sbs_vert | 2);
    EXPECT_EQ(bar.parts[0].rect[2], 16);
}

TEST(ScrollLayout, PressesFindTheirPart)
{
    scroll_data_t bar;
    bar.set_range(0, 100);
    bar.page = 10;
    bar.layout(16, 332, sbs_vert);
    // Thumb at 16 ... 43.
    EXPECT_EQ(bar.part_at(5, 3, false), part_first_arrow);
    EXPECT_EQ(bar.part_at(5, 20, false), part_thumb);
    EXPECT_EQ(bar.part_at(5, 100, false), part_second_page);
    // The same point as the line before: with the flag set, a press on the page area counts as one
    // on the thumb.
    EXPECT_EQ(bar.part_at(5, 100, true), part_thumb);
    EXPECT_EQ(bar.part_at(5, 320, false), part_second_arrow);
    // The right edge is exclusive, so x = 16 already misses a bar 16 wide.
    EXPECT_EQ(bar.part_at(16, 100, false), part_none);
    EXPECT_EQ(bar.part_at(5, -1, false), part_none);
}

TEST(ScrollLayout, ThumbDragPicksTheNearestPosition)
{
    scroll_data_t bar;
    bar.set_range(0, 100);
    bar.page = 10;
    bar.layout(16, 332, sbs_vert);
    bar.tracked_part = part_thumb;
    bar.grab[1] = 5;
    // Free length 300 - 27 = 273; the pointer 33 pixels past the first arrow's
    // end with a grab of 5 puts the thumb 28 down: (136 + 2800) / 273 = 10.
    bar.drag_thumb(16 + 33, true);
    EXPECT_EQ(bar.drag_offset, 28);
    EXPECT_EQ(bar.track_position, 10);
    bar.drag_thumb(1000, true);
    // The offset stops at the free length, and the half added for rounding cannot carry the result
    // past the maximum: (136 + 27300) / 273 = 100.
    EXPECT_EQ(bar.drag_offset, 273);
    EXPECT_EQ(bar.track_position, 100);
    bar.drag_thumb(-50, true);
    EXPECT_EQ(bar.track_position, 0);
    bar.layout(16, 332, sbs_vert);
    EXPECT_EQ(bar.start_of(part_thumb, true), 16);

    // Along the bar the zone reaches 32 pixels past the end, that pixel included: 364 is inside
    // and 365 is not.
    EXPECT_TRUE(bar.in_tracking_zone(5 + 128, 332 + 32, true));
    EXPECT_FALSE(bar.in_tracking_zone(5, 332 + 33, true));
}

TEST(ScrollLayout, DragWithoutFreeLengthKeepsThePosition)
{
    // 48 pixels: arrows of 16 and a thumb of 16 fill the bar.
    scroll_data_t bar;
    bar.set_range(-3, 90);
    bar.set_position(7);
    bar.layout(16, 48, sbs_vert);
    ASSERT_EQ(bar.start_of(part_second_arrow, true) - bar.end_of(part_thumb, true), 0);
    bar.tracked_part = part_thumb;
    bar.drag_thumb(40, true);
    // With no free length the position formula would divide by zero, so the drag reports the
    // position already set.
    EXPECT_EQ(bar.track_position, 7);
    EXPECT_EQ(bar.drag_offset, 0);
}

TEST(ScrollLayout, KeysAndRepeatsNameTheirCodes)
{
    scroll_data_t bar;
    bar.set_range(-4, 9);
    struct {
        uint32_t key, code;
        int32_t position;
    } const keys[] = {{0x21, sb_pageup, 0},        {0x22, sb_pagedown, 0}, {0x23, sb_thumbposition, 9},
                      {0x24, sb_thumbposition, -4}, {0x25, sb_lineup, 0},   {0x26, sb_lineup, 0},
                      {0x27, sb_linedown, 0},       {0x28, sb_linedown, 0}};
    // End and Home carry the range's limits, 9 and -4, as a thumb position; the other keys send a
    // plain code with position 0.
    for (const auto& k : keys) {
        const auto notice = bar.key_notice(k.key);
        ASSERT_TRUE(notice) << k.key;
        EXPECT_EQ(notice->code, k.code);
        EXPECT_EQ(notice->position, k.position);
    }
    // 0x20 and 0x29 lie just outside the handled keys and give no notice.
    EXPECT_FALSE(bar.key_notice(0x20));
    EXPECT_FALSE(bar.key_notice(0x29));

    const uint32_t repeats[][2] = {{part_first_arrow, sb_lineup}, {part_first_page, sb_pageup},
                                   {part_second_page, sb_pagedown}, {part_second_arrow, sb_linedown},
                                   {part_thumb, sb_lineup}};
    for (const auto& r : repeats) {
        // The thumb has no repeat of its own and ends up with the line-up code.
        bar.tracked_part = r[0];
        EXPECT_EQ(bar.repeat_code(), r[1]);
    }
}

} // namespace
} // namespace windows
