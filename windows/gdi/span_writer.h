#pragma once

// The outlined-span writer that the filled shapes draw through, and what
// the rectangle and the shapes share: the pen and brush of one call and the
// integer helpers of their geometry.

#include "windows/gdi/fill_primitives.h"
#include "windows/gdi/wrap_add.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace windows {

// A float truncated toward zero; NaN and values outside the 32-bit range
// give -2^31, the value the shapes' arithmetic is defined with (a plain
// cast would be undefined there).
inline int32_t trunc_i32(float value)
{
    if (!(value > -2147483904.0f && value < 2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// A 64-bit coordinate cut to the 32-bit range; what is cut off lies outside
// every bitmap.
inline int32_t clamp_i32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The pen style that draws nothing (PS_NULL) and the brush style that fills
// nothing (BS_HOLLOW).
constexpr uint32_t null_pen_style = 5;
constexpr uint32_t hollow_brush_style = 1;

// A pixel value of depth D, and its layout for the run fill.
template <int D>
struct pixel_run_t {
    explicit pixel_run_t(uint32_t pixel) : value(pixel), pattern(pixel) {}

    uint32_t value;
    run_pattern_t<D> pattern;
};

// The pen and brush of one call, made once. A null pen leaves the
// outline's pixels as they are, a hollow brush the inside's.
template <int D>
struct shape_paint_t {
    shape_paint_t(uint32_t pen_value, uint32_t brush_value, bool pen_shown, bool brush_shown)
        : pen(pen_value), brush(brush_value), draws_pen(pen_shown), draws_brush(brush_shown)
    {
    }

    pixel_run_t<D> pen;
    pixel_run_t<D> brush;
    bool draws_pen;
    bool draws_brush;
};

// The paint of a pen and a brush on the access's bitmap.
template <int D>
shape_paint_t<D> paint_for(const bitmap_access_t<D>& access, const pen_t& pen, const brush_t& brush)
{
    const std::vector<uint32_t>& colors = access.bitmap().colors;
    return shape_paint_t<D>(depth_t<D>::value(pen.colour, colors), depth_t<D>::value(brush.colour, colors),
                            pen.style != null_pen_style, brush.style != hollow_brush_style);
}

// One sequence of spans of a shape inside one clip piece. Every span gets
// its two end pixels in the pen, and so does every pixel of it or of the
// span before that the other one does not cover; the rest takes the brush.
// The first span of a fresh writer (its remembered span [0, 0) at row 0)
// is thus all pen, and an empty span after a non-empty one turns that one
// wholly to pen, as the pixels no next row covers are outline.
//
// The remembered span is public: the pie splits and joins its two
// sequences through it.
template <int D>
struct span_writer_t {
    span_writer_t(const bitmap_access_t<D>& target, const wintypes::rect_t& clip_piece, const shape_paint_t<D>& with)
        : access(&target), piece(&clip_piece), paint(&with)
    {
    }

    void put_span(int32_t y, int32_t left, int32_t right)
    {
        const int32_t pl = prev_left, pr = prev_right, py = prev_y;
        prev_left = left;
        prev_right = right;
        prev_y = y;
        if (left >= right) {
            put_pen(py, pl, pr);
            return;
        }
        int32_t inside_left, inside_right;
        if (pl <= left) {
            put_pen(py, pl, std::min(pr, left));
            put_pen(y, left, left + 1);
            inside_left = left + 1;
        } else {
            put_pen(y, left, std::min(pl, right));
            inside_left = pl;
        }
        if (pr >= right) {
            put_pen(py, std::max(right, pl), pr);
            put_pen(y, right - 1, right);
            inside_right = right - 1;
        } else {
            put_pen(y, std::max(inside_left, pr), right);
            inside_right = pr;
        }
        if (paint->draws_brush)
            put_run(y, inside_left, inside_right, paint->brush);
    }

    // Columns [left, right) of row y inside the piece take the value; the
    // remembered span stays.
    void put_run(int32_t y, int32_t left, int32_t right, const pixel_run_t<D>& run) const
    {
        if (y < piece->top || y >= piece->bottom)
            return;
        left = std::max(left, piece->left);
        right = std::min(right, piece->right);
        if (left >= right)
            return;
        uint8_t* row = access->row(uint32_t(y));
        if (right - left == 1)
            depth_t<D>::store(row, uint32_t(left), run.value);
        else
            fill_row_span<D>(row, access->stride(), left, right, run.pattern);
    }

    void put_pen(int32_t y, int32_t left, int32_t right) const
    {
        if (paint->draws_pen)
            put_run(y, left, right, paint->pen);
    }

    // The last span rewritten wholly in the pen: how a sequence that runs
    // to the shape's last row ends.
    void close() const { put_pen(prev_y, prev_left, prev_right); }

    const bitmap_access_t<D>* access;
    const wintypes::rect_t* piece;
    const shape_paint_t<D>* paint;
    int32_t prev_left = 0;
    int32_t prev_right = 0;
    int32_t prev_y = 0;
};

} // namespace windows
