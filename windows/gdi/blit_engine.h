#pragma once

// The bitmap blit of every pair of destination depth D and source depth S
// (1, 2, 4, 8, 16, 24, 32): point-sampled stretching in 24-bit fixed point,
// colour matching, the overlap-safe order within one bitmap and the sixteen
// functions of source and destination. One template over (D, S): the
// source's raw pixel comes through `depth_t<S>`, `blit_values_t<D, S>`
// turns it into a destination value, and the copy and raster-operation
// passes store that through `depth_t<D>`. Instantiated in blit_engine.cpp.
//
// Below the entry nothing takes or drops a holder: the callers hold both
// bitmaps, so the entry can run on a BitBlt job's host thread.

#include "windows/gdi/bitmap.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/pixel_depth.h"
#include "windows/core/wintypes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace windows {

// One row of the raster-operation table; every mask is 0 or all ones.
struct rop_masks_t {
    uint32_t dst_mask, dst_invert, src_mask, src_invert, src_or, src_xor, out_invert, reserved;
};

// Row r serves every code whose bits 16-19 are r: the function of source and
// destination the code describes for a pattern of zeros.
inline constexpr rop_masks_t rop_masks[16] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {~0u, 0, ~0u, 0, ~0u, 0, ~0u, 0},
    {~0u, ~0u, ~0u, 0, ~0u, 0, ~0u, 0},
    {0, 0, ~0u, ~0u, ~0u, 0, 0, 0},
    {~0u, 0, ~0u, ~0u, ~0u, 0, ~0u, 0},
    {~0u, ~0u, 0, 0, 0, 0, 0, 0},
    {~0u, 0, ~0u, 0, 0, ~0u, 0, 0},
    {~0u, ~0u, ~0u, ~0u, ~0u, 0, 0, 0},
    {~0u, ~0u, ~0u, ~0u, ~0u, 0, ~0u, 0},
    {~0u, 0, ~0u, 0, 0, ~0u, ~0u, 0},
    {~0u, 0, 0, 0, 0, 0, 0, 0},
    {~0u, 0, ~0u, ~0u, ~0u, 0, 0, 0},
    {0, 0, ~0u, 0, ~0u, 0, 0, 0},
    {~0u, ~0u, ~0u, 0, ~0u, 0, 0, 0},
    {~0u, 0, ~0u, 0, ~0u, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, ~0u, 0},
};

constexpr uint32_t srccopy = 0x00CC0020;

// A colour 0x..RRGGBB as a 5-6-5 pixel, each channel truncated.
constexpr uint32_t pack_rgb565(uint32_t colour)
{
    return ((colour >> 8) & 0xF800) | ((colour >> 5) & 0x07E0) | ((colour >> 3) & 0x001F);
}

// A 5-6-5 pixel as 0x00RRGGBB, each channel widened by repeating its top
// bits.
constexpr uint32_t widen_rgb565(uint32_t pixel)
{
    const uint32_t red = (pixel >> 11) & 31, green = (pixel >> 5) & 63, blue = pixel & 31;
    return ((red << 3 | red >> 2) << 16) | ((green << 2 | green >> 4) << 8) | (blue << 3 | blue >> 2);
}

// The rows of a bitmap, or of the scratch copy of a self-blit: row y from
// the top, by the sign of the height.
struct pixel_rows_t {
    uint8_t* bits = nullptr;
    uint32_t stride = 0;
    int32_t height = 0;

    explicit pixel_rows_t(const bitmap_t& bitmap)
        : bits(bitmap.bits.host), stride(bitmap.stride), height(bitmap.header.biHeight)
    {
    }
    pixel_rows_t(uint8_t* rows, uint32_t row_stride, int32_t row_height)
        : bits(rows), stride(row_stride), height(row_height)
    {
    }
    uint8_t* row(uint32_t y) const
    {
        return bits + size_t(height < 0 ? y : uint32_t(height) - 1 - y) * stride;
    }
};

// The destination's nearest entry for direct colours, remembered per colour
// in a heap table: a blit runs on a small cothread stack.
class nearest_cache_t {
public:
    explicit nearest_cache_t(const std::vector<uint32_t>& colors) : table(colors), slots(new slot_t[size]()) {}

