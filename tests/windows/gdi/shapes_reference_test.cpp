// Every line, rectangle and filled shape against the reference rasteriser,
// at all seven depths, both row orders, two origins, with a null pen and a
// hollow brush, under clip regions that cut the shapes into bands, spans,
// pieces of one pixel and edges on their first and last rows. The whole
// pixel memory is compared, padding and the guard bytes past it included.

#include "tests/windows/gdi/shape_reference.h"
#include "tests/windows/gdi/surface_fixture.h"
#include "windows/gdi/pixel_depth.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>

namespace windows_test {
namespace {

namespace ref = shape_reference;

// Several cases below start or end outside these 40 x 30 pixels, so the clipping at the surface's
// own edges is tested along with the clip regions.
constexpr int32_t width = 40, height = 30;

// A destination depth with a colour table in which the pen's and the
// brush's colours have known pixel values.
struct depth_case_t {
    // The two colours are what the pen and brush are created with; the two values are what `store`
    // writes into the expected memory. They are written out by hand, so the expectation doesn't
    // lean on the colour conversion of the code under test.
    uint16_t bits;
    std::vector<uint32_t> colors;
    uint32_t pen_colour, brush_colour;
    uint32_t pen_value, brush_value;
};

// Up to 8 bpp each colour is an exact entry of the table and its value is that entry's index: at 4
// bpp 0xFF555555 is entry 5. At 16 bpp the channels are cut to 5, 6 and 5 bits: 0x12AB34 gives 2,
// 42 and 6, packed as 0x1546. At 24 bpp the top byte is dropped, and at 32 bpp it is kept, which
// is why the pen's is 0 there and the brush's 0xFF.
std::vector<depth_case_t> depth_cases()
{
    std::vector<uint32_t> sixteen, all;
    for (uint32_t i = 0; i < 16; ++i)
        sixteen.push_back(0xFF000000 | i * 0x111111);
    for (uint32_t i = 0; i < 256; ++i)
        all.push_back(0xFF000000 | i * 0x010101);
    return {
        {1, {0xFF000000, 0xFFFFFFFF}, 0xFFFFFFFF, 0xFF000000, 1, 0},
        {2, {0xFF000000, 0xFF800000, 0xFF00FF00, 0xFFFFFFFF}, 0xFF00FF00, 0xFF800000, 2, 1},
        {4, sixteen, 0xFF555555, 0xFFBBBBBB, 5, 11},
        {8, all, 0xFF4D4D4D, 0xFFC8C8C8, 77, 200},
        {16, {}, 0xFF12AB34, 0xFFFE0107, 0x1546, 0xF800},
        {24, {}, 0xFF12AB34, 0xFF56CD78, 0x12AB34, 0x56CD78},
        {32, {}, 0x0012AB34, 0xFF56CD78, 0x0012AB34, 0xFF56CD78},
    };
}

// One shape drawn twice: `draw` goes through the DC, `reference` marks the same shape on a canvas.
// Both must be given the same coordinates, since `check` has no other link between them.
// `pen_width` goes into the pen that `check` creates, and it stays 1 unless a case sets it.
struct shape_case_t {
    std::string name;
    std::function<void(dc_t&, const live_handle_t<pen_t>&, const live_handle_t<brush_t>&)> draw;
    std::function<void(ref::canvas_t&, ref::origin_t)> reference;
    int32_t pen_width = 1;
};

// The tables are local, so each lambda captures its row by value: the functions are called after
// this function has returned. Captured this way, a built-in array is copied whole.
std::vector<shape_case_t> shape_cases()
{
    std::vector<shape_case_t> cases;
    // Both ends outside the surface (-20,40 to 60,-10), equal ends (30,5), a horizontal and a
    // vertical line, and one slope drawn in both directions (0,0 to 10,3 and back), where the
    // rounding may depend on which end comes first.
    const int32_t lines[][4] = {{2, 3, 30, 20},  {35, 2, 3, 25}, {0, 0, 39, 29}, {5, 10, 30, 10}, {12, 28, 12, 1},
                                {-4, 0, 4, 8},   {0, 0, 10, 3},  {10, 3, 0, 0},  {30, 5, 30, 5},  {-20, 40, 60, -10},
                                {38, 29, 1, 27}, {3, 3, 9, 9}};
    for (const auto& l : lines)
        cases.push_back({"line " + std::to_string(l[0]) + "," + std::to_string(l[1]) + " to " +
                             std::to_string(l[2]) + "," + std::to_string(l[3]),
                         [l](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>&) {
                             dc.draw_line(l[0], l[1], l[2], l[3], pen);
                         },
                         [l](ref::canvas_t& c, ref::origin_t o) { ref::line(c, o, l[0], l[1], l[2], l[3]); }});
    // The fifth number is the pen width. The rows include swapped corners, an empty rectangle at
    // 10,10, one that lies past the surface on all four sides, and a negative width on a box of
    // only 3 x 3 pixels.
    const int32_t rectangles[][5] = {{5, 4, 30, 20, 1}, {5, 4, 30, 20, 2}, {5, 4, 30, 20, 3}, {2, 2, 20, 12, 7},
                                     {30, 20, 5, 4, 3}, {10, 10, 10, 10, 3}, {-3, -3, 50, 40, 1}, {8, 6, 11, 9, -4}};
    for (const auto& r : rectangles)
        cases.push_back({"rectangle " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
                             std::to_string(r[2]) + "," + std::to_string(r[3]) + " width " + std::to_string(r[4]),
                         [r](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
                             dc.rectangle({r[0], r[1], r[2], r[3]}, pen, brush);
                         },
                         [r](ref::canvas_t& c, ref::origin_t o) { ref::rectangle(c, o, r[0], r[1], r[2], r[3], r[4]); },
                         r[4]});
    // The last two numbers are the corner's width and height. 100 x 100 is larger than the 32 x 23
    // box it is used on, two rows have a corner size of 0 in one direction, and 10,20 to 30,5 has
    // its top and bottom swapped.
    const int32_t round_rects[][6] = {{3, 2, 35, 25, 10, 8},   {3, 2, 35, 25, 100, 100}, {0, 0, 20, 10, 8, 6},
                                      {4, 3, 30, 20, 12, 0},   {2, 1, 33, 26, 9, 9},     {-6, -4, 46, 34, 60, 60},
                                      {10, 20, 30, 5, 4, 4},   {1, 1, 38, 28, 0, 7}};
    for (const auto& r : round_rects)
        cases.push_back({"round_rect " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
                             std::to_string(r[2]) + "," + std::to_string(r[3]) + " corner " + std::to_string(r[4]) +
                             "x" + std::to_string(r[5]),
                         [r](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
                             dc.round_rect({r[0], r[1], r[2], r[3]}, uint32_t(r[4]), uint32_t(r[5]), pen, brush);
                         },
                         [r](ref::canvas_t& c, ref::origin_t o) {
                             ref::round_rect(c, o, r[0], r[1], r[2], r[3], uint32_t(r[4]), uint32_t(r[5]));
                         }});
    // Radial points for every wedge code, the two halves, equal points,
    // the centre, and rays near the horizontal.
    const int32_t radials[][4] = {{36, 14, 2, 14}, {2, 14, 36, 14}, {36, 14, 19, 0}, {19, 0, 36, 14},
                                  {30, 4, 30, 4},  {19, 14, 36, 14}, {30, 25, 5, 25}, {5, 25, 30, 25},
                                  {5, 3, 30, 3},   {30, 3, 5, 3},    {30, 25, 5, 3},  {5, 3, 30, 25},
                                  {0, 15, 38, 13}, {38, 15, 0, 13}};
    // Each pair of points makes two cases, a pie and a chord, in the same box 2,1 to 36,28. The
    // middle of that box lies at x 19 and between rows 14 and 15, which is why 19,14 stands for
    // the centre.
    for (const auto& p : radials) {
        const std::string points = std::to_string(p[0]) + "," + std::to_string(p[1]) + " to " +
                                   std::to_string(p[2]) + "," + std::to_string(p[3]);
        cases.push_back({"pie " + points,
                         [p](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
                             dc.pie({2, 1, 36, 28}, p[0], p[1], p[2], p[3], pen, brush);
                         },
                         [p](ref::canvas_t& c, ref::origin_t o) { ref::pie(c, o, 2, 1, 36, 28, p[0], p[1], p[2], p[3]); }});
        cases.push_back({"chord " + points,
                         [p](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
                             dc.chord({2, 1, 36, 28}, p[0], p[1], p[2], p[3], pen, brush);
                         },
                         [p](ref::canvas_t& c, ref::origin_t o) {
                             ref::chord(c, o, 2, 1, 36, 28, p[0], p[1], p[2], p[3]);
                         }});
    }
    // Flat lists of x and y, so a list of 2n numbers has n vertices. The first two are one square
    // walked in opposite directions. The others include a U with a notch, a star, three points on
    // one row, a single point, and sixteen vertices whose edges cross each other, where the fill
    // rule decides what is inside.
    const std::vector<std::vector<int32_t>> polygons = {
        {2, 2, 20, 2, 20, 20, 2, 20},
        {2, 20, 20, 20, 20, 2, 2, 2},
        {0, 0, 10, 10, 0, 10},
        {2, 1, 15, 4, 8, 12},
        {0, 0, 4, 0, 4, 6, 6, 6, 6, 0, 10, 0, 10, 10, 0, 10},
        {-1, 0, 5, 0, 5, 4, -1, 4},
        {20, 1, 24, 10, 35, 11, 26, 17, 30, 28, 20, 21, 10, 28, 14, 17, 5, 11, 16, 10},
        {3, 5, 30, 5, 12, 5},
        {17, 9},
        {5, 2, 35, 8, 12, 27, 30, 20, 2, 15, 25, 1, 38, 26, 8, 7, 20, 14, 1, 1, 33, 3, 4, 28, 36, 16, 15, 22, 9, 12,
         28, 9},
    };
    for (const std::vector<int32_t>& points : polygons) {
        std::string name = "polygon";
        for (size_t i = 0; i < points.size(); i += 2)
            name += " " + std::to_string(points[i]) + "," + std::to_string(points[i + 1]);
        cases.push_back({name,
                         [points](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
                             // The count is of vertices, half the length of the list; `points` is
                             // a copy owned by the lambda, so the pointer stays good for the call.
                             dc.polygon(points.data(), uint32_t(points.size() / 2), pen, brush);
                         },
                         [points](ref::canvas_t& c, ref::origin_t o) { ref::polygon(c, o, points); }});
    }
    return cases;
}

// With a null pen the outline must leave the surface as it was, and with a hollow brush the inside
// must. `check` passes the same choice to the canvas and to the pen and brush it creates.
enum class paint_t { both, null_pen, hollow_brush };

// `shape_cases` supplies the shapes and `check` runs each one through every setting. For each
// setting the canvas says which pixels are pen or brush; these are stored into a copy of the
// bitmap's memory taken before the drawing, then the DC draws and the two memories must agree. The
// fixture's `dc` member holds one DC at a time, so `release` has to run before the next bitmap is
// made.
class shapes_reference_test : public surface_fixture_t {
protected:
    // The stock objects must be in the table before the first `draw_on`, because making a DC
    // selects them.
    shapes_reference_test() { add_stock_objects(); }

