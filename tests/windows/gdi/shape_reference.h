#pragma once

// A reference rasteriser of the lines, rectangles and filled shapes: each
// shape scanned whole, from its first row to its last, and painted pixel by
// pixel onto a grid of marks (pen, brush or untouched), with no clipping
// but the grid's edges and no word-wise runs. The drawing code, which
// scans only the rows of each clip piece and fills runs a word at a time,
// must give exactly these pixels inside the clip region.

#include "windows/gdi/span_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace shape_reference {

enum mark_t : uint8_t { untouched, pen, brush };

struct canvas_t {
    canvas_t(int32_t w, int32_t h, bool pen_drawn, bool brush_drawn)
        : width(w), height(h), draws_pen(pen_drawn), draws_brush(brush_drawn), marks(size_t(w) * size_t(h), untouched)
    {
    }

    void paint(int64_t x, int64_t y, mark_t mark)
    {
        if (mark == untouched || x < std::max<int64_t>(0, limit_left) || x >= std::min<int64_t>(width, limit_right) ||
            y < 0 || y >= height)
            return;
        if (mark == pen ? draws_pen : draws_brush)
            marks[size_t(y) * size_t(width) + size_t(x)] = mark;
    }
    mark_t at(int32_t x, int32_t y) const { return marks[size_t(y) * size_t(width) + size_t(x)]; }
    // Columns [left, right) of a row, only where the grid has them.
    template <class Mark>
    void paint_row(int64_t y, int64_t left, int64_t right, Mark mark_of)
    {
        if (y < 0 || y >= height)
            return;
        for (int64_t x = std::max<int64_t>(left, 0); x < std::min<int64_t>(right, width); ++x)
            paint(x, y, mark_of(x));
    }

    int32_t width, height;
    bool draws_pen, draws_brush;
    // Columns outside [limit_left, limit_right) are the shape's own clip.
    int64_t limit_left = INT64_MIN, limit_right = INT64_MAX;
    std::vector<mark_t> marks;
};

// One sequence of spans, by the rule's result: a span's end pixels and its
// columns outside the span before are pen, the rest brush; when the next
// span comes, the columns of this one outside it turn pen (all of them for
// an empty next span). The sequence starts as if after [0, 0) at row 0.
struct sequence_t {
    explicit sequence_t(canvas_t& on) : canvas(on) {}

    void put(int64_t y, int64_t left, int64_t right)
    {
        canvas.paint_row(prev_y, prev_left, prev_right, [&](int64_t x) { return x >= left && x < right ? untouched : pen; });
        if (left < right)
            canvas.paint_row(y, left, right, [&](int64_t x) {
                const bool outside = x < prev_left || x >= prev_right;
                return x == left || x == right - 1 || outside ? pen : brush;
            });
        prev_left = left;
        prev_right = right;
        prev_y = y;
    }
    void close() { canvas.paint_row(prev_y, prev_left, prev_right, [](int64_t) { return pen; }); }

    canvas_t& canvas;
    int64_t prev_left = 0, prev_right = 0, prev_y = 0;
};

inline int32_t wrap(int64_t a, int64_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t trunc(float value) { return windows::trunc_i32(value); }

struct origin_t {
    int32_t x = 0, y = 0;
};

// From (x0, y0), drawn, to (x1, y1), not drawn; pixel k's minor coordinate
// is floor((m0 x 2^31 + k x step) / 2^31).
inline void line(canvas_t& canvas, origin_t o, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int64_t X0 = wrap(x0, o.x), Y0 = wrap(y0, o.y), X1 = wrap(x1, o.x), Y1 = wrap(y1, o.y);
    const bool y_major = std::llabs(Y1 - Y0) >= std::llabs(X1 - X0);
    const int64_t M0 = y_major ? Y0 : X0, M1 = y_major ? Y1 : X1, m0 = y_major ? X0 : Y0, m1 = y_major ? X1 : Y1;
    const int64_t n = std::llabs(M1 - M0);
    if (n == 0)
        return;
    const int64_t step = (m1 - m0) * (int64_t(1) << 31) / n;
    const int64_t direction = M0 <= M1 ? 1 : -1;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t M = M0 + k * direction;
        const int64_t m = (m0 * (int64_t(1) << 31) + k * step) >> 31;
        canvas.paint(y_major ? m : M, y_major ? M : m, pen);
    }
}

