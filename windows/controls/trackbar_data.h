#pragma once

#include "windows/core/wintypes.h"
#include "windows/user/window.h"

#include <cstdint>
#include <vector>

namespace windows {

constexpr uint32_t tbs_autoticks = 0x1, tbs_vert = 0x2, tbs_top = 0x4, tbs_both = 0x8, tbs_noticks = 0x10;

// Where the trackbar's ticks go and which way its thumb points, from the
// style: near is the top (the left when vertical), far the bottom.
struct tick_sides_t {
    bool vertical;
    bool near;
    bool far;

    explicit tick_sides_t(uint32_t style)
        : vertical(style & tbs_vert), near(!(style & tbs_noticks) && (style & 0xC) != 0),
          far(!(style & tbs_noticks) && (style & 0xC) != 4)
    {
    }
    int32_t count() const { return int32_t(near) + int32_t(far); }
    // The thumb has a tip toward its one tick side.
    bool pointed() const { return count() == 1; }
};

// The state of a trackbar: a position in a range, its steps, the drag or
// paging under way and the layout of its parts in client coordinates. The
// arithmetic that can leave 32 bits (pages, offsets, the drag) runs in 64.
struct track_data_t : wnd_t::extra_t {
    int32_t range_min = 0;
    int32_t range_max = 0;
    int32_t line_size = 1;
    // 0 asks for a fifth of the range at each use.
    int32_t page_size = 0;
    int32_t position = 0;
    // 0 idle, 1 dragging the thumb, 2 paging toward the minimum, 3 toward
    // the maximum.
    int32_t drag_state = 0;
    // Range units between ticks; 0 or less draws the end ticks only.
    int32_t tic_freq = 0;
    // Bit 0 drawn disabled, bit 2 focused.
    uint32_t flags = 0;
    wintypes::rect_t hit_rect;
    // Bit 3 the thumb is held.
    uint32_t pressed_flags = 0;
    wintypes::rect_t thumb_rect;
    wintypes::rect_t track_rect;
    wintypes::rect_t channel_rect;
    wintypes::point_t drag_offset;

    int32_t clamped(int64_t value) const
    {
        return int32_t(value < range_min ? range_min : value > range_max ? range_max : value);
    }
    int32_t page() const { return page_size ? page_size : int32_t((int64_t(range_max) - range_min) / 5); }
    // Lays the parts out for a client area of `width` x `height`; an empty
    // range draws the control disabled.
    void layout(uint32_t style, int32_t width, int32_t height);
    // The position a thumb drag to client point `along` (x, or y when
    // vertical) stands for; the stored one while the track has no length.
    int32_t drag_position(uint32_t style, int32_t along) const;
    // The inner ticks' places along the track, low to high: one for each
    // tick frequency step below the maximum, and at most one a pixel.
    std::vector<int32_t> inner_ticks(uint32_t style) const;
};

} // namespace windows
