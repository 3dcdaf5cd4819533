#pragma once

// The filled shapes of slots 7-10 (the rounded rectangle and ellipse, the
// pie, the chord and the polygon) as templates over the destination depth;
// windows/gdi/depth_ops.cpp instantiates them.
//
// Each shape reduces to one or two spans per row, worked out in single
// precision in a fixed order (the same pixels on every host), and hands
// them to the outlined-span writer. A row's spans depend on that row alone
// and a writer remembers only its last span, so a clip piece scans just
// rows [top - 1, bottom] of its shape: the row above the piece gives the
// writer the state the full scan would have, the row below lets the
// writer finish the piece's last row. A shape a million rows tall so costs
// a clip piece only its own rows.

#include "windows/gdi/span_writer.h"

#include <cmath>

namespace windows {

namespace shape_detail {

// The rows of a shape's downward sequence [first, last] that one piece
// needs.
struct row_window_t {
    int64_t first;
    int64_t last;
};

inline row_window_t rows_for(int64_t first, int64_t last, const wintypes::rect_t& piece)
{
    return {std::max<int64_t>(first, int64_t(piece.top) - 1), std::min<int64_t>(last, piece.bottom)};
}

// A point seen from the ellipse's centre, with the slope of its ray.
struct ray_t {
    float dx, dy, slope;
};

// The column offset per row of the ray from the centre through a point;
// a point level with the centre counts as a thousandth of a row above it.
inline float ray_slope(float dx, float dy)
{
    return std::clamp(dx / (dy + -0.001f), -1000000.0f, 1000000.0f);
}

// The ellipse's spans on a row: [trunc(cx - w + 0.5), trunc(w + cx + 0.5))
// with w its half-width there.
struct ellipse_t {
    float a, b, k, b2, cx, cy;

    // The ellipse inscribed in the moved rectangle; differences and sums of
    // its sides are taken in 32 bits, as the guest's arithmetic wraps them.
    explicit ellipse_t(const wintypes::rect_t& r)
        : a(float(int32_t(uint32_t(r.right) - uint32_t(r.left))) * 0.5f),
          b(float(int32_t(uint32_t(r.bottom) - uint32_t(r.top))) * 0.5f),
          k(a / b),
          b2(b * b),
          cx(float(wrap_add(r.right, r.left)) * 0.5f),
          cy(float(wrap_add(r.bottom, r.top)) * 0.5f)
    {
    }

    float row_offset(int64_t y) const { return (float(y) + 0.5f) - cy; }
    // The ray through a moved point.
    ray_t ray(int32_t x, int32_t y) const
    {
        const float dx = float(x) - cx, dy = float(y) - cy;
        return {dx, dy, ray_slope(dx, dy)};
    }
    float half_width(float dy) const { return std::sqrt(b2 - dy * dy) * k; }
    int32_t left(float w) const { return trunc_i32((cx - w) + 0.5f); }
    int32_t right(float w) const { return trunc_i32((w + cx) + 0.5f); }
};

struct round_rect_t {
    int64_t top, bottom, mid;
    float a, k, b2, left_centre, right_centre, corner_row;
    // A corner height of 0 leaves the corner's half-width a on every row,
    // the plain rectangle, as a corner width of 0 gives.
    bool flat;