    // Clip regions in surface coordinates; `rows` are the first and last
    // row the shape marks.
    static std::vector<std::pair<std::string, windows::rgn_t>> clips(int32_t first_row, int32_t last_row)
    {
        // Each region sends the fill code down a different path. They depend on the shape only
        // through `first_row` and `last_row`, so `check` must find those rows before it calls
        // this.
        std::vector<std::pair<std::string, windows::rgn_t>> regions;
        regions.push_back({"whole", windows::rgn_t({0, 0, width, height})});
        // The lower band is three pixels narrower on each side than the upper one, so the region
        // can't be merged into one rectangle, and a shape crossing row 12 gets different left and
        // right limits.
        windows::rgn_t bands({0, 0, width, 12});
        bands.union_rect({3, 12, 37, height});
        regions.push_back({"two bands", bands});
        // Only column 18 is left out, so a run of pixels that crosses it must be split in two and
        // column 18 must keep its old contents.
        windows::rgn_t spans({0, 0, 18, height});
        spans.union_rect({19, 0, width, height});
        regions.push_back({"two spans", spans});
        // Four bands with different sides, changing exactly at the shape's first and last rows,
        // where an error of one row would show. With both rows at 5 the second rectangle is 1,6 to
        // 39,5 and covers no row, and the third repeats row 5.
        windows::rgn_t edges({0, 0, width, first_row + 1});
        edges.union_rect({1, first_row + 1, width - 1, last_row});
        edges.union_rect({0, last_row, width, last_row + 1});
        edges.union_rect({2, last_row + 1, width, height});
        regions.push_back({"band edges on the first and last row", edges});
        windows::rgn_t dots;
        // The start column goes 0, 2, 1 and repeats, so no two pieces share a side and none can be
        // joined. Rows hold 14 or 13 pieces, 400 in all on this surface.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = (y * 2) % 3; x < width; x += 3)
                dots.union_rect({x, y, x + 1, y + 1});
        regions.push_back({"one-pixel pieces", dots});
        return regions;
    }

