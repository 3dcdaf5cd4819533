/*
 * Draws laid-out rows of text into a bitmap of depth D. draw_text_depth takes the DC's bitmap and
 * font, turns the colours into pixel values, aligns each row's box in the rectangle and hands it
 * to for_each_piece; draw_row then walks the row's units for one piece, and draw_glyph writes the
 * pixels of each glyph image. One setup is shared by all of them, and for opaque text make_nibbles
 * has to run before the first glyph, as whole image bytes are copied from its table.
 */
#pragma once

// Slot 11, the text primitive, as a template over the destination depth;
// windows/gdi/depth_ops.cpp instantiates it into the operation table. It
// draws rows that font_t::layout_text (or the edit control) made, in the
// DC's font, inside the frame of the fill primitives.

#include "windows/gdi/fill_primitives.h"
#include "windows/gdi/font.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace text_detail {

using namespace draw_text_flags;

// What one call draws with, shared by its rows and pieces.
template <int D>
struct text_setup_t {
    // The reference members point at objects of draw_text_depth and its caller, so a setup must
    // not outlive that call.
    const bitmap_access_t<D>& access;
    const font_t& font;
    const zul::string_t<char16_t>& text;
    uint32_t flags;
    bool opaque;
    uint32_t text_pixel;
    // Stays 0 and is not read when the text is transparent.
    uint32_t back_pixel;
    const run_pattern_t<D>& underline;
    // Opaque, from 8 bits on: the four pixels of each 4-bit ink pattern,
    // leftmost first, so that a whole image byte is two copies.
    uint8_t nibbles[16][4 * (D + 7) / 8];

    // Bit 3 of n is the leftmost pixel: n = 5 (0101b) gives back, text, back, text. Below 8 bits a
    // pixel has no byte of its own, so the table is left unused there.
    void make_nibbles()
    {
        if constexpr (D >= 8)
            for (uint32_t n = 0; n < 16; ++n)
                for (uint32_t k = 0; k < 4; ++k)
                    depth_t<D>::store(nibbles[n], k, (n << k) & 8 ? text_pixel : back_pixel);
    }
};

// One glyph's image rows inside the piece, 8 columns a byte from gx; in
// opaque mode the rows below the image, down to the cell, are zero rows.
template <int D, bool opaque>
void draw_glyph(const text_setup_t<D>& setup, const glyph_t& g, int32_t gx, int32_t top, const wintypes::rect_t& piece)
{
    const uint32_t row_bytes = uint32_t(g.width + 7) / 8;
    const int64_t rows = opaque ? setup.font.height() : g.height;
    const int32_t bottom = int32_t(std::min<int64_t>(piece.bottom, int64_t(top) + rows));
    const uint8_t* image = setup.font.image(g);
    // The bytes that reach the piece's columns.
    const int64_t first_byte = std::max<int64_t>(0, (int64_t(piece.left) - gx) / 8);
    // Rounded up, so that a byte partly inside the piece is included. With gx = 10 and a piece of
    // columns 27 to 29 (right = 30), first_byte is 2 and end_byte 3; byte 2 starts at column 26,
    // and from = 1 and to = 4 pick out the three columns.
    const int64_t end_byte = std::min<int64_t>(row_bytes, (int64_t(piece.right) - gx + 7) / 8);
    const uint32_t text_pixel = setup.text_pixel, back_pixel = setup.back_pixel;
    for (int32_t y = std::max(top, piece.top); y < bottom; ++y) {
        uint8_t* row = setup.access.row(uint32_t(y));
        const int32_t image_row = y - top;
        // Null happens only in opaque mode, below the image, where the zero byte paints background
        // down to the cell's end.
        const uint8_t* bits = image_row < g.height ? image + size_t(image_row) * row_bytes : nullptr;
        for (int64_t b = first_byte; b < end_byte; ++b) {
            const uint32_t byte = bits ? bits[b] : 0;
            if (!opaque && !byte)
                continue;
            const int64_t x0 = gx + 8 * b;
            const int32_t from = int32_t(std::max<int64_t>(0, piece.left - x0));
            const int32_t to = int32_t(std::min<int64_t>(8, piece.right - x0));
            if constexpr (opaque && D >= 8) {
                // Only a byte wholly inside the piece may be copied at once; one cut by an edge
                // goes through the pixel loop below.
                if (from == 0 && to == 8) {
                    constexpr size_t half = 4 * D / 8;
                    uint8_t* at = row + size_t(x0) * (D / 8);
                    std::memcpy(at, setup.nibbles[byte >> 4], half);
                    std::memcpy(at + half, setup.nibbles[byte & 15], half);
                    continue;
                }
            }
            for (int32_t k = from; k < to; ++k) {
                const bool ink = (byte << k) & 0x80;
                if (opaque)
                    depth_t<D>::store(row, uint32_t(x0 + k), ink ? text_pixel : back_pixel);
                else if (ink)
                    depth_t<D>::store(row, uint32_t(x0 + k), text_pixel);
            }
        }
    }
}