inline void rectangle(canvas_t& canvas, origin_t o, int32_t l, int32_t t, int32_t r, int32_t b, int32_t pen_width)
{
    const int64_t w = pen_width >= 2 ? pen_width : 1;
    const int64_t L = int64_t(wrap(l, o.x)) - w / 2, T = int64_t(wrap(t, o.y)) - w / 2;
    const int64_t R = int64_t(wrap(r, o.x)) + (w - 1) / 2, B = int64_t(wrap(b, o.y)) + (w - 1) / 2;
    for (int64_t y = std::max<int64_t>(T, 0); y < std::min<int64_t>(B, canvas.height); ++y)
        canvas.paint_row(y, L, R, [&](int64_t x) {
            const bool inside = x >= L + w && x < R - w && y >= T + w && y < B - w;
            return inside ? brush : pen;
        });
}

// The ellipse inscribed in a moved rectangle, in the shapes' order of
// single-precision operations.
struct ellipse_t {
    ellipse_t(int32_t L, int32_t T, int32_t R, int32_t B)
    {
        a = float(int32_t(uint32_t(R) - uint32_t(L))) * 0.5f;
        b = float(int32_t(uint32_t(B) - uint32_t(T))) * 0.5f;
        k = a / b;
        b2 = b * b;
        cx = float(wrap(R, L)) * 0.5f;
        cy = float(wrap(B, T)) * 0.5f;
    }
    float a, b, k, b2, cx, cy;
};

inline float clamp_slope(float value) { return std::clamp(value, -1000000.0f, 1000000.0f); }

inline void round_rect(canvas_t& canvas, origin_t o, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t width,
                       uint32_t height)
{
    const int32_t L = wrap(l, o.x), T = wrap(t, o.y), R = wrap(r, o.x), B = wrap(b, o.y);
    const float a = float(uint32_t(std::min(int32_t(uint32_t(R) - uint32_t(L)), int32_t(width)))) * 0.5f;
    const float bb = float(uint32_t(std::min(int32_t(uint32_t(B) - uint32_t(T)), int32_t(height)))) * 0.5f;
    const float cl = float(L) + a, cr = float(R) - a, cy = float(T) + bb, k = a / bb, b2 = bb * bb;
    const int64_t mid = (int64_t(T) + B + 1) / 2;
    sequence_t upper(canvas), lower(canvas);
    for (int64_t y = T; y < mid; ++y) {
        const float d = std::min((float(y) + 0.5f) - cy, 0.0f);
        const float h = bb == 0 ? a : std::sqrt(b2 - d * d) * k;
        const int32_t xl = trunc((cl - h) + 0.5f), xr = trunc((h + cr) + 0.5f);
        upper.put(y, xl, xr);
        lower.put(int64_t(T) + B - 1 - y, xl, xr);
    }
}

