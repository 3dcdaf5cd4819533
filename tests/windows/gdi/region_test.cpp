// Regions: the band lists of the set operations, and a seeded walk of
// random operations checked against a grid of pixels.

#include "windows/gdi/region.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <random>
#include <vector>

namespace {

using windows::rgn_t;
using wintypes::rect_t;

// Adds the rectangles one by one, so the result went through union_rect even for a single one. No
// rectangles give an empty region.
rgn_t region_of(std::initializer_list<rect_t> rects)
{
    rgn_t region;
    for (const rect_t& rect : rects)
        region.union_rect(rect);
    return region;
}

// The words without the end mark, which every non-empty list has.
std::vector<int32_t> words(const rgn_t& region)
{
    // An empty region has no end mark either, so back() below would have nothing to read.
    if (region.bands.empty())
        return {};
    EXPECT_EQ(region.bands.back(), rgn_t::band_end);
    return {region.bands.begin(), region.bands.end() - 1};
}

TEST(region, rectangles_are_six_words_and_empty_ones_none)
{
    const rgn_t simple(rect_t{1, 2, 3, 4});
    // One band is top, bottom, number of spans, then left and right of each span: 2, 4, 1, 1, 3
    // and the end mark make the six words.
    EXPECT_EQ(simple.bands, (std::vector<int32_t>{2, 4, 1, 1, 3, rgn_t::band_end}));
    EXPECT_EQ(simple.extent, (rect_t{1, 2, 3, 4}));
    // The first has no width (left and right are both 5), the second is upside down (top 9, bottom
    // 1). Both count as empty.
    for (const rect_t empty : {rect_t{5, 0, 5, 50}, rect_t{0, 9, 10, 1}}) {
        const rgn_t region(empty);
        EXPECT_TRUE(region.bands.empty());
        EXPECT_EQ(region.extent, rgn_t::nothing_bounds);
        // The extent field keeps its special value for nothing, while bounds() turns that into an
        // all-zero rectangle for its callers.
        EXPECT_EQ(region.bounds(), rect_t{});
    }
}

// The expected words leave out the end mark, as words() does.
struct case_t {
    const char* name;
    rgn_t region;
    std::vector<int32_t> expected;
};

TEST(region, operations_give_these_band_lists)
{
    // Rows 10 to 50 are a gap and have no band of their own. Each case below works on its own
    // copy, so the order of the cases does not matter.
    const rgn_t two_bands = region_of({{0, 0, 10, 10}, {0, 50, 10, 60}});
    // Spans in one band are joined when they meet, but bands with equal spans are not: the first
    // case keeps 0-10 and 10-20 apart. The column case splits at each edge of either operand,
    // giving the bands 0-10, 10-50, 50-60 and 60-100, and the middle of the three old rows gains a
    // band where the gap was.
    const std::vector<case_t> cases = {
        {"stacked rectangles stay two bands", region_of({{0, 0, 10, 10}, {0, 10, 10, 20}}),
         {0, 10, 1, 0, 10, 10, 20, 1, 0, 10}},
        {"overlapping spans join", region_of({{0, 0, 10, 10}, {5, 0, 15, 10}}), {0, 10, 1, 0, 15}},
        {"touching spans join", region_of({{0, 0, 5, 10}, {5, 0, 10, 10}}), {0, 10, 1, 0, 10}},
        {"a column across a gap", rgn_t(two_bands).union_rect({20, 0, 30, 100}),
         {0, 10, 2, 0, 10, 20, 30, 10, 50, 1, 20, 30, 50, 60, 2, 0, 10, 20, 30, 60, 100, 1, 20, 30}},
        {"a hole", rgn_t(rect_t{0, 0, 30, 30}).subtract_rect({10, 10, 20, 20}),
         {0, 10, 1, 0, 30, 10, 20, 2, 0, 10, 20, 30, 20, 30, 1, 0, 30}},
        {"a band cut away whole", rgn_t(rect_t{0, 0, 10, 30}).subtract_rect({0, 10, 10, 20}),
         {0, 10, 1, 0, 10, 20, 30, 1, 0, 10}},
        {"an intersection of two bands", rgn_t(two_bands).intersect_rect({5, 5, 20, 55}),
         {5, 10, 1, 5, 10, 50, 55, 1, 5, 10}},
        {"outside the extent", rgn_t(two_bands).intersect_rect({100, 0, 200, 60}), {}},
        {"empty inside the extent", rgn_t(two_bands).intersect_rect({5, 0, 5, 50}), {}},
        {"a merge with nothing left", rgn_t(two_bands).intersect_rect({0, 20, 10, 40}), {}},
        {"covering the extent", rgn_t(two_bands).subtract_rect({-1, -1, 11, 61}), {}},
        {"subtracting nothing", rgn_t(two_bands).subtract_rect({3, 3, 3, 9}), words(two_bands)},
        {"subtracting an empty region", rgn_t(two_bands).subtract_rgn(rgn_t()), words(two_bands)},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(words(c.region), c.expected);
        // words() also answers nothing for a list that holds only the end mark, so the list itself
        // has to be checked for being empty.
        if (c.expected.empty()) {
            EXPECT_TRUE(c.region.bands.empty());
            EXPECT_EQ(c.region.extent, rgn_t::nothing_bounds);
        }
    }
}

TEST(region, offset_moves_bands_and_extent_but_not_nothing)
{
    rgn_t region = region_of({{0, 0, 10, 10}, {20, 5, 30, 15}});
    region.offset(-5, 100);
    // The extent before the move is (0, 0, 30, 15); adding -5 to x and 100 to y gives these edges.
    EXPECT_EQ(region.extent, (rect_t{-5, 100, 25, 115}));
    EXPECT_TRUE(region.contains(-5, 100));
    // The left rectangle now covers rows 100 to 109. Row 110 is in the last band, whose only span
    // starts at 15.
    EXPECT_FALSE(region.contains(-5, 110));
    rgn_t empty;
    empty.offset(3, 4);
    // The special extent must not move with the offset, or the empty region would no longer
    // compare equal to nothing_bounds.
    EXPECT_EQ(empty.extent, rgn_t::nothing_bounds);
}

TEST(region, contains_excludes_right_and_bottom_edges)
{
    const rgn_t region(rect_t{2, 3, 6, 8});
    EXPECT_TRUE(region.contains(2, 3));
    EXPECT_TRUE(region.contains(5, 7));
    EXPECT_FALSE(region.contains(6, 3));
    EXPECT_FALSE(region.contains(2, 8));
    // Row 2 lies above the only band, which covers rows 3 to 7.
    EXPECT_EQ(region.find_band(2), nullptr);
    ASSERT_NE(region.find_band(7), nullptr);
    // The pointer is to the band's span count, past its top and bottom: the words are 3, 8, 1, 2,
    // 6, and the 1 is the third.
    EXPECT_EQ(region.find_band(7)[0], 1);
}

TEST(region, a_region_with_itself)
{
    // The operand is the very object being changed, so an operation that overwrote its bands while
    // still reading them would show here. The subtraction comes last because it leaves nothing to
    // work on.
    const rgn_t start = region_of({{0, 0, 10, 10}, {5, 5, 20, 20}});
    rgn_t region = start;
    EXPECT_EQ(words(region.union_rgn(region)), words(start));
    EXPECT_EQ(words(region.intersect_rgn(region)), words(start));
    EXPECT_TRUE(region.subtract_rgn(region).bands.empty());
    EXPECT_EQ(region.extent, rgn_t::nothing_bounds);
}

// Random operations on a region and on a grid that models it.
constexpr int grid = 64;
using pixels_t = std::array<std::bitset<grid>, grid>;

rect_t random_rect(std::mt19937& random)
{
    // Both ends are included, so an edge can be 64, the exclusive right or bottom edge of the
    // grid.
    std::uniform_int_distribution<int32_t> coordinate(0, grid);
    rect_t rect{coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
    // Mostly proper rectangles, sometimes inverted or empty ones.
    if (random() % 8 != 0) {
        // Swapping repairs inverted edges only; two equal ones still make an empty rectangle.
        if (rect.left > rect.right)
            std::swap(rect.left, rect.right);
        if (rect.top > rect.bottom)
            std::swap(rect.top, rect.bottom);
    }
    return rect;
}

// An empty or inverted rectangle runs no loop and sets no pixel, which matches the region it
// makes. Coordinates are cut to the grid before they are used as indexes.
pixels_t pixels_of(const rect_t& rect)
{
    pixels_t pixels{};
    for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, grid); ++y)
        for (int x = std::max(rect.left, 0); x < std::min(rect.right, grid); ++x)
            pixels[y][x] = true;
    return pixels;
}