// Row `entry` into one piece, from its first unit, the pen at `pen` and the
// glyph cells hanging from `top`.
template <int D>
void draw_row(const text_setup_t<D>& setup, const font_row_entry_t& entry, int32_t pen, int32_t top,
              const wintypes::rect_t& piece)
{
    // The dots have no units in the text: they take the three indices after last, so last = 2
    // gives end = 5 and 3, 4 and 5 read as '.'.
    const uint64_t end = uint64_t(entry.last) + (entry.ellipsis ? 3 : 0);
    if (entry.first > end || pen >= piece.right)
        return;
    const zul::string_t<char16_t>& text = setup.text;
    const uint64_t length = text.size();
    const bool prefixes = !(setup.flags & dt_noprefix);
    bool underline = false, literal = false;
    int64_t x = pen;
    for (uint64_t k = entry.first;;) {
        const char16_t c = k > entry.last ? u'.' : k < length ? text[k] : u'\0';
        // "a&&b" draws a&b: the first '&' sets literal, which lets the second through as an
        // ordinary unit. Any other unit after a '&' raises underline instead. The '&' itself never
        // moves x.
        if (c == '&' && prefixes && !literal && k + 1 < length) {
            if (text[k + 1] == '&')
                literal = true;
            else
                underline = true;
            if (++k > end)
                return;
            continue;
        }
        const glyph_t& g = setup.font.glyph(c);
        const int64_t gx = x + g.x_offset;
        // CR and LF draw nothing, but still move x by their advance below, which agrees with the
        // width that layout_text summed.
        if (c != '\n' && c != '\r' && g.width >= 1 && g.height >= 1 && gx + g.width > piece.left &&
            int64_t(top) + g.height > piece.top) {
            if (setup.opaque)
                draw_glyph<D, true>(setup, g, int32_t(gx), top, piece);
            else
                draw_glyph<D, false>(setup, g, int32_t(gx), top, piece);
            if (underline && !(setup.flags & dt_hideprefix)) {
                underline = false;
                const int64_t u = int64_t(top) + setup.font.ascent() + 1;
                if (u >= piece.top && u < piece.bottom && g.advance >= 1)
                    fill_row_span<D>(setup.access.row(uint32_t(u)), setup.access.stride(),
                                     int32_t(std::max<int64_t>(gx, piece.left)),
                                     int32_t(std::min<int64_t>(gx + g.advance, piece.right)), setup.underline);
            }
        }
        // Holds for one unit only; in "&&&x" the third '&' is a prefix again.
        literal = false;
        if (++k > end)
            return;
        x += g.advance;
        if (x >= piece.right)
            return;
    }
}

} // namespace text_detail

template <int D>
void dc_t::draw_text_depth(const rect_t& rect, const zul::string_t<char16_t>& text,
                           std::vector<font_row_entry_t>& lines, uint32_t first_line, uint32_t flags)
{
    using namespace text_detail;
    const bitmap_access_t<D> access(bitmap.holder());
    const font_t* selected = font.object();
    // The height test also keeps the division by h below from dividing by zero.
    if (!access || rect.empty() || !selected || selected->height() < 1)
        return;
    const rect_t r = moved_by_origin(rect);
    const std::vector<uint32_t>& colors = access.bitmap().colors;
    const bool opaque = bk_mode == 2;
    const uint32_t text_pixel = depth_t<D>::value(text_color, colors);
    const run_pattern_t<D> underline(text_pixel);
    text_setup_t<D> setup{access,  *selected, text, flags, opaque, text_pixel,
                          opaque ? depth_t<D>::value(bk_color, colors) : 0, underline, {}};
    if (opaque)
        setup.make_nibbles();
    const int64_t h = selected->height(), H = int64_t(r.bottom) - r.top;
    // Rows that start within the rectangle's height, the last perhaps cut: H = 50 and h = 16 give
    // 4, at offsets 0, 16, 32 and 48.
    const uint64_t fit = (uint64_t(H) + uint64_t(h) - 1) / uint64_t(h);
    const uint64_t end = std::min<uint64_t>(uint64_t(first_line) + uint32_t(fit), lines.size());
    for (uint64_t i = first_line; i < end; ++i) {
        const font_row_entry_t& entry = lines[i];
        int64_t x0 = r.left, x1 = int64_t(r.left) + entry.width;
        int64_t y0 = r.top + int64_t(i - first_line) * h, y1 = y0 + h;
        // Half the free room goes to the left: a rectangle from 10 to 110 and a width of 41 give d
        // = 29 and a box from 39 to 80. A row wider than the rectangle gets a negative d.
        if (flags & dt_center) {
            const int64_t d = (r.right - x1) / 2;
            x0 += d;
            x1 += d;
        } else if (flags & dt_right) {
            x1 = r.right;
            x0 = int64_t(r.right) - entry.width;
        }
        // The shift is worked out for a single row and applied alike to each: H = 50 and h = 16
        // move it down by 17, or by 34 for the bottom.
        if (flags & dt_vcenter) {
            y0 += (H - h) / 2;
            y1 += (H - h) / 2;
        } else if (flags & dt_bottom) {
            y0 += H - h;
            y1 += H - h;
        }
        if (!(flags & dt_noclip)) {
            x0 = std::max<int64_t>(x0, r.left);
            x1 = std::min<int64_t>(x1, r.right);
            y0 = std::max<int64_t>(y0, r.top);
            y1 = std::min<int64_t>(y1, r.bottom);
        }
        auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        const rect_t box{clamp(x0), clamp(y0), clamp(x1), clamp(y1)};
        // Each piece walks the row again from its first unit with the same pen, so the pieces do
        // not depend on each other's order.
        for_each_piece(access, box, [&](const rect_t& piece) { draw_row(setup, entry, box.left, box.top, piece); });
    }
}

} // namespace windows
