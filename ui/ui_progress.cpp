/*
 * Arranges seven coloured boxes into a progress bar: the inner fills from the value and the size,
 * then the frame around them.
 */
#include "ui/ui_progress.h"

#include <algorithm>
#include <cmath>

namespace {

void place(ui_element_t& element, int32_t x, int32_t y, int32_t width, int32_t height)
{
    element.x = x;
    element.y = y;
    element.set_size(width, height);
}

} // namespace

ui_progress_t::ui_progress_t() : ui_compositor_t(100, 100)
{
    update();
}

void ui_progress_t::update()
{
    int32_t w = width, h = height;
    // The sign only selects the mode. A size beyond |value| = 1 is not limited here.
    auto done = int32_t(std::fabs(value) * float(w - 4));
    int32_t inner_width = std::max(w - 4, 1), inner_height = std::max(h - 4, 1);
    if (value >= 0) {
        // At width 104 and value 0.5, `done` is 50: the bar covers 2 to 53, the track 52 to 101,
        // and the marker 50 to 53 sits over the seam.
        place(bar, 2, 2, done + 2, inner_height);
        place(track, done + 2, 2, w - done - 4, inner_height);
        place(marker, done, 2, 4, inner_height);
    } else {
        // The pulse keeps the marker where the last fraction left it.
        int32_t half = w / 20;
        // The pulse is cut at both ends so that it stays inside the frame; at width 104 and value
        // -0.5 it covers 47 to 56.
        int32_t start = std::max(done + 2 - half, 2);
        int32_t end = std::min(done + 2 + half, w - 2);
        place(track, 2, 2, inner_width, inner_height);
        place(bar, start, 2, end - start, inner_height);
    }
    // The edges meet like a pinwheel, covering each corner once.
    place(top, 0, 0, inner_width, 4);
    place(bottom, 4, h - 4, inner_width, 4);
    place(left, 0, 4, 4, inner_height);
    place(right, w - 4, 0, 4, inner_height);
    changed = true;
    children = {&track, &bar, &marker, &top, &bottom, &left, &right};
}
