/*
 * Lays out the icons from their count alone and gives top-left corners. One or two games get fixed
 * places with the panel hidden. From three on, equal steps of an angle run up a left leg, over a
 * half ellipse and down a right leg.
 */
#include "frontend/icon_ring.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int32_t area_x = 352, area_y = 288, area_width = 576, area_height = 512;
constexpr int32_t canvas_height = 960;

} // namespace

icon_ring_t icon_ring(uint32_t count)
{
    icon_ring_t ring;
    const int32_t n = int32_t(count);
    int32_t x0 = area_x, y0 = area_y, w = area_width, h = area_height;
    if (n <= 2) {
        ring.size = 256;
        ring.panel_shown = false;
        if (n == 1)
            ring.places.push_back({x0 + w / 2 - 128, y0});
        if (n == 2) {
            ring.places.push_back({x0 + w / 6 - 128, y0});
            ring.places.push_back({x0 + w - w / 6 - 128, y0});
        }
        return ring;
    }
    int32_t s;
    if (n == 3) {
        x0 += 32;
        w -= 64;
        h -= 256;
        y0 += 64;
        s = 208;
        ring.panel_shown = false;
    } else {
        if (n == 4) {
            h -= 128;
            y0 += 32;
        }
        // Four games give 512 / 3 = 170; from 20 on the side stays at 64.
        s = 512 / (n < 21 ? n / 3 + 2 : 8);
    }
    constexpr double pi = std::numbers::pi;
    // The gap left open at the bottom shrinks from pi at n = 3, where the angles are pi/2, pi and
    // 3pi/2, to pi/4 from n = 12.
    const double a0 = n <= 12 ? pi / 4 + (12 - n) * (3 * pi / 4) / 9 : pi / 4;
    const double step = (2 * pi - a0) / (n - 1);
    const double theta0 = a0 / 2;
    ring.size = s & ~1;
    const int32_t hs = s / 2;
    const int32_t rx = w / 2, ry = h / 2;
    const int32_t leg = canvas_height - (y0 + ry);
    const int32_t cx = x0 + rx - hs, cy = y0 + ry - hs;
    for (int32_t k = 0; k < n; ++k) {
        const double theta = k * step + theta0;
        double dx, dy;
        // At angle 0 a leg would reach the canvas bottom.
        if (theta < pi / 2) {
            dx = -rx;
            dy = (pi / 2 - theta) / (pi / 2) * leg;
        } else if (theta > 3 * pi / 2) {
            dx = rx;
            dy = (theta - 3 * pi / 2) / (pi / 2) * leg;
        } else {
            dx = -rx * std::sin(theta);
            dy = ry * std::cos(theta);
        }
        ring.places.push_back({cx + int32_t(dx), cy + int32_t(dy)});
    }
    return ring;
}
