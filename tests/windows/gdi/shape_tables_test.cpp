// The literal pixel tables of the lines, rectangles and shapes, drawn on a
// 32-bpp surface and read back as pictures: P for the pen, B for the brush,
// . for untouched pixels.

#include "tests/windows/gdi/surface_fixture.h"
#include "windows/gdi/pixel_depth.h"

#include <string>
#include <utility>

namespace windows_test {
namespace {

constexpr uint32_t pen_colour = 0xFFFFFFFF, brush_colour = 0xFF808080;

using picture_t = std::vector<std::string>;
using pixels_t = std::vector<std::pair<int32_t, int32_t>>;

class shape_tables_test : public surface_fixture_t {
protected:
    shape_tables_test() { add_stock_objects(); }

    dc_t& surface(int32_t width, int32_t height)
    {
        bitmap = make_bitmap(width, -height, 32, {}, std::vector<uint8_t>(size_t(width) * height * 4, 0));
        pen = table.create<pen_t>(0u, 1, pen_colour);
        brush = table.create<brush_t>(0u, brush_colour, 0u);
        return draw_on(bitmap);
    }
    uint32_t pixel(int32_t x, int32_t y) const
    {
        return windows::depth_t<32>::load(bitmap->bits.host + bitmap->row_offset(uint32_t(y)), uint32_t(x));
    }
    char mark(int32_t x, int32_t y) const
    {
        const uint32_t value = pixel(x, y);
        return value == 0 ? '.' : value == pen_colour ? 'P' : value == brush_colour ? 'B' : '?';
    }
    // Rows [0, rows) of columns [0, columns).
    picture_t picture(int32_t columns, int32_t rows) const
    {
        picture_t lines;
        for (int32_t y = 0; y < rows; ++y) {
            std::string line;
            for (int32_t x = 0; x < columns; ++x)
                line += mark(x, y);
            lines.push_back(line);
        }
        return lines;
    }
    // Every pixel of the surface that is not 0, row by row.
    pixels_t drawn() const
    {
        pixels_t points;
        for (int32_t y = 0; y < int32_t(bitmap->height()); ++y)
            for (int32_t x = 0; x < bitmap->header.biWidth; ++x)
                if (pixel(x, y) != 0)
                    points.push_back({x, y});
        return points;
    }
    // The columns of row y that are not 0, as [first, last]; {-1, -1} for none.
    std::pair<int32_t, int32_t> row_extent(int32_t y) const
    {
        std::pair<int32_t, int32_t> extent{-1, -1};
        for (int32_t x = 0; x < bitmap->header.biWidth; ++x)
            if (pixel(x, y) != 0) {
                if (extent.first < 0)
                    extent.first = x;
                extent.second = x;
            }
        return extent;
    }
    bool row_all(int32_t y, int32_t first, int32_t last, char wanted) const
    {
        for (int32_t x = first; x <= last; ++x)
            if (mark(x, y) != wanted)
                return false;
        return true;
    }

    template <class T>
    live_handle_t<T> stock(uint32_t index)
    {
        const live_handle_t<windows::gdiobj_t> object = table.stock_object(index);
        return live_handle_t<T>(object.handle(), static_cast<T*>(object.object()));
    }