// The region inside the grid (a margin keeps every coordinate within it).
void expect_region_is(const rgn_t& region, const pixels_t& model)
{
    for (int y = -8; y < grid + 8; ++y)
        for (int x = -8; x < grid + 8; ++x) {
            // The bounds come first so that the margin never indexes the model; out there the
            // region must contain nothing.
            const bool inside = x >= 0 && y >= 0 && x < grid && y < grid && model[y][x];
            ASSERT_EQ(region.contains(x, y), inside) << x << "," << y;
        }
}

// Walks the raw words and checks the rules that contains() cannot show. A failed ASSERT leaves
// only this function, so the caller has to ask HasFatalFailure.
void expect_well_formed(const rgn_t& region)
{
    if (region.bands.empty()) {
        ASSERT_EQ(region.extent, rgn_t::nothing_bounds);
        return;
    }
    // Grown over all the bands and compared with the stored extent at the end, which must be exact
    // and not merely large enough.
    rect_t tight = rgn_t::nothing_bounds;
    int32_t previous_bottom = INT32_MIN;
    size_t at = 0;
    while (region.bands[at] != rgn_t::band_end) {
        const int32_t top = region.bands[at], bottom = region.bands[at + 1], count = region.bands[at + 2];
        ASSERT_LT(top, bottom);
        // Bands may touch, one's bottom being the next one's top, but not overlap or go back up.
        ASSERT_GE(top, previous_bottom);
        ASSERT_GE(count, 1);
        int32_t previous_right = INT32_MIN;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t left = region.bands[at + 3 + 2 * k], right = region.bands[at + 4 + 2 * k];
            ASSERT_LT(left, right);
            // Strictly greater, unlike the bands: spans 0-5 and 5-10 of one band must have been
            // joined to 0-10.
            ASSERT_GT(left, previous_right) << "spans overlap or touch";
            previous_right = right;
        }
        // Spans ascend, so the first left and the last right are the band's outer edges. Bands
        // descend the same way, so the latest bottom is the lowest.
        tight.left = std::min(tight.left, region.bands[at + 3]);
        tight.right = std::max(tight.right, previous_right);
        tight.top = std::min(tight.top, top);
        tight.bottom = bottom;
        previous_bottom = bottom;
        // Three words of head and two for each span: a band with 2 spans takes 7. The check after
        // it keeps the loop condition from reading past a list without an end mark.
        at += 3 + 2 * count;
        ASSERT_LT(at, region.bands.size());
    }
    // The end mark must be the last word, with nothing left behind it.
    ASSERT_EQ(at + 1, region.bands.size());
    ASSERT_EQ(region.extent, tight);
}

