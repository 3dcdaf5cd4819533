#pragma once

// The pen line (slot 5) and the outlined rectangle (slot 6), as templates
// over the destination depth; windows/gdi/depth_ops.cpp instantiates them.

#include "windows/gdi/span_writer.h"

#include <cstdlib>

namespace windows {

namespace line_detail {

// A line, once per call: major coordinate M and minor m (x and y, or y and
// x for a y-major line), from the start, drawn, to the end, not drawn. The
// minor coordinate of pixel k is (m0 x 2^31 + k x step) >> 31.
struct line_t {
    bool y_major;
    int32_t major0, major1;
    int32_t minor0;
    int32_t direction;
    int64_t step;
};

// The pixels of the line inside one clip piece: a piece jumps to its first
// major coordinate with one multiplication, so clipping never shifts it.
template <int D>
void draw_line_clipped(const bitmap_access_t<D>& access, const line_t& line, uint32_t pixel,
                       const wintypes::rect_t& piece)
{
    const int32_t low = line.y_major ? piece.top : piece.left;
    const int32_t high = line.y_major ? piece.bottom : piece.right;
    const int32_t minor_low = line.y_major ? piece.left : piece.top;
    const int32_t minor_high = line.y_major ? piece.right : piece.bottom;
    int64_t first, end;
    if (line.direction > 0) {
        first = std::max<int64_t>(line.major0, low);
        end = std::min<int64_t>(line.major1, high);
    } else {
        first = std::min<int64_t>(line.major0, int64_t(high) - 1);
        end = std::max<int64_t>(line.major1, int64_t(low) - 1);
    }
    if ((end - first) * line.direction <= 0)
        return;
    int64_t accumulator = int64_t(line.minor0) * (int64_t(1) << 31) + std::abs(first - line.major0) * line.step;
    // Rows are addressed from row 0 by the row step, which is negative for
    // bottom-up bitmaps; only rows of the piece are formed.
    uint8_t* const row0 = access.row(0);
    const ptrdiff_t row_step = access.row_step();
    for (int64_t major = first; major != end; major += line.direction, accumulator += line.step) {
        const int64_t minor = accumulator >> 31;
        if (minor < minor_low || minor >= minor_high)
            continue;
        if (line.y_major)
            depth_t<D>::store(row0 + major * row_step, uint32_t(minor), pixel);
        else
            depth_t<D>::store(row0 + minor * row_step, uint32_t(major), pixel);
    }
}

// One clip piece of the rectangle: rows above or below the inside are all
// pen, the others pen left and right of it and brush in it.
template <int D>
void rectangle_clipped(const bitmap_access_t<D>& access, const wintypes::rect_t& inner, const shape_paint_t<D>& paint,
                       const wintypes::rect_t& piece)
{
    const ptrdiff_t step = access.row_step();
    const size_t stride = access.stride();
    uint8_t* row = access.row(uint32_t(piece.top));
    const int32_t inside_left = std::max(inner.left, piece.left);
    const int32_t inside_right = std::min(inner.right, piece.right);
    const int32_t left_end = std::min(inner.left, piece.right);
    const int32_t right_start = std::max({inner.right, inner.left, piece.left});
    for (int32_t y = piece.top; y < piece.bottom; ++y, row += step) {
        if (y < inner.top || y >= inner.bottom) {
            if (paint.draws_pen)
                fill_row_span<D>(row, stride, piece.left, piece.right, paint.pen.pattern);
            continue;
        }
        if (paint.draws_pen) {
            fill_row_span<D>(row, stride, piece.left, left_end, paint.pen.pattern);
            fill_row_span<D>(row, stride, right_start, piece.right, paint.pen.pattern);
        }
        if (paint.draws_brush)
            fill_row_span<D>(row, stride, inside_left, inside_right, paint.brush.pattern);
    }
}

} // namespace line_detail

// Every line is solid and one pixel wide; only a null pen changes anything.
template <int D>
void dc_t::draw_line_depth(int32_t x0, int32_t y0, int32_t x1, int32_t y1, pen_handle_t with)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || !with || with->style == null_pen_style)
        return;
    const uint32_t pixel = depth_t<D>::value(with->colour, access.bitmap().colors);
    const int32_t X0 = wrap_add(x0, origin.x), Y0 = wrap_add(y0, origin.y);
    const int32_t X1 = wrap_add(x1, origin.x), Y1 = wrap_add(y1, origin.y);
    const int64_t dx = int64_t(X1) - X0, dy = int64_t(Y1) - Y0;
    if (dx == 0 && dy == 0)
        return;
    line_detail::line_t line;
    line.y_major = std::abs(dy) >= std::abs(dx);
    line.major0 = line.y_major ? Y0 : X0;
    line.major1 = line.y_major ? Y1 : X1;
    line.minor0 = line.y_major ? X0 : Y0;
    line.direction = line.major0 <= line.major1 ? 1 : -1;
    // |minor change| <= |major change| < 2^32: the product stays below 2^63.
    line.step = ((line.y_major ? dx : dy) * (int64_t(1) << 31)) / std::abs(line.y_major ? dy : dx);
    const rect_t box{clamp_i32(std::min(X0, X1) - int64_t(1)), clamp_i32(std::min(Y0, Y1) - int64_t(1)),
                     clamp_i32(std::max(X0, X1) + int64_t(1)), clamp_i32(std::max(Y0, Y1) + int64_t(1))};
    for_each_piece(access, box,
                   [&](const rect_t& piece) { line_detail::draw_line_clipped<D>(access, line, pixel, piece); });
}

// The pen of width w is centred on the rectangle's outermost pixels, an
// even width's extra pixel outside on the left and top. The rectangle is
// not normalised: an inverted one has area only for a wide pen, then all
// pen.
template <int D>
void dc_t::rectangle_depth(const rect_t& rect, pen_handle_t with_pen, brush_handle_t with_brush)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || !with_pen || !with_brush)
        return;
    const shape_paint_t<D> paint = paint_for<D>(access, *with_pen.object(), *with_brush.object());
    const int64_t w = with_pen->width >= 2 ? with_pen->width : 1;
    const rect_t moved = moved_by_origin(rect);
    const int64_t outer_left = moved.left - w / 2, outer_top = moved.top - w / 2;
    const int64_t outer_right = moved.right + (w - 1) / 2, outer_bottom = moved.bottom + (w - 1) / 2;
    const rect_t outer{clamp_i32(outer_left), clamp_i32(outer_top), clamp_i32(outer_right), clamp_i32(outer_bottom)};
    const rect_t inner{clamp_i32(outer_left + w), clamp_i32(outer_top + w), clamp_i32(outer_right - w),
                       clamp_i32(outer_bottom - w)};
    for_each_piece(access, outer,
                   [&](const rect_t& piece) { line_detail::rectangle_clipped<D>(access, inner, paint, piece); });
}

} // namespace windows