    uint32_t operator()(uint32_t colour) const
    {
        colour &= 0xFFFFFF;
        slot_t& slot = slots[(colour ^ colour >> 11 ^ colour >> 19) & (size - 1)];
        if (slot.key != (colour | filled)) {
            slot.key = colour | filled;
            slot.index = nearest_color_index(colour, table);
        }
        return slot.index;
    }

private:
    static constexpr uint32_t size = 4096;
    static constexpr uint32_t filled = 1u << 24;
    struct slot_t {
        uint32_t key;
        uint32_t index;
    };
    const std::vector<uint32_t>& table;
    std::unique_ptr<slot_t[]> slots;
};

// What a raw source pixel becomes in the destination: through a map of 2^S
// entries for an indexed source (a short source table reading colour 0 past
// its end), and by its colour for a direct one: the nearest entry below
// 16 bits, 5-6-5 at 16, the colour itself above.
template <int D, int S>
class blit_values_t {
public:
    static constexpr bool indexed = S <= 8;

    blit_values_t(const bitmap_t& target, const bitmap_t& source, bool same_bitmap)
    {
        if constexpr (indexed) {
            const std::vector<uint32_t>& from = source.colors;
            // An exact match is the nearest entry, the first of its colour:
            // tables that share their colours need no search.
            std::unordered_map<uint32_t, uint32_t> first_of;
            if constexpr (D <= 8)
                for (uint32_t j = uint32_t(target.colors.size()); j-- > 0;)
                    first_of[target.colors[j] & 0xFFFFFF] = j;
            for (uint32_t i = 0; i < map.size(); ++i) {
                const uint32_t colour = i < from.size() ? from[i] : 0;
                if constexpr (D <= 8) {
                    const auto exact = first_of.find(colour & 0xFFFFFF);
                    map[i] = same_bitmap              ? i
                             : target.colors.empty() ? 0
                             : exact != first_of.end() ? exact->second
                                                       : nearest_color_index(colour, target.colors);
                } else if constexpr (D == 16)
                    map[i] = pack_rgb565(colour);
                else
                    map[i] = colour;
            }
            identity = D == S;
            for (uint32_t i = 0; identity && i < map.size(); ++i)
                identity = map[i] == i;
        } else {
            identity = D == S;
            if constexpr (D <= 8)
                nearest = std::make_unique<nearest_cache_t>(target.colors);
        }
    }

    uint32_t operator()(uint32_t raw) const
    {
        if constexpr (indexed)
            return map[raw];
        else if constexpr (D <= 8)
            return (*nearest)(S == 16 ? widen_rgb565(raw) : raw);
        else if constexpr (D == 16)
            return S == 16 ? raw : pack_rgb565(raw);
        else
            return S == 16 ? widen_rgb565(raw) : raw;
    }

    // Every value is its raw pixel: same-format rows copy as bytes.
    bool identity = false;

private:
    std::array<uint32_t, indexed ? (1u << S) : 1> map{};
    std::unique_ptr<nearest_cache_t> nearest;
};

// What a blit's passes share: the rectangles (source inside its bitmap,
// destination with the DC origin applied), the steps, the walking order,
// both bitmaps' rows, the values and, for the raster-operation pass, the
// masks.
template <int D, int S>
struct blit_setup_t {
    wintypes::rect_t src;
    int64_t x_step;
    uint8_t left_to_right;
    wintypes::rect_t dst;
    uint8_t top_to_bottom;
    int64_t y_step;
    pixel_rows_t dst_bitmap;
    pixel_rows_t src_bitmap;
    const blit_values_t<D, S>& values;
    rop_masks_t masks;
    // The source rows never alias the destination's (two bitmaps, or the
    // scratch copy of a self-blit): rows convert with restrict pointers,
    // and a row reading the same source row as the one above it copies it.
    bool distinct;
};

