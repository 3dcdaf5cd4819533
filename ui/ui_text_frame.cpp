// The frames a text element draws around its text: square, or rounded with
// anti-aliased arcs (buttons and tabs).

#include <algorithm>
#include <cmath>

#include "ui/ui_text_element.h"

namespace {

// A row of the locked texture with writes outside it dropped, each column
// written together with its mirror image.
struct mirrored_row_t {
    uint32_t* pixels;
    int32_t width;

    void put(int32_t column, uint32_t value) const
    {
        if (column >= 0 && column < width)
            pixels[column] = value;
        int32_t mirror = width - 1 - column;
        if (mirror >= 0 && mirror < width)
            pixels[mirror] = value;
    }
    void fill(int32_t from, int32_t to, uint32_t value) const // [from, to)
    {
        for (int32_t column = from; column < to; ++column)
            put(column, value);
    }
};

// f/256 of `over` on `under`, channel by channel.
uint32_t mix(uint32_t under, uint32_t over, uint32_t f)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= (((under >> shift & 0xFF) * (256 - f) + (over >> shift & 0xFF) * f) / 256) << shift;
    return result;
}

} // namespace

void ui_text_element_t::draw_square_frame(uint32_t* pixels, uint32_t pitch, int32_t w, int32_t h)
{
    int32_t b = border_width;
    for (int32_t r = 0; r < h; ++r) {
        mirrored_row_t row{pixels + size_t(r) * pitch, w};
        if (r < b || r >= h - b)
            row.fill(0, w, border_colour);
        else
            row.fill(0, std::min(b, w), border_colour);
    }
}

void ui_text_element_t::draw_rounded_frame(uint32_t* pixels, uint32_t pitch, int32_t w, int32_t h)
{
    int32_t b = border_width;
    int32_t outer = corner_radius < b ? b : std::min(corner_radius, std::min(width, height) / 2);
    int32_t inner = std::max(outer - b / 2, 0);
    uint32_t border_alpha = border_colour >> 24;
    for (int32_t r = 0; r < h; ++r) {
        int32_t rr = square_bottom || r <= h / 2 ? r : h - 1 - r;
        mirrored_row_t row{pixels + size_t(r) * pitch, w};
        int32_t s = 0;
        if (rr < outer) {
            // Cut the corner away outside the arc; the texel the arc passes
            // through keeps the share of it that lies inside.
            double d = (outer - rr) - 0.5;
            double xo = outer - std::sqrt(double(outer) * outer - d * d);
            auto m = int32_t(std::floor(xo));
            auto f = uint32_t(std::floor((xo - m) * 256));
            uint32_t alpha = border_alpha ? std::min((border_alpha + 1) * (256 - f) >> 8, 255u) : 0;
            row.fill(0, m, 0);
            row.put(m, alpha << 24 | (border_colour & 0x00FFFFFF));
            s = m + 1;
        }
        if (rr < b || (square_bottom && r >= h - b)) {
            row.fill(s, w - s, border_colour);
        } else if (s == 0 && rr >= inner + b && rr >= outer) {
            row.fill(0, b, border_colour);
        } else {
            double d = (inner + b - rr) - 0.5;
            double xi = b + inner - std::sqrt(std::max(double(inner) * inner - d * d, 0.0));
            auto m = int32_t(std::floor(xi));
            row.fill(s, m, border_colour);
            row.put(std::max(s, m), mix(background, border_colour, uint32_t(std::floor((xi - m) * 256))));
        }
    }
}