    // Seven depths, three paints, two origins, five regions and two row orders make 420 drawings
    // for each shape. The canvas depends on the paint and origin alone, so it is drawn once and
    // serves the ten combinations of region and row order.
    void check(const shape_case_t& shape)
    {
        // The seed is fixed, so a failing shape gets the same background bytes on every run.
        std::mt19937 random(1234);
        for (const depth_case_t& depth : depth_cases())
            for (const paint_t paint : {paint_t::both, paint_t::null_pen, paint_t::hollow_brush})
                for (const ref::origin_t origin : {ref::origin_t{0, 0}, ref::origin_t{5, -2}}) {
                    // The origin is passed to the reference, so the canvas is in surface
                    // coordinates, the same ones the clip regions use.
                    ref::canvas_t canvas(width, height, paint != paint_t::null_pen, paint != paint_t::hollow_brush);
                    shape.reference(canvas, origin);
                    // The starting values are crossed on purpose: if no pixel is marked,
                    // `first_row` stays 30 and `last_row` 0, which the test after the loop
                    // recognises.
                    int32_t first_row = height, last_row = 0;
                    for (int32_t y = 0; y < height; ++y)
                        for (int32_t x = 0; x < width; ++x)
                            if (canvas.at(x, y) != ref::untouched) {
                                first_row = std::min(first_row, y);
                                last_row = std::max(last_row, y);
                            }
                    // A shape can leave no mark, for example a line drawn with a null pen. Any row
                    // on the surface would do for the regions then, and 5 leaves rows above and
                    // below it.
                    if (first_row > last_row)
                        first_row = last_row = 5;
                    // Style 5 is the Win32 null pen and brush style 1 the hollow brush. The
                    // colours are passed all the same, so a drawing that ignored the style would
                    // leave visible pixels.
                    const live_handle_t<pen_t> pen = table.create<pen_t>(paint == paint_t::null_pen ? 5u : 0u,
                                                                         shape.pen_width, depth.pen_colour);
                    const live_handle_t<brush_t> brush = table.create<brush_t>(
                        paint == paint_t::hollow_brush ? 1u : 0u, depth.brush_colour, 0u);
                    for (const auto& [clip_name, region] : clips(first_row, last_row))
                        for (const int32_t rows : {height, -height}) {
                            SCOPED_TRACE(testing::Message()
                                         << shape.name << ", " << depth.bits << " bpp, paint " << int(paint)
                                         << ", origin " << origin.x << "," << origin.y << ", " << clip_name
                                         << (rows < 0 ? ", top-down" : ", bottom-up"));
                            // Random contents show any write to a pixel that should be left alone,
                            // which a zeroed surface could hide when the value written is 0. The
                            // stride includes the padding: 40 pixels at 1 bpp take 5 bytes, and
                            // the row takes 8.
                            std::vector<uint8_t> initial(size_t(windows::row_stride(width, depth.bits)) * height);
                            for (uint8_t& byte : initial)
                                byte = uint8_t(random());
                            const live_handle_t<bitmap_t> surface =
                                make_bitmap(width, rows, depth.bits, depth.colors, initial);
                            // `draw_on` makes a new DC that is clipped to the whole bitmap, so the
                            // origin and region must be set after it. The region is copied
                            // straight into the clip object and is not moved by the origin.
                            dc_t& dc = draw_on(surface);
                            dc.origin = {origin.x, origin.y};
                            dc.clip.object()->bands = region.bands;
                            dc.clip.object()->extent = region.extent;
                            // Taken before the drawing, so the expectation starts from the same
                            // random bytes, guard bytes included.
                            std::vector<uint8_t> expected = memory_of(*surface.object());
                            for (int32_t y = 0; y < height; ++y)
                                for (int32_t x = 0; x < width; ++x) {
                                    const ref::mark_t mark = canvas.at(x, y);
                                    if (mark == ref::untouched || !region.contains(x, y))
                                        continue;
                                    // `row_offset` turns the row into its place in memory for
                                    // either row order, so the canvas and the region can both be
                                    // asked with the same x and y. Below 8 bpp `store` must change
                                    // only the pixel's own bits and leave its neighbours in the
                                    // byte.
                                    store(depth.bits, expected.data() + surface->row_offset(uint32_t(y)), uint32_t(x),
                                          mark == ref::pen ? depth.pen_value : depth.brush_value);
                                }
                            shape.draw(dc, pen, brush);
                            const std::vector<uint8_t> drawn = memory_of(*surface.object());
                            // Gives the first differing byte. Dividing it by the stride in the
                            // message gives the row in memory, which in a bottom-up bitmap counts
                            // from the lowest row; an offset past the last row is in the guard
                            // bytes.
                            const auto [at, _] = std::mismatch(drawn.begin(), drawn.end(), expected.begin());
                            ASSERT_TRUE(at == drawn.end())
                                << "byte " << (at - drawn.begin()) << " of " << drawn.size() << ", stride "
                                << surface->stride;
                            // The bitmap is new for this drawing, so the value must be 1 however
                            // many clip pieces the shape was cut into, and also when it marked
                            // nothing.
                            EXPECT_EQ(surface->changed, 1);
                            release(surface);
                        }
                    // One pen and one brush serve all ten drawings of a setting, so they are
                    // closed only after both inner loops.
                    table.close(pen.handle());
                    table.close(brush.handle());
                }
    }