namespace blit_detail {

constexpr int64_t unit_step = int64_t(1) << 24;

// Each row of the visible rectangle in the setup's order, with its source
// row; `row(destination, source)`.
template <int D, int S, class Row>
void for_each_row(const blit_setup_t<D, S>& setup, const wintypes::rect_t& visible, Row row)
{
    const int64_t top = int64_t(setup.src.top) << 24;
    auto one = [&](int32_t y) {
        const int64_t fy = top + int64_t(y - setup.dst.top) * setup.y_step;
        row(setup.dst_bitmap.row(uint32_t(y)), setup.src_bitmap.row(uint32_t(fy >> 24)));
    };
    if (setup.top_to_bottom)
        for (int32_t y = visible.top; y < visible.bottom; ++y)
            one(y);
    else
        for (int32_t y = visible.bottom - 1; y >= visible.top; --y)
            one(y);
}

// Each destination column of the visible rectangle in the setup's order,
// with its source column; `pixel(x, sx)`. Unit steps count columns, others
// step 24-bit fixed point.
template <int D, int S, class Pixel>
inline void for_each_column(const blit_setup_t<D, S>& setup, const wintypes::rect_t& visible, Pixel pixel)
{
    const int32_t left = visible.left, right = visible.right;
    if (setup.x_step == unit_step) {
        const int32_t offset = setup.src.left - setup.dst.left;
        if (setup.left_to_right)
            for (int32_t x = left; x < right; ++x)
                pixel(uint32_t(x), uint32_t(x + offset));
        else
            for (int32_t x = right - 1; x >= left; --x)
                pixel(uint32_t(x), uint32_t(x + offset));
        return;
    }
    const int64_t step = setup.x_step;
    const int64_t start = (int64_t(setup.src.left) << 24) + int64_t(left - setup.dst.left) * step;
    if (setup.left_to_right) {
        int64_t fx = start;
        for (int32_t x = left; x < right; ++x, fx += step)
            pixel(uint32_t(x), uint32_t(fx >> 24));
    } else {
        int64_t fx = start + int64_t(right - 1 - left) * step;
        for (int32_t x = right - 1; x >= left; --x, fx -= step)
            pixel(uint32_t(x), uint32_t(fx >> 24));
    }
}

// The raw pixel at column x of a source row; whole-byte pixels as one load.
template <int S>
inline uint32_t source_pixel(const uint8_t* row, uint32_t x)
{
    if constexpr (S == 16) {
        uint16_t pixel;
        std::memcpy(&pixel, row + 2 * x, 2);
        return pixel;
    } else {
        return depth_t<S>::load(row, x);
    }
}

// Pixels [left, right) of one row, left to right, from two rows that do not
// alias: `combine(value, destination pixel)` gives what is stored.
template <int D, int S, class Combine>
inline void convert_row(uint8_t* __restrict to, const uint8_t* __restrict in, int32_t left, int32_t right,
                        int64_t fx, int64_t step, int32_t offset, const blit_values_t<D, S>& values,
                        Combine combine)
{
    if (step == unit_step) {
        for (int32_t x = left; x < right; ++x)
            depth_t<D>::store(to, uint32_t(x),
                              combine(values(source_pixel<S>(in, uint32_t(x + offset))), to, uint32_t(x)));
        return;
    }
    for (int32_t x = left; x < right; ++x, fx += step)
        depth_t<D>::store(to, uint32_t(x), combine(values(source_pixel<S>(in, uint32_t(fx >> 24))), to, uint32_t(x)));
}

// The rows of a visible rectangle of a blit whose rows do not alias, top
// down; `same_row_copy` lets a row that reads the source row of the row
// above take that row's bytes.
template <int D, int S, class Combine>
void convert_rect(const blit_setup_t<D, S>& setup, const wintypes::rect_t& visible, bool same_row_copy,
                  Combine combine)
{
    const int64_t top = int64_t(setup.src.top) << 24;
    const int64_t fx = (int64_t(setup.src.left) << 24) + int64_t(visible.left - setup.dst.left) * setup.x_step;
    const int32_t offset = setup.src.left - setup.dst.left;
    // Whole bytes of the rectangle's rows, for a row copied from the one
    // above; packed depths copy nothing.
    const size_t first = size_t(uint32_t(visible.left)) * D / 8, bytes = size_t(uint32_t(visible.right - visible.left)) * D / 8;
    int64_t previous = -1;
    const uint8_t* above = nullptr;
    for (int32_t y = visible.top; y < visible.bottom; ++y) {
        const int64_t row = (top + int64_t(y - setup.dst.top) * setup.y_step) >> 24;
        uint8_t* to = setup.dst_bitmap.row(uint32_t(y));
        if (D >= 8 && same_row_copy && row == previous)
            std::memcpy(to + first, above + first, bytes);
        else
            convert_row(to, setup.src_bitmap.row(uint32_t(row)), visible.left, visible.right, fx, setup.x_step,
                        offset, setup.values, combine);
        previous = row;
        above = to;
    }
}

} // namespace blit_detail

