/*
 * Compares the layout that icon_ring computes for a number of icons with a table of exact
 * positions, sizes and panel flags.
 */
#include <gtest/gtest.h>

#include "frontend/icon_ring.h"

namespace {

TEST(icon_ring, example_positions)
{
    struct row_t {
        uint32_t count;
        int32_t size;
        bool panel;
        std::vector<std::pair<uint32_t, icon_place_t>> places;  // index, place
    };
    // Long rings list a few indices, mainly the ends and the middle. Left and right mirror each
    // other: for twelve icons 310 + 886 and 527 + 669 both give 1196, while the end heights differ
    // by one, 814 and 813.
    const row_t rows[] = {
        {1, 256, false, {{0, {512, 288}}}},
        {2, 256, false, {{0, {320, 288}}, {1, {704, 288}}}},
        {3, 208, false, {{0, {280, 376}}, {1, {536, 248}}, {2, {792, 376}}}},
        {4, 170, true, {{0, {267, 464}}, {1, {401, 266}}, {2, {709, 266}}, {3, {843, 464}}}},
        {5, 170, true, {{0, {267, 528}}, {1, {327, 304}}, {2, {555, 203}}, {3, {783, 304}}, {4, {843, 528}}}},
        {12, 84, true, {{0, {310, 814}}, {5, {527, 254}}, {6, {669, 254}}, {11, {886, 813}}}},
        {21, 64, true, {{0, {320, 824}}, {10, {608, 256}}, {20, {896, 823}}}},
    };
    for (const row_t& row : rows) {
        const icon_ring_t ring = icon_ring(row.count);
        // Stops the test on a wrong count, as the indices below would run past the end.
        ASSERT_EQ(ring.places.size(), row.count);
        EXPECT_EQ(ring.size, row.size) << row.count;
        EXPECT_EQ(ring.panel_shown, row.panel) << row.count;
        for (const auto& [index, place] : row.places) {
            EXPECT_EQ(ring.places[index].x, place.x) << row.count << " #" << index;
            EXPECT_EQ(ring.places[index].y, place.y) << row.count << " #" << index;
        }
    }
    EXPECT_TRUE(icon_ring(0).places.empty());
}

} // namespace
