/*
 * Moves pixel rectangles between device contexts for the guest's blit and scroll calls. A source
 * rectangle is first turned into bitmap coordinates and cut to its bitmap, and the destination
 * shrinks by the same amounts while staying in logical coordinates. Small copies and every stretch
 * then go straight through the destination DC, which adds its own origin; larger plain copies
 * become a host job, for which the origin and the clip are worked out beforehand. Scrolling only
 * computes rectangles and the uncovered area, then ends as a plain copy with one DC on both sides.
 */
#include "windows/gdi/blit_engine.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdi_object.h"
#include "windows/core/guest_stack_buffer.h"

#include <cstdlib>

namespace windows {

namespace {

using wintypes::rect_t;

// Both codes need no source pixels, so BitBlt answers them with a fill.
constexpr uint32_t whiteness = 0x00FF0062;
constexpr uint32_t blackness = 0x00000042;
// Indexes of stock objects, as handle_table_t::stock_object takes them.
constexpr uint32_t white_brush = 0;
constexpr uint32_t black_brush = 4;
// A BitBlt wider or higher than this draws on a host thread.
constexpr uint32_t inline_limit = 32;

// Wraps on overflow: the operands come from the guest, and signed overflow would be undefined
// behaviour.
constexpr int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// One axis of a source cut to [0, limit): the destination position and the
// size move and shrink by what is cut, whatever the scale.
void clamp_axis(int32_t& low, int32_t& high, int32_t limit, int32_t& position, int32_t& size)
{
    // Here low is negative, so subtracting it moves the position forward and adding it shrinks the
    // size. With low -3, high 7, limit 5, position 100 and size 10, this step gives position 103
    // and size 7, and the next one cuts high to 5 and size to 5.
    if (low < 0) {
        position -= low;
        size += low;
        low = 0;
    }
    // A cut at the far end leaves the position alone, as the first kept pixel is the same.
    if (high > limit) {
        size -= high - limit;
        high = limit;
    }
}

// The source rectangle moved by the source DC's origin and cut to its
// bitmap.
rect_t clamp_source(const dc_t& source, const bitmap_t& bitmap, int32_t x1, int32_t y1, int32_t w1, int32_t h1,
                    int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    // The result is in bitmap coordinates, while x, y, w and h stay logical for the destination.
    // Callers may pass the same variables as w1/h1 and w/h, since the former are taken by value.
    rect_t from{add(x1, source.origin.x), add(y1, source.origin.y), 0, 0};
    from.right = add(from.left, w1);
    from.bottom = add(from.top, h1);
    clamp_axis(from.left, from.right, bitmap.header.biWidth, x, w);
    clamp_axis(from.top, from.bottom, int32_t(bitmap.height()), y, h);
    return from;
}

} // namespace

uint32_t windows_process_t::BitBlt(uint32_t hdc, uint32_t x, uint32_t y, uint32_t cx, uint32_t cy, uint32_t hdcSrc,
                                   uint32_t x1, uint32_t y1, uint32_t rop)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    // Tested before the source DC is looked up, so these codes work with no valid hdcSrc.
    if (rop == whiteness || rop == blackness) {
        rect_t rect{int32_t(x), int32_t(y), int32_t(x + cx), int32_t(y + cy)};
        // FillRect takes the rectangle by guest address, so it is placed on the guest's stack; the
        // buffer has to live until that call returns.
        const guest_stack_buffer_t buffer(*cpu, sizeof(rect), &rect, sizeof(rect), false);
        return FillRect(hdc, buffer.address(),
                        handles->stock_object(rop == whiteness ? white_brush : black_brush).handle());
    }
    const live_handle_t<dc_t> from = gdi_object<dc_t>(hdcSrc);
    // clamp_source dereferences the bitmap, so a source DC without one ends the call here.
    if (!from || !from->bitmap.object())
        return 0;
    const live_handle_t<bitmap_t> source = from->bitmap.holder();
    int32_t left = int32_t(x), top = int32_t(y), width = int32_t(cx), height = int32_t(cy);
    const rect_t src =
        clamp_source(*from.object(), *source.object(), int32_t(x1), int32_t(y1), width, height, left, top, width, height);
    const rect_t dst{left, top, add(left, width), add(top, height)};
    // Both sides must fit: 32 x 32 is drawn here, 33 x 1 is not. A negative size becomes a huge
    // unsigned number and takes the other way. The rectangle passed is still logical, as
    // draw_bitmap adds the origin.
    if (uint32_t(width) <= inline_limit && uint32_t(height) <= inline_limit) {
        dc->draw_bitmap(dst, source, &src, rop);
        return 1;
    }
    // The host thread reads no DC and no handle table: the job carries the
    // clip, the origin applied, holds on both bitmaps and the pair's entry,
    // so another thread's SelectObject or DeleteDC meanwhile frees nothing
    // it reads. The holds are dropped here, on the emulation thread.
    const rect_t moved{add(dst.left, dc->origin.x), add(dst.top, dc->origin.y), add(dst.right, dc->origin.x),
                       add(dst.bottom, dc->origin.y)};
    // The row is the destination's, recovered from the position of ops in depth_ops, and the
    // column is the source's: an 8-bit source on a 32-bit surface gives row 6, column 3. With
    // nothing left to copy the entry is null and the job does no work.
    const blit_entry_t entry =
        moved.empty() || src.empty()
            ? nullptr
            : blit_entries[size_t(dc->ops - dc_t::depth_ops)][dc_t::depth_row[source->header.biBitCount]];
    // The pointer leads into the region's own vector, which may change once this call is over, so
    // the words are copied. Whether there were any is kept apart in `visible`, because the job
    // must pass null for a clip without bands.
    const int32_t* bands = dc->clip_bands();
    std::vector<int32_t> clip;
    if (bands)
        clip = dc->clip.object()->bands;
    async_run("BitBlt", [target = dc->bitmap.holder(), source, clip = std::move(clip), moved, src, rop, entry,
                         visible = bands != nullptr]() -> uint32_t {
        if (entry)
            entry(*target.object(), *source.object(), visible ? clip.data() : nullptr, moved, src, rop);
        return 0;
    });
    return 1;
}