inline void pie(canvas_t& canvas, origin_t o, int32_t l, int32_t t, int32_t r, int32_t b, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2)
{
    const int32_t L = wrap(l, o.x), T = wrap(t, o.y), R = wrap(r, o.x), B = wrap(b, o.y);
    const ellipse_t e(L, T, R, B);
    const float dx1 = float(wrap(x1, o.x)) - e.cx, dy1 = float(wrap(y1, o.y)) - e.cy;
    const float dx2 = float(wrap(x2, o.x)) - e.cx, dy2 = float(wrap(y2, o.y)) - e.cy;
    const float t1 = clamp_slope(dx1 / (dy1 + -0.001f)), t2 = clamp_slope(dx2 / (dy2 + -0.001f));
    uint32_t code;
    if ((dy1 > 0) == (dy2 > 0))
        code = dy1 > 0 ? (t2 > t1 ? 0x0900 : 0xDB0F) : (t2 > t1 ? 0x0006 : 0x0FE7);
    else
        code = dy1 > 0 ? 0x0D0E : 0x0B07;
    const uint32_t upper_code = code & 0xFF, lower_code = code >> 8;
    sequence_t first(canvas), second(canvas);
    bool lower = false;
    for (int64_t y = T; y < B; ++y) {
        const float dy = (float(y) + 0.5f) - e.cy;
        if (dy > 0 && !lower) {
            lower = true;
            if (upper_code < 16 && lower_code >= 16) {
                const int64_t c = trunc(e.cx + 0.5f);
                second.prev_left = std::max(first.prev_left, c);
                second.prev_right = std::max(first.prev_right, c);
                second.prev_y = first.prev_y;
                first.prev_left = std::min(first.prev_left, c);
                first.prev_right = std::min(first.prev_right, c);
            } else if (upper_code >= 16) {
                canvas.paint_row(first.prev_y, first.prev_right, second.prev_left, [](int64_t) { return pen; });
                first.prev_left = std::min(first.prev_left, second.prev_left);
                first.prev_right = std::max(first.prev_right, second.prev_right);
            }
        }
        const uint32_t byte = dy > 0 ? lower_code : upper_code;
        if (byte == 0)
            continue;
        const float w = std::sqrt(e.b2 - dy * dy) * e.k;
        const int32_t xl = trunc((e.cx - w) + 0.5f), xr = trunc((w + e.cx) + 0.5f);
        const int32_t c1 = trunc((t1 * dy + e.cx) + 0.5f), c2 = trunc((t2 * dy + e.cx) + 0.5f);
        auto left_of = [&](uint32_t n) { return n == 1 ? std::max(xl, c1) : n == 2 ? std::max(xl, c2) : xl; };
        auto right_of = [&](uint32_t n) { return n == 1 ? std::min(c1 + 1, xr) : n == 2 ? std::min(c2 + 1, xr) : xr; };
        first.put(y, left_of(byte & 3), right_of((byte >> 2) & 3));
        if (byte >= 16)
            second.put(y, left_of((byte >> 4) & 3), right_of((byte >> 6) & 3));
    }
    first.close();
    if (lower_code >= 16)
        second.close();
}

inline void chord(canvas_t& canvas, origin_t o, int32_t l, int32_t t, int32_t r, int32_t b, int32_t x1, int32_t y1,
                  int32_t x2, int32_t y2)
{
    const int32_t L = wrap(l, o.x), T = wrap(t, o.y), R = wrap(r, o.x), B = wrap(b, o.y);
    const ellipse_t e(L, T, R, B);
    const float a2 = e.a * e.a, p = a2 * e.b2;
    float ends[2][2];
    const int32_t points[2][2] = {{x1, y1}, {x2, y2}};
    for (int i = 0; i < 2; ++i) {
        const float dx = float(wrap(points[i][0], o.x)) - e.cx, dy = float(wrap(points[i][1], o.y)) - e.cy;
        const float q = clamp_slope(dx / (dy + -0.001f)) * clamp_slope(dx / (dy + -0.001f));
        const float X = std::sqrt(p / ((a2 / q) + e.b2)), Y = std::sqrt(p / ((q * e.b2) + a2));
        ends[i][0] = dx < 0 ? -X : X;
        ends[i][1] = dy < 0 ? -Y : Y;
    }
    const float s = clamp_slope((ends[1][0] - ends[0][0]) / ((ends[1][1] - ends[0][1]) + -0.001f));
    const float c = ends[0][0] - s * ends[0][1];
    const bool right_side = ends[0][1] > ends[1][1] || (ends[0][1] == ends[1][1] && ends[0][0] != ends[1][0]);
    sequence_t sequence(canvas);
    for (int64_t y = T; y < B; ++y) {
        const float dy = (float(y) + 0.5f) - e.cy;
        const float w = std::sqrt(e.b2 - dy * dy) * e.k;
        const int32_t xl = trunc((e.cx - w) + 0.5f), xr = trunc((w + e.cx) + 0.5f);
        const int32_t xc = trunc(((dy * s + c) + e.cx) + 0.5f);
        if (right_side)
            sequence.put(y, std::max(xl, xc), xr);
        else
            sequence.put(y, xl, std::min(xc + 1, xr));
    }
    sequence.close();
}

