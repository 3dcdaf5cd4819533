// LineTo, MoveToEx, Polyline, Rectangle, RoundRect, Pie, Chord and Polygon
// as a program calls them: handles, the current position, guest points and
// the polygon's limit.

#include "tests/windows/gdi/gdi_fixture.h"

#include <cmath>
#include <cstring>

namespace windows_test {
namespace {

// The cases call the functions by name through gdi() with raw guest arguments, then read the
// answer, the pixels, the DC object and the report of guest faults.
class shape_bodies_test : public gdi_fixture_t {
protected:
    // A 32-bpp memory DC of 32 x 24, all zero, with a white pen and a grey
    // brush.
    uint32_t canvas()
    {
        const uint32_t dc = memory_dc(32, 24, 32);
        gdi("SelectObject", {dc, gdi("CreatePen", {0, 1, 0xFFFFFF})});
        gdi("SelectObject", {dc, gdi("CreateSolidBrush", {0x808080})});
        return dc;
    }
    // Copies the coordinates into guest memory, x and y in turn at 8 bytes a point, and returns
    // the guest address. A later call with the same offset overwrites them.
    uint32_t points_at(uint32_t offset, const std::vector<int32_t>& points)
    {
        std::memcpy(host(at(offset)), points.data(), points.size() * 4);
        return at(offset);
    }
};

TEST_F(shape_bodies_test, bodies_refuse_what_is_not_a_dc)
{
    // Three ways not to be a DC: a live handle of another kind, a DC already deleted, and 0.
    const uint32_t brush = gdi("CreateSolidBrush", {0});
    const uint32_t stale = gdi("CreateCompatibleDC", {0});
    gdi("DeleteDC", {stale});
    const uint32_t points = points_at(0, {0, 0, 4, 0, 4, 4});
    // The arguments without the DC, which the loop puts in front.
    struct row_t {
        const char* name;
        std::vector<uint32_t> arguments;
    } rows[] = {{"LineTo", {1, 1}},
                {"MoveToEx", {1, 1, at(64)}},
                {"Polyline", {points, 3}},
                {"Rectangle", {0, 0, 4, 4}},
                {"RoundRect", {0, 0, 4, 4, 2, 2}},
                {"Pie", {0, 0, 4, 4, 4, 2, 0, 2}},
                {"Chord", {0, 0, 4, 4, 4, 2, 0, 2}},
                {"Polygon", {points, 17}}};
    for (const uint32_t bad : {brush, stale, 0u})
        for (const row_t& row : rows) {
            std::vector<uint32_t> arguments = {bad};
            arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
            EXPECT_EQ(gdi(row.name, arguments), 0u) << row.name << " " << bad;
            // Polygon has 17 points here, a count that is reported for a real DC. The empty report
            // shows that the handle is checked first.
            EXPECT_EQ(report, "") << row.name;
        }
    // MoveToEx was given this address for the old position; a refused call must leave the word
    // there untouched.
    EXPECT_EQ(get32(at(64)), 0xEEEEEEEEu);
}

TEST_F(shape_bodies_test, the_current_position_is_logical)
{
    const uint32_t dc = canvas();
    // With this origin the line from (0, 0) to (2, 0) paints (10, 20) and (11, 20), its end left
    // out. The stored position stays (2, 0), without the origin added.
    object<dc_t>(dc)->origin = {10, 20};
    EXPECT_EQ(gdi("LineTo", {dc, 2, 0}), 1u);
    EXPECT_EQ(pixel32(dc, 10, 20), 0x00FFFFFFu);
    EXPECT_EQ(pixel32(dc, 11, 20), 0x00FFFFFFu);
    EXPECT_EQ(painted(dc), 2u);
    EXPECT_EQ(object<dc_t>(dc)->position, (wintypes::point_t{2, 0}));
    // MoveToEx gives back the position it replaces; LineTo to the position
    // itself draws nothing and still answers TRUE.
    EXPECT_EQ(gdi("MoveToEx", {dc, 5, 1, at(0)}), 1u);
    // The old position arrives as x and then y, 4 bytes each: 2 and 0.
    EXPECT_EQ(get32(at(0)), 2u);
    EXPECT_EQ(get32(at(4)), 0u);
    // The address for the old position may be 0 when the caller does not want it.
    EXPECT_EQ(gdi("MoveToEx", {dc, 5, 2, 0}), 1u);
    EXPECT_EQ(gdi("LineTo", {dc, 5, 2}), 1u);
    EXPECT_EQ(painted(dc), 2u);
    // A null pen draws nothing, and the position moves all the same.
    gdi("SelectObject", {dc, gdi("GetStockObject", {8})});
    EXPECT_EQ(gdi("LineTo", {dc, 9, 2}), 1u);
    EXPECT_EQ(painted(dc), 2u);
    EXPECT_EQ(object<dc_t>(dc)->position, (wintypes::point_t{9, 2}));
    // A point address in the hole is the guest's fault.
    gdi("MoveToEx", {dc, 1, 1, hole() - 4});
    EXPECT_NE(report, "");
}

TEST_F(shape_bodies_test, polyline_leaves_its_last_point_and_the_position)
{
    const uint32_t dc = canvas();
    const uint32_t points = points_at(0, {0, 0, 4, 0, 4, 4});
    EXPECT_EQ(gdi("Polyline", {dc, points, 3}), 1u);
    // Four pixels along the top, x from 0 to 3, and four down the side, y from 0 to 3. The corner
    // (4, 0) starts the second line and is painted once; with (4, 4) left out that makes 8.
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_NE(pixel32(dc, x, 0), 0u) << x;
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_NE(pixel32(dc, 4, y), 0u) << y;
    EXPECT_EQ(pixel32(dc, 4, 4), 0u);
    EXPECT_EQ(painted(dc), 8u);
    EXPECT_EQ(object<dc_t>(dc)->position, (wintypes::point_t{0, 0}));
    // A single point makes no line and is refused. The call after it passes an unreadable address
    // with a count of 0 and still reports nothing, so the count is judged before the array is
    // read.
    EXPECT_EQ(gdi("Polyline", {dc, points, 1}), 0u);
    EXPECT_EQ(gdi("Polyline", {dc, hole(), 0}), 0u);
    EXPECT_EQ(report, "");
    // An unreadable array is the guest's fault.
    gdi("Polyline", {dc, hole() - 8, 3});
    EXPECT_NE(report, "");
}

TEST_F(shape_bodies_test, shapes_draw_with_the_selected_objects)
{
    const uint32_t dc = canvas();
    // Right and bottom are excluded, so the outline runs through x 0 and 3 and y 0 and 2. (1, 1)
    // is inside and has the brush's colour, (4, 1) is already outside.
    EXPECT_EQ(gdi("Rectangle", {dc, 0, 0, 4, 3}), 1u);
    EXPECT_EQ(pixel32(dc, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(pixel32(dc, 1, 1), 0xFF808080u);
    EXPECT_EQ(pixel32(dc, 4, 1), 0u);
    EXPECT_EQ(gdi("RoundRect", {dc, 10, 0, 20, 10, 4, 4}), 1u);
    // The rounded corner leaves out its outermost pixel; the outline begins one to the right.
    EXPECT_EQ(pixel32(dc, 10, 0), 0u);
    EXPECT_EQ(pixel32(dc, 11, 0), 0x00FFFFFFu);
    // The centre is (5, 15). From the right (10, 15) counterclockwise to the left (0, 15) is the
    // upper half, so the row below the centre stays empty.
    EXPECT_EQ(gdi("Pie", {dc, 0, 10, 10, 20, 10, 15, 0, 15}), 1u);
    EXPECT_EQ(pixel32(dc, 5, 14), 0x00FFFFFFu);
    EXPECT_EQ(pixel32(dc, 5, 16), 0u);
    // The ends are the other way round from the pie's: from the left (20, 15) counterclockwise to
    // the right (30, 15) is the lower half.
    EXPECT_EQ(gdi("Chord", {dc, 20, 10, 30, 20, 20, 15, 30, 15}), 1u);
    EXPECT_EQ(pixel32(dc, 25, 14), 0u);
    EXPECT_NE(pixel32(dc, 25, 16), 0u);
    // The stock hollow brush leaves the inside.
    gdi("SelectObject", {dc, gdi("GetStockObject", {5})});
    EXPECT_EQ(gdi("Rectangle", {dc, 24, 0, 30, 6}), 1u);
    EXPECT_EQ(pixel32(dc, 24, 0), 0x00FFFFFFu);
    EXPECT_EQ(pixel32(dc, 26, 2), 0u);
}

TEST_F(shape_bodies_test, a_colorref_becomes_the_pixel_of_its_object)
{
    // A brush stores FFh in the top byte, a pen 0.
    const uint32_t dc = memory_dc(8, 8, 32);
    // A COLORREF has blue in its third byte and a 32-bpp pixel has it in the lowest, so 0x00FF0000
    // becomes 0x000000FF.
    gdi("SelectObject", {dc, gdi("CreatePen", {0, 1, 0x00FF0000})});
    gdi("SelectObject", {dc, gdi("CreateSolidBrush", {0x00FF0000})});
    gdi("Rectangle", {dc, 0, 0, 4, 4});
    EXPECT_EQ(pixel32(dc, 0, 0), 0x000000FFu);
    EXPECT_EQ(pixel32(dc, 1, 1), 0xFF0000FFu);
}

TEST_F(shape_bodies_test, polygons_of_up_to_16_points)
{
    const uint32_t dc = canvas();
    // A circle of radius 10 around (15, 11) in steps of 22.5 degrees, starting at (25, 11). It
    // reaches from 5 to 25 across and from 1 to 21 down, which fits the 32 x 24 canvas.
    std::vector<int32_t> sixteen;
    for (int32_t i = 0; i < 16; ++i)
        sixteen.insert(sixteen.end(), {int32_t(std::lround(15 + 10 * std::cos(i * M_PI / 8))),
                                       int32_t(std::lround(11 + 10 * std::sin(i * M_PI / 8)))});
    EXPECT_EQ(gdi("Polygon", {dc, points_at(0, sixteen), 16}), 1u);
    EXPECT_GT(painted(dc), 100u);
    // No points is a success for Polygon, while Polyline answers 0 for it.
    EXPECT_EQ(gdi("Polygon", {dc, points_at(0, sixteen), 0}), 1u);
    EXPECT_EQ(report, "");
    gdi("Polygon", {dc, points_at(0, sixteen), 17});
    EXPECT_EQ(report, "Large Polygon (17)\n");
    gdi("Polygon", {dc, hole() - 8, 3});
    EXPECT_NE(report, "");
}

// A 16-bit program's points are pairs of words: FFFFh, FFFEh is (-1, -2).
TEST_F(shape_bodies_test, sixteen_bit_points_are_sign_extended)
{
    const uint32_t wide = canvas(), narrow = canvas();
    // The origin moves (-1, -2) to (2, 2), on the canvas. Read without a sign, the words would be
    // 65535 and 65534 and the shape would come out quite different.
    object<dc_t>(wide)->origin = object<dc_t>(narrow)->origin = {3, 4};
    EXPECT_EQ(gdi("Polygon", {wide, points_at(0, {-1, -2, 9, -2, 4, 8}), 3}), 1u);
    // The 16-bit call goes through a second process with its own memory, but draws into the DC
    // made by the first.
    test_process_t& sixteen = paged_process(true);
    const uint16_t words[] = {0xFFFF, 0xFFFE, 9, 0xFFFE, 4, 8};
    sixteen.cpu->memory_write_block(0x5000, reinterpret_cast<const uint8_t*>(words), sizeof(words), true);
    EXPECT_EQ(sixteen.Polygon(narrow, 0x5000, 3), 1u);
    // Two empty canvases would also be equal, so the comparison below means something only once
    // this one has been painted.
    EXPECT_GT(painted(narrow), 20u);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(pixel32(narrow, x, y), pixel32(wide, x, y)) << x << "," << y;
}

} // namespace
} // namespace windows_test
