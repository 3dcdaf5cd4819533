/*
 * Entry points through which a guest program draws lines and filled shapes. Each resolves the
 * guest's handle to a device context and returns 0 if that fails; otherwise it turns the raw
 * 32-bit arguments into signed coordinates, passes them on with the context's current pen, and
 * brush for filled shapes, and returns 1. That 1 does not tell whether a pixel changed, since no
 * drawing result is looked at. The context's position is the state that LineTo and MoveToEx share
 * between calls.
 */
#include "board/system.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdi_object.h"

namespace windows {

namespace {

// Points a polygon's edge table holds.
constexpr uint32_t max_polygon_points = 16;

// Guest coordinates arrive as unsigned words; the casts restore their sign, so 0xFFFFFFFF becomes
// -1.
wintypes::rect_t rect_of(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    return {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

} // namespace

// The position moves even when nothing is drawn.
uint32_t windows_process_t::LineTo(uint32_t hdc, uint32_t x, uint32_t y)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    // Drawing comes before the move because the line starts at the old position.
    dc->draw_line(dc->position.x, dc->position.y, int32_t(x), int32_t(y), dc->pen.holder());
    dc->position = {int32_t(x), int32_t(y)};
    return 1;
}

uint32_t windows_process_t::MoveToEx(uint32_t hdc, uint32_t x, uint32_t y, uint32_t lpPoint)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    // Copied before the overwrite, since the guest receives the position as it was before this
    // call.
    const wintypes::point_t previous = dc->position;
    dc->position = {int32_t(x), int32_t(y)};
    if (lpPoint != 0)
        write_guest(lpPoint, &previous, sizeof(previous));
    return 1;
}

// Each segment leaves out its end, so inner vertices are drawn once and
// the last point not at all; the position stays. Reads and drawing
// alternate point by point, as a fault midway leaves the segments before.
uint32_t windows_process_t::Polyline(uint32_t hdc, uint32_t lppt, uint32_t cPoints)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc || cPoints < 2)
        return 0;
    // Taken once ahead of the loop, so one pen serves the whole run.
    const live_handle_t<pen_t> pen = dc->pen.holder();
    wintypes::point_t from;
    read_guest(lppt, &from, sizeof(from));
    for (uint32_t i = 1; i < cPoints; ++i) {
        wintypes::point_t to;
        read_guest(lppt + 8 * i, &to, sizeof(to));
        dc->draw_line(from.x, from.y, to.x, to.y, pen);
        // The end just read starts the next segment: points A, B, C give A-B and B-C.
        from = to;
    }
    return 1;
}

uint32_t windows_process_t::Rectangle(uint32_t hdc, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    dc->rectangle(rect_of(left, top, right, bottom), dc->pen.holder(), dc->brush.holder());
    return 1;
}

uint32_t windows_process_t::RoundRect(uint32_t hdc, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                                      uint32_t width, uint32_t height)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    // round_rect_depth caps the corner size at the rectangle's sides: a 100 by 100 corner on a 40
    // by 20 rectangle yields a full ellipse.
    dc->round_rect(rect_of(left, top, right, bottom), width, height, dc->pen.holder(), dc->brush.holder());
    return 1;
}

uint32_t windows_process_t::Pie(uint32_t hdc, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                                uint32_t xr1, uint32_t yr1, uint32_t xr2, uint32_t yr2)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    dc->pie(rect_of(left, top, right, bottom), int32_t(xr1), int32_t(yr1), int32_t(xr2), int32_t(yr2),
            dc->pen.holder(), dc->brush.holder());
    return 1;
}

uint32_t windows_process_t::Chord(uint32_t hdc, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, uint32_t x3,
                                  uint32_t y3, uint32_t x4, uint32_t y4)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    // The first two pairs are the rectangle's corners. The last two only give directions from the
    // ellipse's centre, so they need not lie on the curve.
    dc->chord(rect_of(x1, y1, x2, y2), int32_t(x3), int32_t(y3), int32_t(x4), int32_t(y4), dc->pen.holder(),
              dc->brush.holder());
    return 1;
}

// The edge table holds 16 points: more end the run. A 16-bit program's
// points are pairs of words, sign-extended.
uint32_t windows_process_t::Polygon(uint32_t hdc, uint32_t lpPoints, uint32_t nCount)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    // This must precede the reads: both local arrays hold 32 numbers, and a 17th point would write
    // past them.
    if (nCount > max_polygon_points)
        machine->fatal_error("Large Polygon (%d)\n", int(nCount));
    int32_t points[2 * max_polygon_points];
    if (is_16bit) {
        int16_t words[2 * max_polygon_points];
        // A point takes 4 bytes here against 8 below.
        read_guest(lpPoints, words, 4 * nCount);
        for (uint32_t i = 0; i < 2 * nCount; ++i)
            points[i] = words[i];
    } else {
        read_guest(lpPoints, points, 8 * nCount);
    }
    dc->polygon(points, nCount, dc->pen.holder(), dc->brush.holder());
    return 1;
}

} // namespace windows