// Pairs (x, y); at most 16.
inline void polygon(canvas_t& canvas, origin_t o, const std::vector<int32_t>& points)
{
    const size_t n = points.size() / 2;
    if (n == 0)
        return;
    std::vector<int64_t> X(n), Y(n);
    for (size_t i = 0; i < n; ++i) {
        X[i] = wrap(points[2 * i], o.x);
        Y[i] = wrap(points[2 * i + 1], o.y);
    }
    struct edge_t {
        float slope, x0;
        int64_t y_min, y_max;
    };
    std::vector<edge_t> edges(n);
    size_t top = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        edges[i].slope = float(int32_t(uint32_t(X[j]) - uint32_t(X[i]))) /
                         (float(int32_t(uint32_t(Y[j]) - uint32_t(Y[i]))) + -0.001f);
        edges[i].x0 = float(X[i]) - float(Y[i]) * edges[i].slope;
        edges[i].y_min = std::min(Y[i], Y[j]);
        edges[i].y_max = std::max(Y[i], Y[j]);
        if (Y[i] < Y[top])
            top = i;
    }
    const int64_t min_y = Y[top], max_y = *std::max_element(Y.begin(), Y.end());
    // The polygon's bounding columns cut the lines of edges that turn back,
    // and no shape drawn after it on the same canvas.
    struct limits_t {
        canvas_t& canvas;
        ~limits_t() { canvas.limit_left = INT64_MIN, canvas.limit_right = INT64_MAX; }
    } const own_limits{canvas};
    canvas.limit_left = *std::min_element(X.begin(), X.end());
    canvas.limit_right = *std::max_element(X.begin(), X.end()) + 1;
    if (min_y == max_y) {
        const int64_t min_x = *std::min_element(X.begin(), X.end()), max_x = *std::max_element(X.begin(), X.end());
        canvas.paint_row(min_y, min_x, max_x + 1, [](int64_t) { return pen; });
        return;
    }
    auto step = [&](size_t edge, int delta) {
        do
            edge = (edge + (delta > 0 ? 1 : n - 1)) % n;
        while (edges[edge].y_min == edges[edge].y_max);
        return edge;
    };
    const size_t backward = step(top, -1);
    const size_t forward = edges[top].y_min == edges[top].y_max ? step(top, 1) : top;
    const float r = float(min_y + 1);
    int d = 1;
    size_t left = backward, right = forward;
    if (edges[backward].slope * r + edges[backward].x0 > edges[forward].slope * r + edges[forward].x0) {
        left = forward;
        right = backward;
        d = -1;
    }
    sequence_t sequence(canvas);
    for (int64_t y = min_y; y <= max_y; ++y) {
        const int32_t xl = trunc((edges[left].slope * float(y) + edges[left].x0) + 0.5f);
        const int32_t xr = trunc((edges[right].slope * float(y) + edges[right].x0) + 0.5f) + 1;
        sequence.put(y, xl, xr);
        if (y == edges[left].y_max)
            left = step(left, -d);
        if (y == edges[right].y_max)
            right = step(right, d);
    }
    sequence.close();
}

} // namespace shape_reference