    void span(int64_t y, int32_t& left, int32_t& right) const
    {
        const float d = std::min((float(y) + 0.5f) - corner_row, 0.0f);
        const float h = flat ? a : std::sqrt(b2 - d * d) * k;
        left = trunc_i32((left_centre - h) + 0.5f);
        right = trunc_i32((h + right_centre) + 0.5f);
    }
};

// Two sequences meet in the middle: the upper half downwards, the lower
// half upwards from the bottom row, its rows mirrored. Neither is closed:
// their last rows have equal spans.
template <int D>
void draw_clipped(const bitmap_access_t<D>& access, const round_rect_t& shape, const shape_paint_t<D>& paint,
                        const wintypes::rect_t& piece)
{
    int32_t left, right;
    span_writer_t<D> upper(access, piece, paint);
    const row_window_t down = rows_for(shape.top, shape.mid - 1, piece);
    for (int64_t y = down.first; y <= down.last; ++y) {
        shape.span(y, left, right);
        upper.put_span(int32_t(y), left, right);
    }
    span_writer_t<D> lower(access, piece, paint);
    const int64_t mirror = shape.top + shape.bottom - 1;
    const row_window_t up = rows_for(mirror - (shape.mid - 1), shape.bottom - 1, piece);
    for (int64_t y = up.last; y >= up.first; --y) {
        shape.span(mirror - y, left, right);
        lower.put_span(int32_t(y), left, right);
    }
}

// The wedge code: one byte for the rows at or above the centre, one for
// those below; per byte a nibble for the first span and one for the
// second (0: none), each naming the span's left bound in bits 0-1 and its
// right bound in bits 2-3 (1 ray 1, 2 ray 2, else the ellipse's edge).
struct pie_t {
    ellipse_t ellipse;
    int64_t top, bottom;
    float slope1, slope2;
    uint16_t code;

    static int32_t bound(int32_t edge, int32_t ray1, int32_t ray2, uint32_t which, bool is_left)
    {
        if (which == 1)
            return is_left ? std::max(edge, ray1) : std::min(ray1 + 1, edge);
        if (which == 2)
            return is_left ? std::max(edge, ray2) : std::min(ray2 + 1, edge);
        return edge;
    }
};

template <int D>
void draw_clipped(const bitmap_access_t<D>& access, const pie_t& shape, const shape_paint_t<D>& paint,
                 const wintypes::rect_t& piece)
{
    const ellipse_t& e = shape.ellipse;
    const uint32_t upper_code = shape.code & 0xFF, lower_code = shape.code >> 8;
    span_writer_t<D> first(access, piece, paint), second(access, piece, paint);
    const row_window_t rows = rows_for(shape.top, shape.bottom - 1, piece);
    // The passage to the lower rows happens once, at the first row below
    // the centre; a window starting past it has passed it.
    bool lower = rows.first > shape.top && e.row_offset(rows.first - 1) > 0;
    for (int64_t y = rows.first; y <= rows.last; ++y) {
        const float dy = e.row_offset(y);
        if (dy > 0 && !lower) {
            lower = true;
            if (upper_code < 16 && lower_code >= 16) {
                // One chain splits at the centre column into two.
                const int32_t c = trunc_i32(e.cx + 0.5f);
                second.prev_left = std::max(first.prev_left, c);
                second.prev_right = std::max(first.prev_right, c);
                second.prev_y = first.prev_y;
                first.prev_left = std::min(first.prev_left, c);
                first.prev_right = std::min(first.prev_right, c);
            } else if (upper_code >= 16) {
                // Two chains join; the gap between them is outline.
                if (first.prev_right < second.prev_left)
                    first.put_pen(first.prev_y, first.prev_right, second.prev_left);
                first.prev_left = std::min(first.prev_left, second.prev_left);
                first.prev_right = std::max(first.prev_right, second.prev_right);
            }
        }
        const uint32_t code = dy > 0 ? lower_code : upper_code;
        if (code == 0)
            continue;
        const float w = e.half_width(dy);
        const float u1 = shape.slope1 * dy, u2 = shape.slope2 * dy;
        const int32_t xl = e.left(w), xr = e.right(w);
        const int32_t c1 = trunc_i32((u1 + e.cx) + 0.5f), c2 = trunc_i32((u2 + e.cx) + 0.5f);
        first.put_span(int32_t(y), pie_t::bound(xl, c1, c2, code & 3, true),
                       pie_t::bound(xr, c1, c2, (code >> 2) & 3, false));
        if (code >= 16)
            second.put_span(int32_t(y), pie_t::bound(xl, c1, c2, (code >> 4) & 3, true),
                            pie_t::bound(xr, c1, c2, (code >> 6) & 3, false));
    }
    first.close();
    if (lower_code >= 16)
        second.close();
}

// The chord's line through the two ends, column slope x row + offset + cx,
// and the side of it the segment keeps.
struct chord_t {
    ellipse_t ellipse;
    int64_t top, bottom;
    float slope, offset;
    bool right_side;
};

template <int D>
void draw_clipped(const bitmap_access_t<D>& access, const chord_t& shape, const shape_paint_t<D>& paint,
                   const wintypes::rect_t& piece)
{
    const ellipse_t& e = shape.ellipse;
    span_writer_t<D> writer(access, piece, paint);
    const row_window_t rows = rows_for(shape.top, shape.bottom - 1, piece);
    for (int64_t y = rows.first; y <= rows.last; ++y) {
        const float dy = e.row_offset(y);
        const float w = e.half_width(dy);
        const int32_t xl = e.left(w), xr = e.right(w);
        const int32_t xc = trunc_i32(((dy * shape.slope + shape.offset) + e.cx) + 0.5f);
        if (shape.right_side)
            writer.put_span(int32_t(y), std::max(xl, xc), xr);
        else
            writer.put_span(int32_t(y), xl, std::min(xc + 1, xr));
    }
    writer.close();
}

// Edge i runs from vertex i to vertex i + 1, the last back to vertex 0; its
// line's x at row y is slope x y + x0.
struct polygon_edge_t {
    float slope;
    float x0;
    int32_t y_min;
    int32_t y_max;

