/*
 * Draws one bitmap onto another, stretched and combined by a raster operation. The DC's method
 * shifts the destination by the origin, defaults the source to the whole bitmap and dispatches on
 * source depth; the table at the end holds one instance of the pair template per depth pair. That
 * template locks both bitmaps, fixes steps and walking order in a setup, then runs the copy or
 * raster pass on each visible clip piece.
 */
#include "windows/gdi/blit_engine.h"

#include "windows/gdi/clip_walk.h"

#include <algorithm>
#include <utility>

namespace windows {

using wintypes::rect_t;

template <int D, int S>
void draw_bitmap_pair(bitmap_t& target, bitmap_t& source, const int32_t* bands, const rect_t& dst, const rect_t& src,
                      uint32_t rop)
{
    // Declared before the mark, so it is destroyed after it: both changed flags are set while the
    // pixels are still locked.
    const pixel_lock_t lock(target, source);
    struct mark_t {
        bitmap_t& source;
        bitmap_t& target;
        ~mark_t()
        {
            source.changed = 1;
            target.changed = 1;
        }
    } mark{source, target};

    const bool same = &target == &source;
    const blit_values_t<D, S> values(target, source, same);
    // Steps are source pixels per destination pixel in 24-bit fixed point: 100 columns stretched
    // to 200 give 0x800000, half a column each.
    blit_setup_t<D, S> setup{src,
                             ((int64_t(src.right) - src.left) << 24) / (int64_t(dst.right) - dst.left),
                             1,
                             dst,
                             1,
                             ((int64_t(src.bottom) - src.top) << 24) / (int64_t(dst.bottom) - dst.top),
                             pixel_rows_t(target),
                             pixel_rows_t(source),
                             values,
                             rop_masks[(rop >> 16) & 15],
                             !same};
    const rect_t area{0, 0, target.header.biWidth, int32_t(target.height())};

    // Within one bitmap the walking order keeps a copy of equal size inside
    // one piece from reading what it wrote; bands always go down and spans
    // right, so several pieces, or a stretch, read a copy of the source.
    std::vector<uint8_t> scratch;
    if (same) {
        uint32_t pieces = 0;
        for_each_clip_piece(bands, dst, area, [&](const rect_t&) { ++pieces; });
        const bool equal = src.right - src.left == dst.right - dst.left && src.bottom - src.top == dst.bottom - dst.top;
        if (pieces > 1 || !equal) {
            const uint32_t rows = uint32_t(src.bottom - src.top);
            scratch.resize(size_t(rows) * source.stride);
            for (uint32_t y = 0; y < rows; ++y)
                std::memcpy(scratch.data() + size_t(y) * source.stride, setup.src_bitmap.row(uint32_t(src.top) + y),
                            source.stride);
            // The negative height makes scratch row 0 the top one. It holds source row src.top, so
            // the rectangle moves to 0; whole strides were copied, so its columns stay.
            setup.src_bitmap = pixel_rows_t(scratch.data(), source.stride, -int32_t(rows));
            setup.src.top = 0;
            setup.src.bottom = int32_t(rows);
            setup.distinct = true;
        } else if (dst.bottom > src.bottom) {
            // Moving rows 0-9 to 2-11 downwards would overwrite row 2 before it is read for row 4.
            setup.top_to_bottom = 0;
        } else if (dst.bottom == src.bottom && dst.right > src.right) {
            setup.left_to_right = 0;
        }
    }

    if (rop == srccopy)
        for_each_clip_piece(bands, dst, area, [&](const rect_t& piece) { draw_bitmap_copy_rect(setup, piece); });
    else
        for_each_clip_piece(bands, dst, area, [&](const rect_t& piece) { draw_bitmap_rop_rect(setup, piece); });
}

void dc_t::draw_bitmap(const rect_t& dst, const live_handle_t<bitmap_t>& source, const rect_t* src, uint32_t rop)
{
    if (!source)
        return;
    const rect_t moved = moved_by_origin(dst);
    const rect_t from = src ? *src : rect_t{0, 0, source->header.biWidth, int32_t(source->height())};
    // The pair entry divides by the destination's width and height, so an empty rectangle must
    // stop here.
    if (moved.empty() || from.empty())
        return;
    (this->*ops->draw_bitmap[depth_row[source->header.biBitCount]])(source, moved, from, rop);
}

namespace {

// The order must match depth_row, which indexes the table: depth 8 has to be 3.
constexpr int depths[7] = {1, 2, 4, 8, 16, 24, 32};

template <int D, size_t... S>
constexpr std::array<blit_entry_t, 7> entry_row(std::index_sequence<S...>)
{
    return {&draw_bitmap_pair<D, depths[S]>...};
}

template <size_t... D>
constexpr std::array<std::array<blit_entry_t, 7>, 7> entry_table(std::index_sequence<D...>)
{
    return {entry_row<depths[D]>(std::make_index_sequence<7>())...};
}

} // namespace

// Taking these addresses instantiates the template for all 49 pairs.
const std::array<std::array<blit_entry_t, 7>, 7> blit_entries = entry_table(std::make_index_sequence<7>());

} // namespace windows