// Never a host job, whatever the size.
uint32_t windows_process_t::StretchBlt(uint32_t hdcDest, uint32_t xDest, uint32_t yDest, uint32_t wDest,
                                       uint32_t hDest, uint32_t hdcSrc, uint32_t xSrc, uint32_t ySrc, uint32_t wSrc,
                                       uint32_t hSrc, uint32_t rop)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdcDest);
    const live_handle_t<dc_t> from = gdi_object<dc_t>(hdcSrc);
    if (!dc || !from || !from->bitmap.object())
        return 0;
    // Source and destination sizes are separate here, and what is cut from the source comes off
    // the destination in pixels, unscaled.
    const live_handle_t<bitmap_t> source = from->bitmap.holder();
    int32_t left = int32_t(xDest), top = int32_t(yDest), width = int32_t(wDest), height = int32_t(hDest);
    const rect_t src = clamp_source(*from.object(), *source.object(), int32_t(xSrc), int32_t(ySrc), int32_t(wSrc),
                                    int32_t(hSrc), left, top, width, height);
    dc->draw_bitmap({left, top, add(left, width), add(top, height)}, source, &src, rop);
    return 1;
}

uint32_t windows_process_t::ScrollDC(uint32_t hDC, uint32_t dx, uint32_t dy, uint32_t lprcScroll, uint32_t lprcClip,
                                     uint32_t hrgnUpdate, uint32_t lprcUpdate)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hDC);
    if (!dc)
        return 0;
    const int32_t move_x = int32_t(dx), move_y = int32_t(dy);
    rect_t box = rgn_t::nothing_bounds;
    // The clip region is in surface coordinates, so the origin is taken off to get the logical box
    // that stands in for a null scroll or clip rectangle.
    if (const gdirgn_t* region = dc->clip.object(); region && !region->empty()) {
        const rect_t bounds = region->bounds();
        box = {bounds.left - dc->origin.x, bounds.top - dc->origin.y, bounds.right - dc->origin.x,
               bounds.bottom - dc->origin.y};
    }
    rect_t scroll = box, clip = box;
    if (lprcScroll)
        read_guest(lprcScroll, &scroll, sizeof(scroll));
    if (lprcClip)
        read_guest(lprcClip, &clip, sizeof(clip));
    // From here on clip is the part of the scroll rectangle that may change; pixels outside it are
    // neither read nor written.
    clip = {std::max(clip.left, scroll.left), std::max(clip.top, scroll.top), std::min(clip.right, scroll.right),
            std::min(clip.bottom, scroll.bottom)};
    const live_handle_t<gdirgn_t> update = gdi_object<gdirgn_t>(hrgnUpdate);
    // Filled before the early return below, where the whole clip area counts as uncovered;
    // otherwise the pixels that get a copy are subtracted later.
    if (update) {
        if (clip.empty())
            update->clear();
        else
            update->set_rect(clip);
    }
    // Moved by its full width or height or more, the rectangle no longer overlaps itself and there
    // is nothing to copy. The 64-bit arithmetic keeps the absolute value of the lowest int32_t and
    // the widths from overflowing.
    if (std::abs(int64_t(move_x)) >= int64_t(scroll.right) - scroll.left ||
        std::abs(int64_t(move_y)) >= int64_t(scroll.bottom) - scroll.top) {
        if (lprcUpdate)
            write_guest(lprcUpdate, &clip, sizeof(clip));
        return 1;
    }
    // Keeps the pixels that lie in clip both before and after the move. With clip 0 to 100 and
    // move_x 10, the source is 0 to 90 and the destination 10 to 100, leaving 0 to 10 uncovered.
    const rect_t src{std::max(clip.left, clip.left - move_x), std::max(clip.top, clip.top - move_y),
                     std::min(clip.right, clip.right - move_x), std::min(clip.bottom, clip.bottom - move_y)};
    const rect_t dst{src.left + move_x, src.top + move_y, src.right + move_x, src.bottom + move_y};
    rect_t uncovered = clip;
    // With an update region the rectangle is that region's bounds. Without one, a move along a
    // single axis leaves one strip, on the side the pixels moved away from; a diagonal move leaves
    // an L shape, for which the whole clip rectangle is reported.
    if (update) {
        update->subtract_rect(dst);
        uncovered = update->empty() ? rgn_t::nothing_bounds : update->bounds();
    } else if (move_x == 0) {
        uncovered = move_y < 0 ? rect_t{clip.left, dst.bottom, clip.right, clip.bottom}
                               : rect_t{clip.left, clip.top, clip.right, dst.top};
    } else if (move_y == 0) {
        uncovered = move_x < 0 ? rect_t{dst.right, clip.top, clip.right, clip.bottom}
                               : rect_t{clip.left, clip.top, dst.left, clip.bottom};
    }
    if (lprcUpdate)
        write_guest(lprcUpdate, &uncovered, sizeof(uncovered));
    // Both rectangles are logical and BitBlt adds the origin to each. Its result is also the
    // result of the scroll.
    return BitBlt(hDC, uint32_t(dst.left), uint32_t(dst.top), uint32_t(dst.right - dst.left),
                  uint32_t(dst.bottom - dst.top), hDC, uint32_t(src.left), uint32_t(src.top), srccopy);
}

} // namespace windows
