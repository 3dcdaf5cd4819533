/*
 * Draws laid-out text one pixel at a time into a caller's grid. `draw` moves the rectangle to
 * surface coordinates, places each row by the alignment flags and cuts it to the clip pieces;
 * `draw_row` then walks the row's characters for one such piece, and `set` stores the pixels that
 * pass `inside`. Font and grid are held by reference, so both must outlive the struct. Which
 * characters a row holds and how wide it is arrive already decided in `rows`.
 */
#pragma once

// The text primitive's rules written pixel by pixel, on a grid of pixel
// values: what slot 11 must draw.

#include "windows/gdi/font.h"

#include <algorithm>
#include <string>
#include <vector>

namespace windows_test {

using row_t = windows::font_t::row_entry_t;
using wintypes::point_t;
using wintypes::rect_t;
using windows::glyph_t;

struct text_reference_t {
    // The grid is `width` pixels a row, every pixel of the surface.
    const windows::font_t& font;
    std::vector<uint32_t>& grid;
    int32_t width;
    uint32_t text_pixel, back_pixel;
    bool opaque;

    // No bounds are checked here: draw_row calls this only for points inside its piece, so the
    // clip pieces have to lie within the grid. At width 100 the point (5, 2) is entry 205.
    void set(int32_t x, int32_t y, uint32_t value) { grid[size_t(y) * size_t(width) + size_t(x)] = value; }

    static bool inside(const rect_t& p, int64_t x, int64_t y)
    {
        return x >= p.left && x < p.right && y >= p.top && y < p.bottom;
    }

    // Rows first_row on of the layout inside `rect` (logical), the clip
    // given as its pieces in surface coordinates.
    void draw(const std::u16string& text, rect_t rect, uint32_t flags, const std::vector<row_t>& rows,
              uint32_t first_row, point_t origin, const std::vector<rect_t>& clip)
    {
        if (rect.empty())
            return;
        const rect_t r{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
        const int32_t h = font.height(), H = r.bottom - r.top;
        // Rounds up, so a row cut by the bottom edge counts too: H = 20 and h = 8 give 27 / 8 = 3
        // rows.
        const uint32_t fit = (uint32_t(H) + uint32_t(h) - 1) / uint32_t(h);
        const size_t end = std::min<size_t>(first_row + fit, rows.size());
        for (size_t i = first_row; i < end; ++i) {
            const row_t& row = rows[i];
            int32_t x0 = r.left, x1 = r.left + row.width, y0 = r.top + int32_t(i - first_row) * h, y1 = y0 + h;
            using namespace windows::draw_text_flags;
        // With left 10, right 50 and a width of 15, d is 12 and the row spans 22 to 37. A row
        // wider than the rectangle gets a negative d.
        if (flags & dt_center) {
                const int32_t d = (r.right - x1) / 2;
                x0 += d;
                x1 += d;
            } else if (flags & dt_right) {
                x1 = r.right;
                x0 = r.right - row.width;
            }
            if (flags & dt_vcenter) {
                y0 += (H - h) / 2;
                y1 += (H - h) / 2;
            } else if (flags & dt_bottom) {
                y0 += H - h;
                y1 += H - h;
            }
            // x0 and y0 are also where draw_row starts the pen, so clamping them moves the text: a
            // centred row too wide for the rectangle begins at its left edge, not before it.
            if (!(flags & dt_noclip)) {
                x0 = std::max(x0, r.left);
                x1 = std::min(x1, r.right);
                y0 = std::max(y0, r.top);
                y1 = std::min(y1, r.bottom);
            }
            for (const rect_t& span : clip) {
                const rect_t p{std::max(span.left, x0), std::max(span.top, y0), std::min(span.right, x1),
                               std::min(span.bottom, y1)};
                if (!p.empty())
                    draw_row(text, flags, row, x0, y0, p);
            }
        }
    }

    void draw_row(const std::u16string& text, uint32_t flags, const row_t& row, int32_t pen, int32_t top,
                  const rect_t& p)
    {
        using namespace windows::draw_text_flags;
        // Positions last + 1 to last + 3 stand for the dots.
        const uint32_t e = row.ellipsis ? 3 : 0;
        if (row.first > row.last + e || pen >= p.right)
            return;
        bool prefix = false, literal = false;
        for (uint32_t k = row.first;;) {
            const char16_t ch = k > row.last ? u'.' : k < text.size() ? text[k] : u'\0';
            // In "a&&b&c" the first & makes the second literal and the third marks c for
            // underlining; neither marker moves the pen. A & that ends the text is drawn as
            // itself.
            if (ch == '&' && !(flags & dt_noprefix) && !literal && k + 1 < text.size()) {
                (text[k + 1] == '&' ? literal : prefix) = true;
                if (++k > row.last + e)
                    return;
                continue;
            }
            const glyph_t& g = font.glyph(ch);
            const int32_t gx = pen + g.x_offset;
            if (ch != '\n' && ch != '\r' && g.width >= 1 && g.height >= 1 && gx + g.width > p.left &&
                top + g.height > p.top) {
                const int32_t bytes = (g.width + 7) / 8;
                const int32_t rows = opaque ? font.height() : g.height;
                for (int32_t y = top; y < top + rows; ++y)
                    for (int32_t x = gx; x < gx + 8 * bytes; ++x) {
                        if (!inside(p, x, y))
                            continue;
                        const int32_t u = x - gx, v = y - top;
                        // Rows below the glyph's own height have no image data, so the height test
                        // comes first. With two bytes a row, u = 10 reads the second byte, shifted
                        // by 7 - 2 = 5.
                        const bool ink = v < g.height && (font.image(g)[v * bytes + u / 8] >> (7 - u % 8)) & 1;
                        if (ink)
                            set(x, y, text_pixel);
                        else if (opaque)
                            set(x, y, back_pixel);
                    }
                if (prefix && !(flags & dt_hideprefix)) {
                    prefix = false;
                    const int32_t u = top + font.ascent() + 1;
                    for (int32_t x = gx; x < gx + g.advance; ++x)
                        if (inside(p, x, u))
                            set(x, u, text_pixel);
                }
            }
            literal = false;
            if (++k > row.last + e)
                return;
            pen += g.advance;
            if (pen >= p.right)
                return;
        }
    }
};

} // namespace windows_test
