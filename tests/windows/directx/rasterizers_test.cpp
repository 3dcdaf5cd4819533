// The generic triangle and line rasterisers: fill rule, culling, row
// ownership, degenerate cases, the diamond-exit rule, and input of any
// value staying inside the clip rectangle.

#include "tests/windows/directx/raster_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace windows_test {
namespace {

using namespace windows::win3d;
using pixels_t = std::vector<std::pair<int, int>>;

// Draws single triangles and lines straight through the generic rasterisers onto small canvases
// and compares the list of pixels touched. The fixture's triangle and line helpers pass on the
// key, the shared state and a worker's index and count, then return what the canvas reports as
// drawn. This base key accepts any depth and any alpha and writes no depth, so coverage depends on
// geometry, culling and clipping; tests add bits for the feature they look at. The render state
// belongs to the fixture and carries over between draws of one test.
constexpr uint64_t plain_key = uint64_t(0x1C4) << 32 | 0x77000;

struct rasterizers : raster_fixture_t {
    template <typename T>
    pixels_t triangle(canvas_t<T>& canvas, const tl_vertex_t& a, const tl_vertex_t& b, const tl_vertex_t& c,
                      uint64_t key = plain_key, uint32_t index = 0, uint32_t count = 1)
    {
        // The key is passed in directly, so render states that only feed the key have no effect
        // here. Culling is read from the state.
        rasterize_triangle<T>(canvas.where(index, count), key, state, a, b, c);
        return canvas.drawn();
    }
    template <typename T>
    pixels_t line(canvas_t<T>& canvas, const tl_vertex_t& a, const tl_vertex_t& b, uint64_t key = plain_key,
                  uint32_t index = 0, uint32_t count = 1)
    {
        rasterize_line<T>(canvas.where(index, count), key, state, a, b);
        return canvas.drawn();
    }
    static pixels_t row(int y, int x0, int x1)
    {
        pixels_t result;
        for (int x = x0; x < x1; ++x)
            result.emplace_back(x, y);
        return result;
    }
    static pixels_t sorted(pixels_t list)
    {
        // Orders by row and then column, the order in which canvas.drawn lists its pixels.
        std::sort(list.begin(), list.end(),
                  [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
        return list;
    }

    d3_render_state_t state = plain_state();
};

TEST_F(rasterizers, a_flat_top_covers_its_top_row_and_not_its_bottom_one)
{
    state.render_state[rs_cullmode] = 3;
    canvas_t<uint32_t> canvas(32, 32);
    const pixels_t drawn = triangle(canvas, {10, 10}, {20, 10}, {10, 20});
    // Pixel centres lie on whole coordinates, with left and top edges included and right and
    // bottom ones left out. Row 10 therefore covers columns 10 to 19, and the rows shrink from 10
    // pixels to 1, which adds up to 55.
    EXPECT_EQ(pixels_t(drawn.begin(), drawn.begin() + 10), row(10, 10, 20));
    EXPECT_EQ(drawn.back(), std::make_pair(10, 19));
    EXPECT_EQ(drawn.size(), 55u);

    canvas_t<uint32_t> lowered(32, 32);
    const pixels_t pointed = triangle(lowered, {10, 9.9995f}, {20, 10}, {10, 20});
    EXPECT_EQ(pointed.front().second, 11) << "a top 0.0005 above row 10 misses it";
}

TEST_F(rasterizers, cull_modes_by_the_sign_of_the_area)
{
    struct row_t {
        uint32_t cull;
        bool clockwise_drawn, counter_drawn;
    };
    // Mode 1 culls nothing, 2 drops clockwise triangles and 3 drops the others, with y pointing
    // down. The values 0 and 4 lie outside the enumeration and act like 2.
    const row_t rows[] = {{1, true, true}, {2, false, true}, {3, true, false}, {0, false, true}, {4, false, true}};
    for (const row_t& row : rows) {
        state.render_state[rs_cullmode] = row.cull;
        canvas_t<uint32_t> clockwise(16, 16), counter(16, 16);
        EXPECT_EQ(!triangle(clockwise, {0, 0}, {10, 0}, {0, 10}).empty(), row.clockwise_drawn) << row.cull;
        EXPECT_EQ(!triangle(counter, {0, 0}, {0, 10}, {10, 0}).empty(), row.counter_drawn) << row.cull;
    }
}

TEST_F(rasterizers, workers_draw_their_own_rows_from_the_clip_rectangle)
{
    for (uint32_t index = 0; index < 2; ++index) {
        canvas_t<uint16_t> canvas(16, 16);
        canvas.clip = {0, 1, 16, 16};
        const pixels_t drawn = triangle(canvas, {0, 0}, {16, 0}, {0, 16}, plain_key, index, 2);
        ASSERT_FALSE(drawn.empty());
        // A row belongs to the worker whose index equals y modulo the count, measured from row 0
        // of the target and not from the clip top. With the clip starting at row 1, worker 1
        // begins there and worker 0 at row 2.
        EXPECT_EQ(drawn.front().second, index == 0 ? 2 : 1);
        for (const auto& [x, y] : drawn)
            EXPECT_EQ(uint32_t(y) % 2, index) << x << "," << y;
    }
}

TEST_F(rasterizers, equal_depths_narrow_to_32767_and_lines_keep_32768)
{
    canvas_t<uint32_t> canvas(16, 16);
    triangle(canvas, {0, 0, 0.5f}, {10, 0, 0.5f}, {0, 10, 0.5f}, plain_key | key_bit::zwrite);
    // 0.5 * 65535 is 32767.5, which the triangle stores as 32767 and the line below as 32768.
    EXPECT_EQ(canvas.depth.at<uint16_t>(2, 2), 32767);
    // Row 12 lies below the triangle, so its depth comes from the line alone.
    line(canvas, {0, 12, 0.5f}, {8, 12, 0.5f}, plain_key | key_bit::zwrite);
    EXPECT_EQ(canvas.depth.at<uint16_t>(3, 12), 32768);
}

TEST_F(rasterizers, a_sliver_takes_the_first_vertex_values)
{
    canvas_t<uint32_t> canvas(16, 16);
    // The triangle is about a millionth of a pixel wide, so gradients divided by its area would be
    // huge. Column 10 is still covered, because the left edge lies exactly on it.
    const pixels_t drawn = triangle(canvas, {10, 0, 0.25f, 1, 0xFF102030}, {10, 8, 0.75f, 1, 0xFF405060},
                                    {10.000001f, 4, 1.0f, 1, 0xFF708090},
                                    plain_key | key_bit::zwrite | key_bit::gouraud);
    ASSERT_FALSE(drawn.empty());
    for (const auto& [x, y] : drawn) {
        EXPECT_EQ(canvas.target.at<uint32_t>(x, y), 0xFF102030u);
        // 0.25 * 65535 + 0.5 is 16384.25, stored as 16384: the first vertex's depth, rounded to
        // nearest.
        EXPECT_EQ(canvas.depth.at<uint16_t>(x, y), uint16_t(0.25f * 65535.0f + 0.5f));
    }
}

TEST_F(rasterizers, a_point_is_two_halves_of_its_pixel_square)
{
    canvas_t<uint32_t> canvas(16, 16);
    // The centre (10, 10) lies on the diagonal shared by both halves. For this half the diagonal
    // is the left edge, which is included, so the pixel is drawn here.
    const pixels_t first = triangle(canvas, {9.5f, 9.5f}, {10.5f, 9.5f}, {10.5f, 10.5f});
    EXPECT_EQ(first, pixels_t({{10, 10}}));
    canvas_t<uint32_t> second(16, 16);
    // Here the diagonal is the right edge, which is left out, so the pair draws the pixel exactly
    // once. Both halves wind the same way, so culling does not explain the empty result.
    EXPECT_TRUE(triangle(second, {9.5f, 9.5f}, {10.5f, 10.5f}, {9.5f, 10.5f}).empty());
    // Mode 2 drops clockwise triangles, and this half is one.
    state.render_state[rs_cullmode] = 2;
    canvas_t<uint32_t> culled(16, 16);
    EXPECT_TRUE(triangle(culled, {9.5f, 9.5f}, {10.5f, 9.5f}, {10.5f, 10.5f}).empty());
}

TEST_F(rasterizers, spans_start_at_the_clip_rectangle)
{
    canvas_t<uint32_t> canvas(32, 16);
    canvas.clip = {12, 0, 32, 16};
    const pixels_t drawn = triangle(canvas, {0, 0}, {30, 0}, {0, 14});
    ASSERT_FALSE(drawn.empty());
    for (const auto& [x, y] : drawn)
        EXPECT_GE(x, 12);
    // Unclipped, row 0 would run from column 0 to 29; starting at 12 leaves 18 pixels.
    EXPECT_EQ(pixels_t(drawn.begin(), drawn.begin() + 18), row(0, 12, 30));
}

TEST_F(rasterizers, a_gouraud_plane_of_equal_colours_is_flat)
{
    canvas_t<uint32_t> canvas(64, 64);
    const uint32_t color = 0x80C0A0E0;
    // The fractional corners make the interpolation start off the pixel grid, where a rounding
    // error could move a channel by one.
    triangle(canvas, {0.1f, 0.3f, 0.5f, 1, color}, {63.9f, 1.7f, 0.5f, 1, color}, {2.2f, 62.8f, 0.5f, 1, color},
             plain_key | key_bit::gouraud);
    for (const auto& [x, y] : canvas.drawn())
        ASSERT_EQ(canvas.target.at<uint32_t>(x, y), color) << x << "," << y;
}

TEST_F(rasterizers, fog_is_dropped_in_front_of_the_fog_start)
{
    state.render_state[rs_fogcolor] = 0x00FFFFFF;
    const auto fogged = [&](float start) {
        const float end = start + 1.0f;
        // Render states are 32-bit words, so the float's bits are copied in rather than its value
        // converted.
        std::memcpy(&state.render_state[rs_fogtablestart], &start, 4);
        std::memcpy(&state.render_state[rs_fogtableend], &end, 4);
        const uint64_t key = plain_key | key_bit::fog;
        // The fourth value is the reciprocal of w, so the corners lie at w 8, 16 and 32. The fog
        // bit goes only if the farthest, 32, is in front of the start; an unchanged key means that
        // fog was kept.
        return triangle_draw_key(key, state, tl_vertex_t{0, 0, 0, 0.125f}, tl_vertex_t{1, 0, 0, 0.0625f},
                                 tl_vertex_t{0, 1, 0, 0.03125f}) == key;
    };
    EXPECT_FALSE(fogged(32.5f));
    EXPECT_TRUE(fogged(32.0f));
    // Comparisons with NaN are false, so the key stays as it was.
    EXPECT_TRUE(fogged(NAN));
}

TEST_F(rasterizers, lines_follow_the_diamond_exit_rule)
{
    struct row_t {
        float ax, ay, bx, by;
        pixels_t pixels;
    };
    // A pixel is drawn when the line leaves the diamond of half-width 0.5 around its centre. From
    // (0, 0), an end at 0.25 is still inside and draws nothing, while 0.75 has left and draws the
    // pixel. The end pixel is missing for the same reason, so a line and its reverse differ. Ties
    // go to the higher coordinate: a start at x 0.5 begins with column 1, and 2.5 is column 3.
    const std::vector<row_t> rows = {
        {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {4, 0, 0, 0, {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {0, 0, 0.25f, 0, {}},
        {0, 0, 0.75f, 0, {{0, 0}}},
        {0.375f, 0.375f, 0.625f, 0.625f, {}},
        {0.375f, 0.25f, 0.625f, -0.25f, {{1, 0}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {0.5f, 0, 3, 0, {{1, 0}, {2, 0}}},
        {2.5f, 1, 2.5f, 4, {{3, 1}, {3, 2}, {3, 3}}},
        {0, 0, -3, 2, {{0, 0}, {-1, 1}, {-2, 1}}},
        {1, 1, 1, 1, {}},
    };
    // Moved by (5, 5) to keep the negative columns on the canvas.
    for (const row_t& row : rows) {
        pixels_t expected;
        for (const auto& [x, y] : row.pixels)
            expected.emplace_back(x + 5, y + 5);
        canvas_t<uint16_t> narrow(16, 16);
        canvas_t<uint32_t> wide(16, 16);
        const tl_vertex_t a(row.ax + 5, row.ay + 5), b(row.bx + 5, row.by + 5);
        // The table lists pixels in the direction of travel and the canvas by row, so the expected
        // list is sorted first.
        EXPECT_EQ(line(narrow, a, b), sorted(expected)) << row.ax << "," << row.ay << " " << row.bx << "," << row.by;
        EXPECT_EQ(line(wide, a, b), sorted(expected)) << row.ax << "," << row.ay << " " << row.bx << "," << row.by;
    }
}

TEST_F(rasterizers, line_rows_split_among_workers)
{
    pixels_t all;
    for (uint32_t index = 0; index < 4; ++index) {
        canvas_t<uint32_t> canvas(16, 16);
        for (const auto& [x, y] : line(canvas, {1, 1}, {3, 14}, plain_key, index, 4)) {
            EXPECT_EQ(uint32_t(y) % 4, index);
            // Pixels are collected worker by worker, so the list is out of row order until it is
            // sorted below.
            all.emplace_back(x, y);
        }
    }
    canvas_t<uint32_t> whole(16, 16);
    // Whole lists are compared, so a pixel drawn by two workers would fail as surely as one left
    // out.
    EXPECT_EQ(sorted(all), line(whole, {1, 1}, {3, 14}));
}

TEST_F(rasterizers, bad_vertices_write_nothing_outside_the_clip_rectangle)
{
    const live_handle_t<dd_surface_t> empty = empty_texture();
    const live_handle_t<dd_surface_t> single = make_texture(1, 1, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
    const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f, -3.0f, 5.0f, 40.0f};
    // The keys cover depth writes with Gouraud, then a modulated texture with perspective and
    // bilinear filtering, then a texture with fog and blending of factors 5 and 6.
    const uint64_t keys[] = {plain_key | key_bit::zwrite | 0x3000 | key_bit::gouraud,
                             plain_key | key_bit::textured | key_bit::perspective | key_bit::bilinear | 0x500000,
                             plain_key | key_bit::textured | 0xF00000 | key_bit::fog | 0x65000000};
    // These are the bits of 1.0f.
    state.render_state[rs_fogtableend] = 0x3F800000;
    uint32_t drawn = 0;
    for (const dd_surface_t* texture : {empty.object(), single.object()}) {
        state.texture = const_cast<dd_surface_t*>(texture);
        for (uint64_t key : keys)
            for (float x : values)
                for (float w : values) {
                    canvas_t<uint16_t> narrow(24, 20);
                    canvas_t<uint32_t> wide(24, 20);
                    // The clip is smaller than the canvas on all four sides, so a stray pixel can
                    // show up before it reaches the guards.
                    narrow.clip = wide.clip = {2, 3, 20, 17};
                    // The two loop values are spread over positions, depth, reciprocal w and
                    // texture coordinates, so one pair puts bad numbers into several inputs
                    // together.
                    const tl_vertex_t a(x, 4, w, w, 0x80FFFFFF, x, w), b(18, w, -w, 0.0f, 0x00000000, w, 1e9f),
                        c(w, 16, 2.0f, -1.0f, 0xFF123456, -1e9f, x);
                    triangle(narrow, a, b, c, key);
                    triangle(wide, a, b, c, key);
                    line(narrow, a, b, key);
                    line(wide, c, a, key);
                    ASSERT_TRUE(narrow.guards_intact() && wide.guards_intact()) << x << " " << w;
                    for (const auto& [px, py] : wide.drawn())
                        ASSERT_TRUE(px >= 2 && px < 20 && py >= 3 && py < 17) << px << "," << py;
                    drawn += uint32_t(wide.drawn().size());
                }
    }
    // Rejecting everything would also satisfy the bounds checks, so some of the input has to draw.
    EXPECT_GT(drawn, 0u);
}

} // namespace
} // namespace windows_test
