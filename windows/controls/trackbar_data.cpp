#include "windows/controls/trackbar_data.h"

#include <algorithm>
#include <limits>

namespace windows {

namespace {

// A rectangle given along the travel axis and across it.
wintypes::rect_t oriented(bool vertical, int32_t along0, int32_t across0, int32_t along1, int32_t across1)
{
    return vertical ? wintypes::rect_t{across0, along0, across1, along1}
                    : wintypes::rect_t{along0, across0, along1, across1};
}

int32_t track_start(bool vertical, const wintypes::rect_t& r) { return vertical ? r.top : r.left; }
int32_t track_end(bool vertical, const wintypes::rect_t& r) { return vertical ? r.bottom : r.right; }

} // namespace

void track_data_t::layout(uint32_t style, int32_t width, int32_t height)
{
    const tick_sides_t sides(style);
    const int32_t extent = (sides.vertical ? height : width) - 1;
    const int32_t e = 22 + 4 * sides.count();
    const int32_t t0 = sides.near ? 5 : 1;
    const int32_t c0 = t0 + 8 + (sides.near && !sides.far ? 1 : 0) - (sides.far && !sides.near ? 1 : 0);
    const int32_t d0 = sides.near ? t0 + 4 : t0;
    // An inverted range can put the position far from the minimum, so the
    // offset is kept where the thumb's edges still fit 32 bits.
    const int64_t span = std::max<int64_t>(1, int64_t(range_max) - range_min);
    const int64_t limit = std::numeric_limits<int32_t>::max() / 2;
    const int32_t off = int32_t(std::clamp((int64_t(position) - range_min) * (int64_t(extent) - 23) / span, -limit, limit));
    hit_rect = oriented(sides.vertical, 1, 1, extent, e);
    track_rect = oriented(sides.vertical, 12, t0, extent - 11, t0 + 21);
    channel_rect = oriented(sides.vertical, 7, c0, extent - 6, c0 + 4);
    thumb_rect = oriented(sides.vertical, 7 + off, d0, 18 + off, d0 + 21);
    flags = (flags & ~1u) | (range_min >= range_max ? 1u : 0u);
}

int32_t track_data_t::drag_position(uint32_t style, int32_t along) const
{
    const bool vertical = style & tbs_vert;
    const int64_t start = track_start(vertical, track_rect);
    const int64_t length = int64_t(track_end(vertical, track_rect)) - start;
    if (length <= 0)
        return position;
    const int64_t d = std::clamp(int64_t(along) - ((vertical ? drag_offset.y : drag_offset.x) + start), int64_t(0), length);
    return int32_t(range_min + (length / 2 + (int64_t(range_max) - range_min) * d) / length);
}

std::vector<int32_t> track_data_t::inner_ticks(uint32_t style) const
{
    const bool vertical = style & tbs_vert;
    const int64_t start = track_start(vertical, track_rect);
    const int64_t length = int64_t(track_end(vertical, track_rect)) - start;
    const int64_t span = int64_t(range_max) - range_min;
    std::vector<int32_t> ticks;
    if (tic_freq <= 0 || span <= 0 || length <= 0)
        return ticks;
    // Ticks closer than a pixel fall on every pixel from the track's start
    // to the one before its end, so those pixels are drawn once each.
    if (int64_t(tic_freq) * length < span) {
        for (int64_t at = start; at < start + length; ++at)
            ticks.push_back(int32_t(at));
        return ticks;
    }
    for (int64_t t = tic_freq; t < span; t += tic_freq)
        ticks.push_back(int32_t(t * length / span + start));
    return ticks;
}

} // namespace windows
