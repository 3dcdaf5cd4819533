/*
 * Fills and frames rectangles for the program with a brush's colour. The calls resolve the DC and
 * the brush, then go straight to the slot for the surface's depth, which moves the rectangle by
 * the origin and clips it. A bad DC gives 0, while a hollow brush draws nothing and still gives 1.
 */
#include "board/system.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdi_object.h"

namespace windows {

namespace {

constexpr uint32_t patcopy = 0x00F00021;
constexpr uint32_t hollow = 1;

} // namespace

uint32_t windows_process_t::PatBlt(uint32_t hdc, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t rop)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    if (rop != patcopy)
        machine->fatal_error("Unsupported PatBlt ROP %08X\n", rop);
    // The sums are unsigned so that negative coordinates wrap correctly: x = -2 with w = 10 gives
    // a right edge of 8.
    const wintypes::rect_t rect{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
    const live_handle_t<brush_t> brush = dc->brush.holder();
    if (brush && brush->style != hollow)
        (dc.object()->*dc->ops->fill_rect)(rect, brush->colour);
    return 1;
}

// Anything but a brush (0, a system colour index plus one, another object)
// draws nothing; the result is 1 all the same.
uint32_t windows_process_t::FillRect(uint32_t hDC, uint32_t lprc, uint32_t hbr)
{
    return draw_with_brush(hDC, lprc, hbr, false);
}

// The brush's colour for both edge colours.
uint32_t windows_process_t::FrameRect(uint32_t hDC, uint32_t lprc, uint32_t hbr)
{
    return draw_with_brush(hDC, lprc, hbr, true);
}

uint32_t windows_process_t::draw_with_brush(uint32_t hdc, uint32_t lprc, uint32_t hbr, bool frame)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    wintypes::rect_t rect;
    // The rectangle is read after the DC has been resolved, so a bad DC returns before guest
    // memory is touched.
    read_guest(lprc, &rect, sizeof(rect));
    const live_handle_t<brush_t> brush = gdi_object<brush_t>(hbr);
    if (!brush || brush->style == hollow)
        return 1;
    if (frame)
        (dc.object()->*dc->ops->frame_rect)(rect, brush->colour, brush->colour);
    else
        (dc.object()->*dc->ops->fill_rect)(rect, brush->colour);
    return 1;
}

} // namespace windows