// The copy pass over one visible rectangle: each destination pixel takes the
// value of its source pixel. Same-format rows at unit step move as bytes.
template <int D, int S>
void draw_bitmap_copy_rect(const blit_setup_t<D, S>& setup, const wintypes::rect_t& visible)
{
    if constexpr (D == S && D >= 8) {
        if (setup.values.identity && setup.x_step == blit_detail::unit_step) {
            constexpr size_t bytes = D / 8;
            const size_t from = bytes * uint32_t(visible.left), size = bytes * uint32_t(visible.right - visible.left);
            const size_t source = bytes * uint32_t(visible.left + setup.src.left - setup.dst.left);
            blit_detail::for_each_row(setup, visible, [&](uint8_t* to, const uint8_t* in) {
                std::memmove(to + from, in + source, size);
            });
            return;
        }
    }
    if (setup.distinct) {
        blit_detail::convert_rect(setup, visible, true, [](uint32_t value, const uint8_t*, uint32_t) { return value; });
        return;
    }
    const blit_values_t<D, S>& values = setup.values;
    blit_detail::for_each_row(setup, visible, [&](uint8_t* to, const uint8_t* in) {
        blit_detail::for_each_column(setup, visible, [&](uint32_t x, uint32_t sx) {
            depth_t<D>::store(to, x, values(depth_t<S>::load(in, sx)));
        });
    });
}

// The raster-operation pass: each destination pixel becomes the row's
// function of the source value and its own stored value, bit by bit.
template <int D, int S>
void draw_bitmap_rop_rect(const blit_setup_t<D, S>& setup, const wintypes::rect_t& visible)
{
    const blit_values_t<D, S>& values = setup.values;
    const rop_masks_t m = setup.masks;
    if (setup.distinct) {
        blit_detail::convert_rect(setup, visible, false, [m](uint32_t value, const uint8_t* to, uint32_t x) {
            const uint32_t s = (value ^ m.src_invert) & m.src_mask;
            const uint32_t d = (depth_t<D>::load(to, x) ^ m.dst_invert) & m.dst_mask;
            return (s & m.src_xor) ^ ((s & m.src_or) | d) ^ m.out_invert;
        });
        return;
    }
    blit_detail::for_each_row(setup, visible, [&](uint8_t* to, const uint8_t* in) {
        blit_detail::for_each_column(setup, visible, [&](uint32_t x, uint32_t sx) {
            const uint32_t s = (values(depth_t<S>::load(in, sx)) ^ m.src_invert) & m.src_mask;
            const uint32_t d = (depth_t<D>::load(to, x) ^ m.dst_invert) & m.dst_mask;
            depth_t<D>::store(to, x, (s & m.src_xor) ^ ((s & m.src_or) | d) ^ m.out_invert);
        });
    });
}

// The whole blit of one pair, with both bitmaps' pixel locks held: the dst
// rectangle is cut by the clip bands (null or a leading band end: nothing is
// visible) and by the destination bitmap; both rectangles are non-empty and
// the source lies inside its bitmap. Marks the source, then the destination,
// changed, also when nothing was visible.
template <int D, int S>
void draw_bitmap_pair(bitmap_t& target, bitmap_t& source, const int32_t* bands, const wintypes::rect_t& dst,
                      const wintypes::rect_t& src, uint32_t rop);

// The pair of a destination row and a source row of the operation table.
using blit_entry_t = void (*)(bitmap_t&, bitmap_t&, const int32_t*, const wintypes::rect_t&,
                              const wintypes::rect_t&, uint32_t);
extern const std::array<std::array<blit_entry_t, 7>, 7> blit_entries;

// Slot 14 + row(S) of row(D): the pair's entry on the DC's bitmap and clip.
template <int D, int S>
void dc_t::draw_bitmap_depth(live_handle_t<bitmap_t> source, const rect_t& dst, const rect_t& src, uint32_t rop)
{
    const live_handle_t<bitmap_t> target = bitmap.holder();
    if (target && source)
        blit_entries[depth_row[D]][depth_row[S]](*target.object(), *source.object(), clip_bands(), dst, src, rop);
}

} // namespace windows