    live_handle_t<bitmap_t> bitmap;
    live_handle_t<pen_t> pen;
    live_handle_t<brush_t> brush;
};

TEST_F(shape_tables_test, line_pixels)
{
    // With the origin at (10, 10), so that lines may run to negative
    // coordinates.
    struct row_t {
        int32_t x0, y0, x1, y1;
        pixels_t pixels;
    } rows[] = {
        {0, 0, 10, 3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}}},
        {10, 3, 0, 0, {{10, 3}, {9, 2}, {8, 2}, {7, 2}, {6, 1}, {5, 1}, {4, 1}, {3, 0}, {2, 0}, {1, 0}}},
        {0, 0, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {5, 2, 0, 2, {{5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}}},
        {0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {0, 0, 0, 5, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {0, 0, 5, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 0, 3, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 5, 3, 0, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}}},
        {0, 0, 5, -3, {{0, 0}, {1, -1}, {2, -2}, {3, -2}, {4, -3}}},
        {5, 3, 0, 0, {{5, 3}, {4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {6, 5, 2, 5, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
        {4, 0, 4, 3, {{4, 0}, {4, 1}, {4, 2}}},
        {4, 4, 4, 4, {}},
        {0, 0, 3, 10, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 7}, {2, 8}, {2, 9}}},
        {0, 0, -3, 10, {{0, 0}, {-1, 1}, {-1, 2}, {-1, 3}, {-2, 4}, {-2, 5}, {-2, 6}, {-3, 7}, {-3, 8}, {-3, 9}}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x0 << "," << row.y0 << " to " << row.x1 << "," << row.y1);
        dc_t& dc = surface(30, 30);
        dc.origin = {10, 10};
        dc.draw_line(row.x0, row.y0, row.x1, row.y1, pen);
        pixels_t expected = row.pixels;
        for (auto& [x, y] : expected) {
            x += 10;
            y += 10;
        }
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
        EXPECT_EQ(drawn(), expected);
    }
}

TEST_F(shape_tables_test, a_line_clipped_at_column_0_keeps_its_pixels)
{
    dc_t& dc = surface(20, 20);
    dc.draw_line(-4, 0, 4, 8, pen);
    EXPECT_EQ(drawn(), (pixels_t{{0, 4}, {1, 5}, {2, 6}, {3, 7}}));
    // A band ending at the start row gives nothing above it.
    dc_t& banded = surface(20, 20);
    banded.clip.object()->set_rect({0, 5, 20, 20});
    banded.clip.object()->union_rect({3, 0, 20, 5});
    banded.draw_line(4, 5, 4, 0, pen);
    EXPECT_EQ(drawn(), (pixels_t{{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}));
}

TEST_F(shape_tables_test, null_pen_and_wide_dashed_pens)
{
    dc_t& dc = surface(10, 10);
    dc.draw_line(0, 0, 5, 0, table.create<pen_t>(5u, 1, pen_colour));
    EXPECT_TRUE(drawn().empty());
    dc.draw_line(0, 1, 5, 1, table.create<pen_t>(1u, 7, pen_colour));
    EXPECT_EQ(drawn(), (pixels_t{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    dc.draw_line(0, 2, 5, 2, live_handle_t<pen_t>());
    EXPECT_EQ(drawn().size(), 5u);
}

TEST_F(shape_tables_test, rectangle_rings)
{
    struct row_t {
        wintypes::rect_t rect;
        int32_t width;
        picture_t picture;
    } rows[] = {
        {{1, 1, 5, 4}, 1, {"......", ".PPPP.", ".PBBP.", ".PPPP.", "......"}},
        {{2, 2, 6, 5}, 3, {"......", ".PPPPP", ".PPPPP", ".PPPPP", ".PPPPP", ".PPPPP"}},
        {{1, 1, 5, 5}, 2, {"PPPPP.", "PPPPP.", "PPBPP.", "PPPPP.", "PPPPP.", "......"}},
        {{2, 2, 5, 5}, 2, {"......", ".PPPP.", ".PPPP.", ".PPPP.", ".PPPP.", "......"}},
        {{5, 4, 1, 1}, 1, {"......", "......", "......", "......", "......"}},
        {{3, 3, 3, 3}, 3, {"......", "......", "..PP..", "..PP..", "......"}},
        {{1, 1, 5, 4}, 0, {"......", ".PPPP.", ".PBBP.", ".PPPP.", "......"}},
        {{1, 1, 5, 4}, -3, {"......", ".PPPP.", ".PBBP.", ".PPPP.", "......"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rect.left << "," << row.rect.top << "," << row.rect.right << ","
                                        << row.rect.bottom << " width " << row.width);
        dc_t& dc = surface(6, 6);
        dc.rectangle(row.rect, table.create<pen_t>(0u, row.width, pen_colour), brush);
        EXPECT_EQ(picture(6, int32_t(row.picture.size())), row.picture);
    }
}

TEST_F(shape_tables_test, rectangle_widths_at_10_10_20_20)
{
    // Width w: the pen fills [lo, hi)^2 but the brush's [in_lo, in_hi)^2.
    struct row_t {
        int32_t width, lo, hi, in_lo, in_hi;
    } rows[] = {{1, 10, 20, 11, 19}, {2, 9, 20, 11, 18}, {3, 9, 21, 12, 18}};
    for (const row_t& row : rows)
        for (const wintypes::point_t origin : {wintypes::point_t{0, 0}, wintypes::point_t{5, -2}}) {
            SCOPED_TRACE(testing::Message() << "width " << row.width << " origin " << origin.x);
            dc_t& dc = surface(30, 30);
            dc.origin = origin;
            dc.rectangle({10, 10, 20, 20}, table.create<pen_t>(0u, row.width, pen_colour), brush);
            for (int32_t y = 0; y < 30; ++y)
                for (int32_t x = 0; x < 30; ++x) {
                    const int32_t u = x - origin.x, v = y - origin.y;
                    const bool ring = u >= row.lo && u < row.hi && v >= row.lo && v < row.hi;
                    const bool inside = u >= row.in_lo && u < row.in_hi && v >= row.in_lo && v < row.in_hi;
                    ASSERT_EQ(mark(x, y), inside ? 'B' : ring ? 'P' : '.') << x << "," << y;
                }
        }
}

TEST_F(shape_tables_test, null_pen_and_hollow_brush_leave_their_pixels)
{
    dc_t& dc = surface(6, 6);
    dc.rectangle({1, 1, 5, 5}, stock<pen_t>(8), brush);
    EXPECT_EQ(picture(6, 6), (picture_t{"......", "......", "..BB..", "..BB..", "......", "......"}));
    dc_t& hollow = surface(6, 6);
    hollow.rectangle({1, 1, 5, 5}, pen, stock<brush_t>(5));
    EXPECT_EQ(picture(6, 6), (picture_t{"......", ".PPPP.", ".P..P.", ".P..P.", ".PPPP.", "......"}));
    dc_t& nothing = surface(6, 6);
    nothing.rectangle({1, 1, 5, 5}, pen, live_handle_t<brush_t>());
    nothing.round_rect({1, 1, 5, 5}, 2, 2, live_handle_t<pen_t>(), brush);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(shape_tables_test, round_rectangles)
{
    struct row_t {
        wintypes::rect_t rect;
        uint32_t width, height;
        picture_t picture;
    } rows[] = {
        {{0, 0, 10, 10}, 4, 4,
         {".PPPPPPPP.", "PBBBBBBBBP", "PBBBBBBBBP", "PBBBBBBBBP", "PBBBBBBBBP", "PBBBBBBBBP", "PBBBBBBBBP",
          "PBBBBBBBBP", "PBBBBBBBBP", ".PPPPPPPP."}},
        {{0, 0, 10, 6}, 10, 6, {"..PPPPPP..", ".PBBBBBBP.", "PBBBBBBBBP", "PBBBBBBBBP", ".PBBBBBBP.", "..PPPPPP.."}},
        {{0, 0, 10, 6}, 100, 100, {"..PPPPPP..", ".PBBBBBBP.", "PBBBBBBBBP", "PBBBBBBBBP", ".PBBBBBBP.", "..PPPPPP.."}},
        {{0, 0, 20, 10}, 8, 6,
         {"..PPPPPPPPPPPPPPPP..", ".PBBBBBBBBBBBBBBBBP.", "PBBBBBBBBBBBBBBBBBBP", "PBBBBBBBBBBBBBBBBBBP",
          "PBBBBBBBBBBBBBBBBBBP", "PBBBBBBBBBBBBBBBBBBP", "PBBBBBBBBBBBBBBBBBBP", "PBBBBBBBBBBBBBBBBBBP",
          ".PBBBBBBBBBBBBBBBBP.", "..PPPPPPPPPPPPPPPP.."}},
        {{0, 0, 7, 5}, 4, 4, {".PPPPP.", "PBBBBBP", "PBBBBBP", "PBBBBBP", ".PPPPP."}},
        {{0, 0, 6, 4}, 0, 4, {"PPPPPP", "PBBBBP", "PBBBBP", "PPPPPP"}},
        // A corner height of 0 draws the plain rectangle too.
        {{0, 0, 6, 4}, 4, 0, {"PPPPPP", "PBBBBP", "PBBBBP", "PPPPPP"}},
        {{-1, 0, 5, 4}, 0, 4, {"PPPPP.", "PBBBP.", "PBBBP.", "PPPPP."}},
        {{0, 10, 10, 0}, 4, 4, {"..........", ".........."}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rect.right << "x" << row.rect.bottom << " corner " << row.width << "x"
                                        << row.height);
        dc_t& dc = surface(24, 12);
        dc.round_rect(row.rect, row.width, row.height, pen, brush);
        EXPECT_EQ(picture(int32_t(row.picture[0].size()), int32_t(row.picture.size())), row.picture);
    }
    dc_t& dc = surface(24, 12);
    dc.round_rect({0, 0, 20, 10}, 40, 40, pen, brush);
    EXPECT_EQ(row_extent(0), std::pair(6, 13));
    EXPECT_TRUE(row_all(0, 6, 13, 'P'));
}

TEST_F(shape_tables_test, pies)
{
    dc_t& upper = surface(100, 100);
    upper.pie({0, 0, 100, 100}, 100, 50, 0, 50, pen, brush);
    EXPECT_EQ(row_extent(50), std::pair(-1, -1));
    EXPECT_EQ(row_extent(99), std::pair(-1, -1));
    EXPECT_NE(row_extent(0).first, -1);
    EXPECT_TRUE(row_all(49, 0, 99, 'P'));

    dc_t& lower = surface(100, 100);
    lower.pie({0, 0, 100, 100}, 0, 50, 100, 50, pen, brush);
    EXPECT_EQ(row_extent(48), std::pair(-1, -1));
    EXPECT_TRUE(row_all(49, 0, 99, 'P'));
    EXPECT_NE(row_extent(99).first, -1);

    dc_t& quarter = surface(100, 100);
    quarter.pie({0, 0, 100, 100}, 100, 50, 50, 0, pen, brush);
    for (int32_t y = 0; y < 100; ++y) {
        SCOPED_TRACE(y);
        if (y >= 50) {
            ASSERT_EQ(row_extent(y).first, -1);
            continue;
        }
        ASSERT_EQ(row_extent(y).first, 50);
        ASSERT_EQ(mark(50, y), 'P');
    }
    EXPECT_TRUE(row_all(49, 50, 99, 'P'));
    std::vector<uint32_t> quarter_pixels;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x)
            quarter_pixels.push_back(pixel(x, y));

    // The rest of the circle shares only the two radii with the quarter.
    dc_t& rest = surface(100, 100);
    rest.pie({0, 0, 100, 100}, 50, 0, 100, 50, pen, brush);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const bool in_quarter = quarter_pixels[size_t(y) * 100 + x] != 0;
            if (in_quarter && pixel(x, y) != 0)
                ASSERT_TRUE((x == 50 && y < 50) || (y == 49 && x >= 50)) << x << "," << y;
        }

    dc_t& whole = surface(100, 100);
    whole.pie({0, 0, 100, 100}, 70, 20, 70, 20, pen, brush);
    for (int32_t y = 0; y < 100; ++y)
        ASSERT_NE(row_extent(y).first, -1) << y;

    // The centre as a point stands for the ray straight up.
    dc_t& three_quarters = surface(20, 20);
    three_quarters.pie({0, 0, 20, 20}, 10, 10, 20, 10, pen, brush);
    EXPECT_EQ(row_extent(2).second, 10);
    EXPECT_GE(row_extent(15).second, 17);

    dc_t& small = surface(20, 20);
    small.pie({0, 0, 20, 20}, 20, 10, 0, 10, pen, brush);
    EXPECT_TRUE(row_all(9, 0, 19, 'P'));
    EXPECT_EQ(row_extent(10), std::pair(-1, -1));
}

TEST_F(shape_tables_test, chords)
{
    dc_t& upper = surface(100, 100);
    upper.chord({0, 0, 100, 100}, 100, 50, 0, 50, pen, brush);
    EXPECT_NE(row_extent(49).first, -1);
    EXPECT_EQ(row_extent(50), std::pair(-1, -1));
    EXPECT_EQ(row_extent(99), std::pair(-1, -1));

    dc_t& lower = surface(100, 100);
    lower.chord({0, 0, 100, 100}, 0, 50, 100, 50, pen, brush);
    EXPECT_EQ(row_extent(49), std::pair(-1, -1));
    EXPECT_TRUE(row_all(50, 0, 99, 'P'));
    EXPECT_NE(row_extent(99).first, -1);

    dc_t& corner = surface(100, 100);
    corner.chord({0, 0, 100, 100}, 100, 50, 50, 0, pen, brush);
    for (int32_t y = 0; y < 100; ++y) {
        const auto [first, last] = row_extent(y);
        if (y >= 50)
            ASSERT_EQ(first, -1) << y;
        else if (first >= 0)
            ASSERT_GE(first, 51) << y;
    }

    dc_t& right_half = surface(20, 20);
    right_half.chord({0, 0, 20, 20}, 10, 30, 10, -10, pen, brush);
    for (int32_t y = 0; y < 20; ++y) {
        ASSERT_EQ(row_extent(y).first, 10) << y;
        ASSERT_EQ(mark(10, y), 'P') << y;
    }

    dc_t& slice = surface(20, 20);
    slice.chord({0, 0, 20, 20}, 20, 30, 20, -10, pen, brush);
    EXPECT_EQ(row_extent(0), std::pair(-1, -1));
    EXPECT_EQ(row_extent(19), std::pair(-1, -1));
    for (int32_t y = 1; y < 19; ++y)
        ASSERT_EQ(row_extent(y).first, 14) << y;

    // The cap above a chord ends on a row of its own, closed in pen.
    dc_t& cap = surface(20, 20);
    cap.chord({0, 0, 20, 20}, 18, 5, 2, 5, pen, brush);
    const auto [first, last] = row_extent(4);
    EXPECT_TRUE(row_all(4, first, last, 'P'));
    EXPECT_EQ(row_extent(5), std::pair(-1, -1));
    EXPECT_NE(row_extent(0).first, -1);
}

TEST_F(shape_tables_test, polygons)
{
    struct row_t {
        std::vector<int32_t> points;
        picture_t picture;
    } rows[] = {
        {{0, 0, 4, 0, 4, 4, 0, 4}, {"PPPPP.", "PBBBP.", "PBBBP.", "PBBBP.", "PPPPP.", "......"}},
        {{0, 4, 4, 4, 4, 0, 0, 0}, {"PPPPP.", "PBBBP.", "PBBBP.", "PBBBP.", "PPPPP.", "......"}},
        {{0, 0, 5, 5, 0, 5}, {"P.....", "PP....", "PBP...", "PBBP..", "PBBBP.", "PPPPPP"}},
        {{0, 0, 4, 0, 0, 4}, {"PPPPP.", "PBBP..", "PBP...", "PP....", "P.....", "......"}},
        {{-1, 0, 5, 0, 5, 4, -1, 4}, {"PPPPPP", "PBBBBP", "PBBBBP", "PBBBBP", "PPPPPP", "......"}},
        // No edge spans two rows: the row in pen.
        {{1, 2, 4, 2, 2, 2}, {"......", "......", ".PPPP.", "......"}},
        {{3, 1}, {"......", "...P..", "......"}},
        {{}, {"......"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << row.points.size() / 2 << " points from " << (row.points.empty() ? 0 : row.points[0]));
        dc_t& dc = surface(6, 6);
        dc.polygon(row.points.data(), uint32_t(row.points.size() / 2), pen, brush);
        EXPECT_EQ(picture(6, int32_t(row.picture.size())), row.picture);
    }

    // One span per row: the U's gap is filled.
    const int32_t u_shape[] = {0, 0, 4, 0, 4, 6, 6, 6, 6, 0, 10, 0, 10, 10, 0, 10};
    dc_t& u = surface(12, 12);
    u.polygon(u_shape, 8, pen, brush);
    for (int32_t y = 0; y <= 10; ++y)
        EXPECT_EQ(row_extent(y), std::pair(0, y <= 6 ? 4 : 6)) << y;

    const int32_t triangle[] = {2, 1, 15, 4, 8, 12};
    dc_t& t = surface(20, 20);
    t.polygon(triangle, 3, pen, brush);
    EXPECT_EQ(row_extent(1), std::pair(2, 2));
    EXPECT_EQ(row_extent(12), std::pair(8, 8));
    EXPECT_EQ(row_extent(13), std::pair(-1, -1));
}

} // namespace
} // namespace windows_test