    bool horizontal() const { return y_min == y_max; }
    int32_t x_at(int64_t y) const { return trunc_i32((slope * float(y) + x0) + 0.5f); }
};

// Two chains of edges leave the top vertex, the left one through indexes
// `-direction`, the right one through `+direction`; each row is one span
// from the left chain to the right one, both columns included.
struct polygon_t {
    static constexpr uint32_t max_points = 16;

    polygon_edge_t edges[max_points];
    uint32_t count;
    int32_t direction;
    uint32_t left_edge, right_edge;
    int64_t top, bottom;

    // The next edge of a chain that is not horizontal; the search stops
    // after `count` steps.
    uint32_t next(uint32_t edge, int32_t delta) const
    {
        for (uint32_t steps = 0; steps < count; ++steps) {
            edge = uint32_t((int64_t(edge) + count + delta) % count);
            if (!edges[edge].horizontal())
                break;
        }
        return edge;
    }

    // The edge a chain stands on at row y: it leaves an edge after the row
    // of that edge's y_max, and an edge whose y_max lies behind the chain
    // is kept to the last row; each edge is passed at most once.
    uint32_t edge_at(uint32_t edge, int32_t delta, int64_t y) const
    {
        int64_t row = top;
        for (uint32_t steps = 0; steps < count; ++steps) {
            const int64_t leaves = edges[edge].y_max;
            if (leaves < row || leaves >= y)
                break;
            row = leaves + 1;
            edge = next(edge, delta);
        }
        return edge;
    }
};

template <int D>
void draw_clipped(const bitmap_access_t<D>& access, const polygon_t& shape, const shape_paint_t<D>& paint,
                     const wintypes::rect_t& piece)
{
    span_writer_t<D> writer(access, piece, paint);
    const row_window_t rows = rows_for(shape.top, shape.bottom, piece);
    uint32_t left = shape.edge_at(shape.left_edge, -shape.direction, rows.first);
    uint32_t right = shape.edge_at(shape.right_edge, shape.direction, rows.first);
    for (int64_t y = rows.first; y <= rows.last; ++y) {
        writer.put_span(int32_t(y), shape.edges[left].x_at(y), shape.edges[right].x_at(y) + 1);
        if (y == shape.edges[left].y_max)
            left = shape.next(left, -shape.direction);
        if (y == shape.edges[right].y_max)
            right = shape.next(right, shape.direction);
    }
    writer.close();
}

// The row [left, right) in pen: a polygon with no edge spanning two rows.
struct pen_row_t {
    int32_t y, left, right;
};

template <int D>
void draw_clipped(const bitmap_access_t<D>& access, const pen_row_t& row, const shape_paint_t<D>& paint,
                  const wintypes::rect_t& piece)
{
    span_writer_t<D>(access, piece, paint).put_pen(row.y, row.left, row.right);
}

} // namespace shape_detail

template <int D, class Shape>
void dc_t::draw_shape(const rect_t& bounds, const Shape& shape, const pen_handle_t& with_pen,
                      const brush_handle_t& with_brush)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || !with_pen || !with_brush)
        return;
    const shape_paint_t<D> paint = paint_for<D>(access, *with_pen.object(), *with_brush.object());
    for_each_piece(access, bounds,
                   [&](const rect_t& piece) { shape_detail::draw_clipped<D>(access, shape, paint, piece); });
}

