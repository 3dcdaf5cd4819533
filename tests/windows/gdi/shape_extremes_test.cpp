// Lines, rectangles and shapes at the ends of the 32-bit range: coordinates
// of +-(2^31 - 1) and -2^31, origins that wrap, the widest pen, corner
// sizes of FFFFFFFFh. Nothing may be written outside the clip region, and
// no call may walk the rows or columns the shapes span outside it (the
// sanitizer tree checks the arithmetic on the way).

#include "tests/windows/gdi/surface_fixture.h"
#include "windows/gdi/pixel_depth.h"

#include <functional>
#include <limits>

namespace windows_test {
namespace {

constexpr int32_t big = std::numeric_limits<int32_t>::max();
constexpr int32_t least = std::numeric_limits<int32_t>::min();

class shape_extremes_test : public surface_fixture_t {
protected:
    shape_extremes_test() { add_stock_objects(); }
};

TEST_F(shape_extremes_test, nothing_leaves_the_clip_region)
{
    using draw_t = std::function<void(dc_t&, const live_handle_t<pen_t>&, const live_handle_t<brush_t>&)>;
    const std::vector<int32_t> across = {-big, -big, big, 0, 0, big, least, 3};
    const std::vector<int32_t> corners = {least, least, big, big, least, big, 5, 5};
    const draw_t draws[] = {
        [](dc_t& dc, auto& pen, auto&) { dc.draw_line(-big, -big, big, big, pen); },
        [](dc_t& dc, auto& pen, auto&) { dc.draw_line(big, 0, -big, 5, pen); },
        [](dc_t& dc, auto& pen, auto&) { dc.draw_line(0, -big, 3, big, pen); },
        [](dc_t& dc, auto& pen, auto&) { dc.draw_line(least, least, big, least + 1, pen); },
        [](dc_t& dc, auto& pen, auto&) { dc.draw_line(least, big, big, least, pen); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.rectangle({-big, -big, big, big}, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.rectangle({big, big, -big, -big}, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.rectangle({least, least, big, big}, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.round_rect({-big, -big, big, big}, ~0u, ~0u, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.round_rect({0, 0, 10, 10}, ~0u, ~0u, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.round_rect({big, 3, least, 12}, 0x80000000u, 5, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.round_rect({least, least, big, big}, 7, 0, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.pie({-big, -big, big, big}, least, least, least, 0, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.pie({0, 0, 16, 16}, least, least, big, least, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.pie({least, 0, big, 16}, 0, least, 0, big, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.chord({-big, -big, big, big}, least, least, least, 0, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.chord({0, 0, 16, 16}, least, least, big, least, pen, brush); },
        [](dc_t& dc, auto& pen, auto& brush) { dc.chord({least, least, big, big}, 8, 8, 8, 8, pen, brush); },
        [&](dc_t& dc, auto& pen, auto& brush) { dc.polygon(across.data(), 4, pen, brush); },
        [&](dc_t& dc, auto& pen, auto& brush) { dc.polygon(corners.data(), 4, pen, brush); },
    };
    const wintypes::point_t origins[] = {{0, 0}, {big, big}, {least + 5, 7}, {-big, least}};
    const live_handle_t<pen_t> pen = table.create<pen_t>(0u, big, 0xFFFFFFFFu);
    const live_handle_t<brush_t> brush = table.create<brush_t>(0u, 0xFF808080u, 0u);
    int index = 0;
    for (const draw_t& draw : draws) {
        for (const wintypes::point_t origin : origins) {
            SCOPED_TRACE(testing::Message() << "draw " << index << " origin " << origin.x << "," << origin.y);
            const live_handle_t<bitmap_t> surface =
                make_bitmap(16, 16, 32, {}, std::vector<uint8_t>(16 * 16 * 4, 0x5A));
            dc_t& target = draw_on(surface);
            target.origin = origin;
            target.clip.object()->set_rect({4, 4, 12, 12});
            target.clip.object()->union_rect({13, 0, 16, 16});
            const std::vector<uint8_t> before = memory_of(*surface.object());
            draw(target, pen, brush);
            const std::vector<uint8_t> after = memory_of(*surface.object());
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x) {
                    if (target.clip.object()->contains(x, y))
                        continue;
                    const size_t at = surface->row_offset(uint32_t(y)) + 4 * size_t(x);
                    ASSERT_EQ(std::vector<uint8_t>(after.begin() + at, after.begin() + at + 4),
                              std::vector<uint8_t>(before.begin() + at, before.begin() + at + 4))
                        << x << "," << y;
                }
            ASSERT_EQ(std::vector<uint8_t>(after.end() - guard_size, after.end()),
                      std::vector<uint8_t>(before.end() - guard_size, before.end()));
            table.close(dc.handle());
            dc = {};
            table.close(surface.handle());
        }
        ++index;
    }
}

} // namespace
} // namespace windows_test
