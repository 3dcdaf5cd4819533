#pragma once

#include "windows/controls/builtin_images.h"
#include "windows/user/window.h"

#include <array>
#include <cstdint>
#include <optional>

namespace windows {

// Part states as SBM_GETSCROLLBARINFO reports them. An invisible part is
// not drawn; hit testing ignores the bit.
constexpr uint32_t part_unavailable = 0x1;
constexpr uint32_t part_focused = 0x4;
constexpr uint32_t part_pressed = 0x8;
constexpr uint32_t part_invisible = 0x8000;

// The parts of a bar: 0 the whole bar, then in order along it.
enum scroll_part_t : uint32_t {
    part_none = 0,
    part_first_arrow = 1,
    part_first_page = 2,
    part_thumb = 3,
    part_second_page = 4,
    part_second_arrow = 5,
};

// Scroll codes of WM_HSCROLL and WM_VSCROLL.
constexpr uint32_t sb_lineup = 0, sb_linedown = 1, sb_pageup = 2, sb_pagedown = 3, sb_thumbposition = 4,
                   sb_thumbtrack = 5;

// A notification the bar sends: code and the position of its high word.
struct scroll_notice_t {
    uint32_t code;
    int32_t position;
};

// The state of a scroll bar: its range, page and position, the layout of
// its five parts and the part under the pressed button. The bar never moves
// its own position for the user; it reports, and its parent sets.
struct scroll_data_t : wnd_t::extra_t {
    struct part_record_t {
        uint32_t state = 0;
        // left, top, right, bottom.
        int32_t rect[4] = {0, 0, 0, 0};
    };

    int32_t minimum = 0;
    int32_t maximum = 0;
    // 0 draws a thumb as long as an arrow.
    uint32_t page = 0;
    int32_t position = 0;
    int32_t track_position = 0;
    uint32_t tracked_part = part_none;
    // Bit 0 locks the first arrow, bit 1 the second.
    uint32_t arrow_lock = 0;
    std::array<part_record_t, 6> parts{};
    int32_t grab[2] = {0, 0};
    // The thumb's start behind the first arrow while it is dragged inside
    // the tracking zone; -1 otherwise.
    int32_t drag_offset = -1;
    const uint64_t* first_arrow_images = up_arrow_images.data();
    const uint64_t* second_arrow_images = down_arrow_images.data();
    // Set by SIF_DISABLENOSCROLL and never cleared: an empty bar shows its
    // arrows unavailable instead of hiding them.
    uint8_t keep_when_empty = 0;
    uint32_t repeat_count = 0;

    void set_position(int32_t value) { position = value < minimum ? minimum : value > maximum ? maximum : value; }
    // SBM_SETRANGE: an upside-down range becomes empty at the minimum.
    void set_range(int32_t low, int32_t high)
    {
        minimum = low;
        maximum = high < low ? low : high;
        set_position(position);
    }

    // Lays the parts out for a client area of width x height and the bar's
    // style (bit 0 vertical, bits 1 and 2 the alignments).
    void layout(int32_t width, int32_t height, uint32_t style);
    // The part a press at (x, y) tracks: later parts win, and with Shift a
    // page area counts as the thumb. None outside the bar.
    uint32_t part_at(int32_t x, int32_t y, bool shift) const;
    // A thumb drag to `along` (the pointer's coordinate along the bar) while
    // the pointer is in the tracking zone: the thumb's new offset and the
    // position it stands for.
    void drag_thumb(int32_t along, bool vertical);
    // Whether a point lies within 32 pixels of the bar's ends and 128 of its
    // sides.
    bool in_tracking_zone(int32_t x, int32_t y, bool vertical) const;
    // What a held arrow or page area sends on each repeat.
    uint32_t repeat_code() const;
    // A key's notification; none for keys outside VK_PRIOR ... VK_DOWN.
    std::optional<scroll_notice_t> key_notice(uint32_t key) const;

    int32_t start_of(uint32_t part, bool vertical) const { return parts[part].rect[vertical ? 1 : 0]; }
    int32_t end_of(uint32_t part, bool vertical) const { return parts[part].rect[vertical ? 3 : 2]; }
};

// Whether (x, y) lies in a rectangle, left and top inclusive.
constexpr bool rect_holds(const int32_t* rect, int32_t x, int32_t y)
{
    return rect[0] <= x && x < rect[2] && rect[1] <= y && y < rect[3];
}

} // namespace windows