template <int D>
void dc_t::round_rect_depth(const rect_t& rect, uint32_t ellipse_width, uint32_t ellipse_height, pen_handle_t with_pen,
                            brush_handle_t with_brush)
{
    const rect_t r = moved_by_origin(rect);
    // A negative width or corner size is taken as unsigned, as the guest's
    // conversion does.
    const int32_t width = int32_t(uint32_t(r.right) - uint32_t(r.left));
    const int32_t height = int32_t(uint32_t(r.bottom) - uint32_t(r.top));
    shape_detail::round_rect_t shape;
    shape.a = float(uint32_t(std::min(width, int32_t(ellipse_width)))) * 0.5f;
    const float b = float(uint32_t(std::min(height, int32_t(ellipse_height)))) * 0.5f;
    shape.left_centre = float(r.left) + shape.a;
    shape.right_centre = float(r.right) - shape.a;
    shape.corner_row = float(r.top) + b;
    shape.k = shape.a / b;
    shape.b2 = b * b;
    shape.flat = b == 0.0f;
    shape.top = r.top;
    shape.bottom = r.bottom;
    shape.mid = (int64_t(r.top) + r.bottom + 1) / 2;
    draw_shape<D>(r, shape, with_pen, with_brush);
}

// The wedge runs counter-clockwise on the screen from the ray through the
// first point to the ray through the second.
template <int D>
void dc_t::pie_depth(const rect_t& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, pen_handle_t with_pen,
                     brush_handle_t with_brush)
{
    const rect_t r = moved_by_origin(rect);
    shape_detail::pie_t shape{shape_detail::ellipse_t(r), r.top, r.bottom, 0, 0, 0};
    const shape_detail::ray_t ray1 = shape.ellipse.ray(wrap_add(x1, origin.x), wrap_add(y1, origin.y));
    const shape_detail::ray_t ray2 = shape.ellipse.ray(wrap_add(x2, origin.x), wrap_add(y2, origin.y));
    shape.slope1 = ray1.slope;
    shape.slope2 = ray2.slope;
    const bool below1 = ray1.dy > 0, below2 = ray2.dy > 0;
    const bool inside_half = shape.slope2 > shape.slope1;
    if (below1 == below2)
        shape.code = below1 ? (inside_half ? 0x0900 : 0xDB0F) : (inside_half ? 0x0006 : 0x0FE7);
    else
        shape.code = below1 ? 0x0D0E : 0x0B07;
    draw_shape<D>(r, shape, with_pen, with_brush);
}

