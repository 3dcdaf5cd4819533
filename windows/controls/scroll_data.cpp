/*
 * Computes the geometry of a scroll bar and translates mouse positions and keys into scroll codes
 * and positions. The layout step cuts the bar into arrows, page areas and thumb and marks which of
 * them are unavailable or invisible. Hit tests and dragging read the rectangles it left, so it has
 * to run again after the size, range, page or position changes. A drag stores both a pixel offset
 * and the position it stands for, and the next layout places the thumb by that offset.
 */
#include "windows/controls/scroll_data.h"

namespace windows {

namespace {

// A 64-bit quotient kept within [low, high]; a zero divisor or an empty
// interval answers `low`.
int64_t bounded_quotient(int64_t numerator, int64_t divisor, int64_t low, int64_t high)
{
    if (divisor == 0 || high < low)
        return low;
    const int64_t q = numerator / divisor;
    return q < low ? low : q > high ? high : q;
}

} // namespace

// Part 0 is the whole bar; 1 and 5 are the arrows, 2 and 4 the page areas, 3 the thumb. A bar 200
// wide with range 0 to 100, page 20 and position 50 has 16-pixel arrows and a track of 168. The
// thumb is 20 * 168 / 120 = 28 long and its offset 50 * 140 / 100 = 70, so it covers 86 to 114.
void scroll_data_t::layout(int32_t width, int32_t height, uint32_t style)
{
    const bool vertical = style & 1;
    int32_t* whole = parts[0].rect;
    whole[0] = 0;
    whole[1] = 0;
    whole[2] = width;
    whole[3] = height;
    // An aligned bar keeps 16 pixels at its chosen edge.
    if (!vertical) {
        if (style & 2)
            whole[3] = 16;
        else if (style & 4)
            whole[1] = height - 16;
    } else {
        if (style & 2)
            whole[2] = 16;
        else if (style & 4)
            whole[0] = width - 16;
    }

    const int32_t length = vertical ? height : width;
    // From 48 pixels the arrows have full size. Shorter bars split into thirds, so a length of 30
    // gives 10, and below 15 each arrow gets 4.
    const int32_t arrow = length >= 48 ? 16 : length / 3 >= 5 ? length / 3 : 4;
    const int32_t track = length - 2 * arrow;
    // Indexes of the start and end along the bar: left and right, or top and bottom.
    const int s = vertical ? 1 : 0, e = vertical ? 3 : 2;

    // Every part starts as a copy of the whole, so its extent across the bar is right already and
    // only start and end are set below.
    for (uint32_t p = 1; p < 6; ++p)
        for (int i = 0; i < 4; ++i)
            parts[p].rect[i] = whole[i];
    parts[1].rect[e] = whole[s] + arrow;
    parts[5].rect[s] = whole[e] - arrow;

    // The thumb's length answers the page's share of range and page. The
    // sums are taken in 64 bits: a page near 2^32 wraps them to 0 in 32.
    int64_t thumb = arrow;
    if (page != 0 && minimum < maximum) {
        const int64_t denominator = int64_t(page) + int64_t(maximum) - int64_t(minimum);
        thumb = denominator == 0 ? track : int64_t(page) * track / denominator;
        // A large range would shrink the thumb to nothing, so it keeps at least 4 pixels.
        if (thumb < 5)
            thumb = 4;
    }
    int64_t offset = 0;
    // During a drag the thumb follows the pointer's offset and not the position, which may not
    // have changed yet. -1 means that no offset has been set.
    if (tracked_part == part_thumb && drag_offset != -1)
        offset = drag_offset;
    else if (maximum > minimum) {
        // The room is negative when the thumb is longer than the track, so the limits swap to keep
        // low below high.
        const int64_t room = track - thumb;
        offset = bounded_quotient((int64_t(position) - minimum) * room, int64_t(maximum) - minimum,
                                  room < 0 ? room : 0, room < 0 ? 0 : room);
    }

    const int32_t thumb_start = int32_t(parts[1].rect[e] + offset);
    parts[3].rect[s] = thumb_start;
    parts[3].rect[e] = int32_t(thumb_start + thumb);
    // The page areas fill what lies between the arrows and the thumb, without gap or overlap.
    parts[2].rect[s] = parts[1].rect[e];
    parts[2].rect[e] = thumb_start;
    parts[4].rect[s] = parts[3].rect[e];
    parts[4].rect[e] = parts[5].rect[s];

    first_arrow_images = vertical ? up_arrow_images.data() : left_arrow_images.data();
    second_arrow_images = vertical ? down_arrow_images.data() : right_arrow_images.data();

    if (minimum < maximum) {
        for (part_record_t& part : parts)
            part.state &= ~(part_unavailable | part_invisible);
    } else {
        // With nothing to scroll, the bar is either kept and shown as unavailable or hidden. The
        // thumb disappears in both cases.
        const uint32_t mark = keep_when_empty ? part_unavailable : part_invisible;
        for (uint32_t p : {0u, 1u, 2u, 4u, 5u})
            parts[p].state |= mark;
        parts[3].state |= part_invisible;
    }
    // Each lock bit disables one arrow and the page area next to it. This has to follow the block
    // above, which clears the same flags.
    if (arrow_lock & 1) {
        parts[1].state |= part_unavailable;
        parts[2].state |= part_unavailable;
    }
    if (arrow_lock & 2) {
        parts[5].state |= part_unavailable;
        parts[4].state |= part_unavailable;
    }
    for (uint32_t p : {2u, 4u}) {
        const int32_t* r = parts[p].rect;
        // With the position at the minimum, the first page area has no length and is hidden.
        if (r[0] >= r[2] || r[1] >= r[3])
            parts[p].state |= part_invisible;
        else
            parts[p].state &= ~part_invisible;
    }
}

uint32_t scroll_data_t::part_at(int32_t x, int32_t y, bool shift) const
{
    if (!rect_holds(parts[0].rect, x, y))
        return part_none;
    uint32_t found = part_none;
    // The loop does not stop at the first hit, so where parts overlap on a very short bar the
    // later one wins. With shift, a page area counts as the thumb.
    for (uint32_t p = 1; p < 6; ++p)
        if (rect_holds(parts[p].rect, x, y))
            found = shift && (p == part_first_page || p == part_second_page) ? part_thumb : p;
    return found;
}

bool scroll_data_t::in_tracking_zone(int32_t x, int32_t y, bool vertical) const
{
    const int32_t* r = parts[0].rect;
    // Despite the names, the first value is applied to y and the second to x. Either way the zone
    // reaches 32 pixels past the bar's ends and 128 to its sides.
    const int32_t along = vertical ? 32 : 128, across = vertical ? 128 : 32;
    return r[0] - across <= x && x <= r[2] + across && r[1] - along <= y && y <= r[3] + along;
}

void scroll_data_t::drag_thumb(int32_t along, bool vertical)
{
    const int64_t thumb = int64_t(end_of(part_thumb, vertical)) - start_of(part_thumb, vertical);
    const int64_t free = int64_t(start_of(part_second_arrow, vertical)) - end_of(part_first_arrow, vertical) - thumb;
    // The distance of the thumb's start from the first arrow, with the point where the thumb was
    // grabbed taken off.
    const int64_t d = int64_t(along) - (end_of(part_first_arrow, vertical) + grab[vertical ? 1 : 0]);
    const int64_t offset = d < 0 ? 0 : d < free ? d : free;
    drag_offset = int32_t(offset);
    // Nowhere to move: the thumb stands for the position it had.
    if (free == 0) {
        track_position = position;
        return;
    }
    // The nearest position in proportion, kept in the range.
    track_position = int32_t(bounded_quotient(free / 2 + (int64_t(maximum) - minimum) * offset, free, 0,
                                              int64_t(maximum) - minimum) +
                             minimum);
}

// The first arrow has no case of its own and is covered by the default.
uint32_t scroll_data_t::repeat_code() const
{
    switch (tracked_part) {
    case part_first_page: return sb_pageup;
    case part_second_page: return sb_pagedown;
    case part_second_arrow: return sb_linedown;
    default: return sb_lineup;
    }
}

// The keys are Page Up, Page Down, End, Home and the four arrows. Home and End carry the limit of
// the range as a thumb position. Left acts like Up and Right like Down, so the bar's direction
// does not matter; other keys give no notice.
std::optional<scroll_notice_t> scroll_data_t::key_notice(uint32_t key) const
{
    switch (key) {
    case 0x21: return scroll_notice_t{sb_pageup, 0};
    case 0x22: return scroll_notice_t{sb_pagedown, 0};
    case 0x23: return scroll_notice_t{sb_thumbposition, maximum};
    case 0x24: return scroll_notice_t{sb_thumbposition, minimum};
    case 0x25:
    case 0x26: return scroll_notice_t{sb_lineup, 0};
    case 0x27:
    case 0x28: return scroll_notice_t{sb_linedown, 0};
    default: return std::nullopt;
    }
}

} // namespace windows
