#include "windows/gdi/dc.h"

#include "windows/gdi/icon.h"

namespace windows {

// The entries the bodies, the window manager and the controls draw
// through: each hands copies of the pen and brush holders to its slot, so
// they live for the call.

void dc_t::draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const pen_handle_t& with)
{
    (this->*ops->draw_line)(x0, y0, x1, y1, with);
}

void dc_t::rectangle(const rect_t& rect, const pen_handle_t& with_pen, const brush_handle_t& with_brush)
{
    (this->*ops->rectangle)(rect, with_pen, with_brush);
}

void dc_t::round_rect(const rect_t& rect, uint32_t ellipse_width, uint32_t ellipse_height,
                      const pen_handle_t& with_pen, const brush_handle_t& with_brush)
{
    (this->*ops->round_rect)(rect, ellipse_width, ellipse_height, with_pen, with_brush);
}

void dc_t::pie(const rect_t& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const pen_handle_t& with_pen,
               const brush_handle_t& with_brush)
{
    (this->*ops->pie)(rect, x1, y1, x2, y2, with_pen, with_brush);
}

void dc_t::chord(const rect_t& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const pen_handle_t& with_pen,
                 const brush_handle_t& with_brush)
{
    (this->*ops->chord)(rect, x1, y1, x2, y2, with_pen, with_brush);
}

void dc_t::polygon(const int32_t* points, uint32_t count, const pen_handle_t& with_pen,
                   const brush_handle_t& with_brush)
{
    (this->*ops->polygon)(points, count, with_pen, with_brush);
}

// The source is the icon's own extent; a mask-only icon needs a 1-bpp mask
// of its AND and XOR halves.
void dc_t::draw_icon(const rect_t& rect, const live_handle_t<icon_t>& icon)
{
    const bitmap_t* mask = icon ? icon->mask.object() : nullptr;
    if (!mask || (!icon->color.object() && mask->header.biBitCount != 1))
        return;
    const rect_t source{0, 0, int32_t(icon->width()), int32_t(icon->height())};
    (this->*ops->draw_icon_xor)(icon, moved_by_origin(rect), source);
}

} // namespace windows