TEST(region, random_operations_match_a_pixel_grid)
{
    // The fixed seed makes the walk repeatable. Adding, removing or reordering a draw changes
    // every step after it.
    std::mt19937 random(61);
    for (int sequence = 0; sequence < 200; ++sequence) {
        rgn_t region;
        pixels_t model{};
        rgn_t other;
        pixels_t other_model{};
        for (int step = 0; step < 24; ++step) {
            const rect_t rect = random_rect(random);
            const pixels_t rect_pixels = pixels_of(rect);
            // One step in three uses a whole region as operand and the others the rectangle. Both
            // are drawn at every step, needed or not.
            const bool with_region = random() % 3 == 0;
            // One time in 16 the operand is the region itself, which mixes the aliased case into
            // the walk. The address then decides which grid belongs to it.
            const rgn_t& operand = random() % 16 == 0 ? region : other;
            const pixels_t& operand_pixels = &operand == &region ? model : other_model;
            switch (random() % 4) {
            case 0:
                if (with_region) {
                    // The grid is changed before the region; both use the operand as it stood at
                    // the start of the step.
                    for (int y = 0; y < grid; ++y)
                        model[y] |= operand_pixels[y];
                    region.union_rgn(operand);
                } else {
                    for (int y = 0; y < grid; ++y)
                        model[y] |= rect_pixels[y];
                    region.union_rect(rect);
                }
                break;
            case 1:
                if (with_region) {
                    for (int y = 0; y < grid; ++y)
                        model[y] &= operand_pixels[y];
                    region.intersect_rgn(operand);
                } else {
                    for (int y = 0; y < grid; ++y)
                        model[y] &= rect_pixels[y];
                    region.intersect_rect(rect);
                }
                break;
            case 2:
                if (with_region) {
                    // When the operand is the region itself, operand_pixels is model, the grid
                    // being changed. The copy holds the rows from before the step, and the result
                    // is an empty grid.
                    const pixels_t taken = operand_pixels;
                    for (int y = 0; y < grid; ++y)
                        model[y] &= ~taken[y];
                    region.subtract_rgn(operand);
                } else {
                    for (int y = 0; y < grid; ++y)
                        model[y] &= ~rect_pixels[y];
                    region.subtract_rect(rect);
                }
                break;
            default: {
                // Away and back, so the grid keeps holding the region.
                const int32_t dx = int32_t(random() % 41) - 20, dy = int32_t(random() % 41) - 20;
                // Each offset is from -20 to 20. The moved region is checked only for its form,
                // since the grid cannot hold pixels outside 0 to 63.
                region.offset(dx, dy);
                expect_well_formed(region);
                region.offset(-dx, -dy);
                break;
            }
            }
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << " step " << step);
            expect_well_formed(region);
            expect_region_is(region, model);
            // At steps 0, 3, 6 and so on, after the operation. The operand of step 0 is therefore
            // still empty, and each later one serves three steps while the region moves on from
            // it.
            if (step % 3 == 0) {
                // A second region near this one, cut to the grid.
                const rect_t added = random_rect(random), taken = random_rect(random);
                other = region;
                // The calls work on other in turn, left to right. The grid below follows the same
                // order: add, then take away.
                other.union_rect(added).subtract_rect(taken).intersect_rect({0, 0, grid, grid});
                const pixels_t added_pixels = pixels_of(added), taken_pixels = pixels_of(taken);
                for (int y = 0; y < grid; ++y)
                    other_model[y] = (model[y] | added_pixels[y]) & ~taken_pixels[y];
            }
            // Stops the whole walk at the first mismatch. The helpers' ASSERTs return only from
            // the helpers, and every later step would fail as well.
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
