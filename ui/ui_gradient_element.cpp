#include "ui/ui_gradient_element.h"

namespace {

constexpr uint32_t side = 256;

// Distance from the centre along one axis; 0 in an open half.
uint32_t distance(uint32_t at, bool open_low, bool open_high)
{
    if (at < side / 2)
        return open_low ? 0 : side / 2 - 1 - at;
    return open_high ? 0 : at - side / 2;
}

} // namespace

bool ui_gradient_element_t::refresh()
{
    if (!changed)
        return false;
    ui_texture_t::lock_t lock(*get_texture(), side, side);
    if (!lock.pixels)
        return false;
    changed = false;

    // The fourth powers make the lines of equal weight squircles: 127^4 >> 20
    // is 248 at the middle of an edge, and the corners reach the full 256.
    uint32_t weights[side];
    for (uint32_t y = 0; y < side; ++y) {
        uint32_t dy = distance(y, open_edges & open_top, open_edges & open_bottom);
        uint32_t* out = lock.pixels + size_t{y} * lock.pitch;
        for (uint32_t x = 0; x < side; ++x) {
            uint32_t dx = distance(x, open_edges & open_left, open_edges & open_right);
            uint32_t t = (dx * dx * dx * dx + dy * dy * dy * dy) >> 20;
            weights[x] = t > 256 ? 256 : t;
        }
        for (uint32_t x = 0; x < side; ++x) {
            uint32_t t = weights[x];
            uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t inner = inner_colour >> shift & 0xFF, outer = outer_colour >> shift & 0xFF;
                pixel |= ((inner * (256 - t) + outer * t) >> 8) << shift;
            }
            out[x] = pixel;
        }
    }
    return true;
}