    // The DC and the bitmap made for one drawing go again.
    void release(const live_handle_t<bitmap_t>& surface)
    {
        // The DC still has the bitmap selected, so it goes first. Its handle must be closed before
        // `dc` is cleared, as the handle is read from there. References obtained from `draw_on`
        // must not be used after this.
        table.close(dc.handle());
        dc = {};
        table.close(surface.handle());
    }

    static void store(uint16_t bits, uint8_t* row, uint32_t x, uint32_t value)
    {
        // The depth is a template argument of `depth_t`, so the run-time number has to be mapped
        // to one instance each. `value` is already a pixel value or table index, not a colour. A
        // depth not listed is stored as 32 bpp.
        switch (bits) {
        case 1: windows::depth_t<1>::store(row, x, value); break;
        case 2: windows::depth_t<2>::store(row, x, value); break;
        case 4: windows::depth_t<4>::store(row, x, value); break;
        case 8: windows::depth_t<8>::store(row, x, value); break;
        case 16: windows::depth_t<16>::store(row, x, value); break;
        case 24: windows::depth_t<24>::store(row, x, value); break;
        default: windows::depth_t<32>::store(row, x, value); break;
        }
    }
};

TEST_F(shapes_reference_test, every_shape_matches_the_reference)
{
    for (const shape_case_t& shape : shape_cases()) {
        check(shape);
        // A failed ASSERT in `check` returns from `check` alone, before `release`. Without this
        // test the loop would go on to the next shape with the old DC and bitmap still in the
        // table.
        if (HasFatalFailure())
            return;
    }
}

// A piece deep inside a shape a million rows tall: the scan of its rows
// alone gives the pixels of the full scan.
TEST_F(shapes_reference_test, a_piece_inside_a_tall_shape)
{
    // The edges run from row -700000 to row 650000, while the surface shows rows 0 to 29. The
    // lambdas below capture this list by reference, so it must outlive the loop.
    const std::vector<int32_t> tall_polygon = {-30, -700000, 70, 10, 20, 650000, -5, 12};
    const shape_case_t shapes[] = {
        {"tall round_rect",
         [](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
             dc.round_rect({-5, -500000, 45, 500000}, 40, 999990, pen, brush);
         },
         [](ref::canvas_t& c, ref::origin_t o) { ref::round_rect(c, o, -5, -500000, 45, 500000, 40, 999990); }},
        {"tall pie",
         [](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
             // The middle of this box is at 20,15, which is inside the clip rectangle used below,
             // so the place where the two radial edges meet is among the compared pixels.
             dc.pie({-10, -600000, 50, 600030}, 40, -600000, 0, 600000, pen, brush);
         },
         [](ref::canvas_t& c, ref::origin_t o) { ref::pie(c, o, -10, -600000, 50, 600030, 40, -600000, 0, 600000); }},
        {"tall chord",
         [](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
             dc.chord({-10, -600000, 50, 600030}, 50, -300000, -10, 400000, pen, brush);
         },
         [](ref::canvas_t& c, ref::origin_t o) {
             // The same box as the pie's, but joined by one straight edge between the two ends of
             // the arc, with no corner at the centre.
             ref::chord(c, o, -10, -600000, 50, 600030, 50, -300000, -10, 400000);
         }},
        {"tall polygon",
         [&](dc_t& dc, const live_handle_t<pen_t>& pen, const live_handle_t<brush_t>& brush) {
             dc.polygon(tall_polygon.data(), 4, pen, brush);
         },
         [&](ref::canvas_t& c, ref::origin_t o) { ref::polygon(c, o, tall_polygon); }},
    };
    const live_handle_t<pen_t> pen = table.create<pen_t>(0u, 1, 0xFFFFFFFFu);
    const live_handle_t<brush_t> brush = table.create<brush_t>(0u, 0xFF808080u, 0u);
    for (const shape_case_t& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ref::canvas_t canvas(width, height, true, true);
        shape.reference(canvas, {});
        // At 32 bpp a row of 40 pixels fills 160 bytes with no padding, so width times height
        // times 4 is exactly the bitmap's size.
        const live_handle_t<bitmap_t> surface =
            make_bitmap(width, -height, 32, {}, std::vector<uint8_t>(size_t(width) * height * 4, 0));
        dc_t& dc = draw_on(surface);
        // A piece of 23 x 12 pixels well away from the surface's edges. The reference canvas is
        // not clipped, so the comparison below applies the same rectangle itself, with right and
        // bottom left out.
        dc.clip.object()->set_rect({8, 9, 31, 21});
        shape.draw(dc, pen, brush);
        uint32_t marked = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const bool inside = x >= 8 && x < 31 && y >= 9 && y < 21;
                const ref::mark_t mark = inside ? canvas.at(x, y) : ref::untouched;
                // A pixel outside the clip rectangle counts as untouched, so it must still hold
                // the 0 the bitmap was filled with, even where the shape covers it.
                const uint32_t want = mark == ref::pen ? 0xFFFFFFFF : mark == ref::brush ? 0xFF808080 : 0;
                ASSERT_EQ(windows::depth_t<32>::load(surface->bits.host + surface->row_offset(uint32_t(y)), uint32_t(x)),
                          want)
                    << x << "," << y;
                marked += mark != ref::untouched;
            }
        // If the reference marked nothing inside the piece, a DC that drew nothing would pass
        // every comparison above.
        EXPECT_GT(marked, 0u);
    }
}

} // namespace
} // namespace windows_test