// The segment between the chord and the arc that runs counter-clockwise
// from the first end to the second: right of the chord when the first end
// lies lower, or level with the second and a different point.
template <int D>
void dc_t::chord_depth(const rect_t& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, pen_handle_t with_pen,
                       brush_handle_t with_brush)
{
    const rect_t r = moved_by_origin(rect);
    shape_detail::chord_t shape{shape_detail::ellipse_t(r), r.top, r.bottom, 0, 0, false};
    const shape_detail::ellipse_t& e = shape.ellipse;
    const float a2 = e.a * e.a, p = a2 * e.b2;
    // Where the ray through a point meets the ellipse, from the centre.
    auto end_of = [&](int32_t x, int32_t y, float& end_x, float& end_y) {
        const shape_detail::ray_t ray = e.ray(wrap_add(x, origin.x), wrap_add(y, origin.y));
        const float q = ray.slope * ray.slope;
        const float across = std::sqrt(p / ((a2 / q) + e.b2));
        const float down = std::sqrt(p / ((q * e.b2) + a2));
        end_x = ray.dx < 0 ? -across : across;
        end_y = ray.dy < 0 ? -down : down;
    };
    float px1, py1, px2, py2;
    end_of(x1, y1, px1, py1);
    end_of(x2, y2, px2, py2);
    shape.slope = shape_detail::ray_slope(px2 - px1, py2 - py1);
    shape.offset = px1 - shape.slope * py1;
    shape.right_side = py1 > py2 || (py1 == py2 && px1 != px2);
    draw_shape<D>(r, shape, with_pen, with_brush);
}

// One span per row between the two chains: a polygon whose outline crosses
// a row more than twice is filled as if that row were convex.
template <int D>
void dc_t::polygon_depth(const int32_t* points, uint32_t count, pen_handle_t with_pen, brush_handle_t with_brush)
{
    if (count == 0 || count > shape_detail::polygon_t::max_points) {
        const bitmap_access_t<D> access(bitmap.holder());
        return;
    }
    int32_t xs[shape_detail::polygon_t::max_points], ys[shape_detail::polygon_t::max_points];
    for (uint32_t i = 0; i < count; ++i) {
        xs[i] = wrap_add(points[2 * i], origin.x);
        ys[i] = wrap_add(points[2 * i + 1], origin.y);
    }
    shape_detail::polygon_t shape;
    shape.count = count;
    uint32_t top_vertex = 0;
    int32_t min_x = xs[0], max_x = xs[0], max_y = ys[0];
    bool flat = true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t j = i + 1 == count ? 0 : i + 1;
        shape_detail::polygon_edge_t& edge = shape.edges[i];
        edge.slope = float(int32_t(uint32_t(xs[j]) - uint32_t(xs[i]))) /
                     (float(int32_t(uint32_t(ys[j]) - uint32_t(ys[i]))) + -0.001f);
        edge.x0 = float(xs[i]) - float(ys[i]) * edge.slope;
        edge.y_min = std::min(ys[i], ys[j]);
        edge.y_max = std::max(ys[i], ys[j]);
        flat = flat && edge.horizontal();
        if (ys[i] < ys[top_vertex])
            top_vertex = i;
        min_x = std::min(min_x, xs[i]);
        max_x = std::max(max_x, xs[i]);
        max_y = std::max(max_y, ys[i]);
    }
    const int32_t min_y = ys[top_vertex];
    const rect_t bounds{min_x, min_y, clamp_i32(int64_t(max_x) + 1), clamp_i32(int64_t(max_y) + 1)};
    if (flat) {
        // No edge spans two rows: the one row the vertices lie on, in pen.
        draw_shape<D>(bounds, shape_detail::pen_row_t{min_y, min_x, bounds.right}, with_pen, with_brush);
        return;
    }
    shape.top = min_y;
    shape.bottom = max_y;
    shape.direction = 1;
    const uint32_t backward = shape.next(top_vertex, -1);
    const uint32_t forward = shape.edges[top_vertex].horizontal() ? shape.next(top_vertex, 1) : top_vertex;
    const float below_top = float(min_y + 1);
    const float x_backward = shape.edges[backward].slope * below_top + shape.edges[backward].x0;
    const float x_forward = shape.edges[forward].slope * below_top + shape.edges[forward].x0;
    shape.left_edge = backward;
    shape.right_edge = forward;
    if (x_backward > x_forward) {
        shape.left_edge = forward;
        shape.right_edge = backward;
        shape.direction = -1;
    }
    draw_shape<D>(bounds, shape, with_pen, with_brush);
}

} // namespace windows
