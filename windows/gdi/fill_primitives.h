#pragma once

// The frame every primitive shares and the primitives of slots 0-4, as
// templates over the destination depth; windows/gdi/depth_ops.cpp
// instantiates them into the operation table.
//
// The frame: hold the surface (it is marked changed on every way out), test
// the rectangle as passed, move it by the origin, convert the colours once,
// then walk the clip region's bands cut to the rectangle and to the surface,
// so that no write leaves the pixel memory even when the clip region is
// stale.

#include "windows/gdi/bitmap_access.h"
#include "windows/gdi/clip_walk.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/pixel_depth.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace fill_detail {

// Bytes [0, bytes) of the word at `at` take `fill` where `mask` is set; the
// mask is in memory byte order. A narrowed word stays inside its row.
inline void merge_word(uint8_t* at, uint64_t mask, uint64_t fill, uint32_t bytes)
{
    if (bytes >= 8 && mask == ~0ull) {
        std::memcpy(at, &fill, 8);
        return;
    }
    if (bytes >= 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        word = (word & ~mask) | (fill & mask);
        std::memcpy(at, &word, 8);
        return;
    }
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint8_t byte_mask = uint8_t(mask >> (8 * i));
        at[i] = uint8_t((at[i] & ~byte_mask) | (uint8_t(fill >> (8 * i)) & byte_mask));
    }
}

// Bytes [seed, size) of `at` continue the pattern of period dividing `seed`
// that bytes [0, seed) hold: copies that double up to a few KiB, then that
// block again and again while it stays in the cache.
inline void repeat_pattern(uint8_t* at, size_t size, size_t seed)
{
    size_t done = std::min(seed, size);
    while (done < size && done < 4096) {
        const size_t part = std::min(done, size - done);
        std::memcpy(at + done, at, part);
        done += part;
    }
    for (const size_t block = done; done < size; done += std::min(block, size - done))
        std::memcpy(at + done, at, std::min(block, size - done));
}

// Lanes [first, last] of a word, leftmost pixel first, in memory order.
template <int D>
uint64_t lane_mask(uint32_t first, uint32_t last)
{
    const uint64_t from_first = ~0ull >> (first * D);
    const uint64_t to_last = ~0ull << (64 - (last + 1) * D);
    return __builtin_bswap64(from_first & to_last);
}

} // namespace fill_detail

// One pixel value laid out for the run fill, once per operation: the
// 64-bit word with the value in every lane, and a block of whole pixels for
// the middle of runs.
template <int D>
struct run_pattern_t {
    static constexpr size_t block_size = D == 24 ? 288 : 256;

    explicit run_pattern_t(uint32_t pixel) : fill(D == 24 ? 0 : depth_t<D>::fill_word(pixel))
    {
        if constexpr (D == 24) {
            for (uint32_t k = 0; k < block_size / 3; ++k)
                depth_t<24>::store(block, k, pixel);
            uniform = block[0] == block[1] && block[1] == block[2];
        } else {
            for (size_t k = 0; k < block_size; k += 8)
                std::memcpy(block + k, &fill, 8);
            uniform = fill == (fill & 0xFF) * 0x0101010101010101ull;
        }
    }

    // Bytes [0, size) of whole pixels, from a pixel's first byte: one
    // memset when every byte is the same, else copies of the block; long
    // runs copy what they wrote.
    void store(uint8_t* at, size_t size) const
    {
        if (uniform) {
            std::memset(at, block[0], size);
            return;
        }
        if (size > 4096) {
            std::memcpy(at, block, block_size);
            fill_detail::repeat_pattern(at, size, block_size);
            return;
        }
        for (; size >= block_size; size -= block_size, at += block_size)
            std::memcpy(at, block, block_size);
        std::memcpy(at, block, size);
    }

    uint64_t fill;
    bool uniform;
    uint8_t block[block_size];
};

// Pixels [x0, x1) of a row of `row_bytes` bytes take the pattern's value:
// below 8 bits masked merges of the first and last 64-bit words, the words
// between stored whole; from 8 bits on whole pixels.
template <int D>
void fill_row_span(uint8_t* row, size_t row_bytes, int32_t x0, int32_t x1, const run_pattern_t<D>& run)
{
    if (x0 >= x1)
        return;
    if constexpr (D >= 8) {
        // Pixels of whole bytes start where the pattern repeats (its period
        // divides the pixel size), so the run is the pattern's bytes alone.
        run.store(row + D / 8 * size_t(uint32_t(x0)), D / 8 * size_t(uint32_t(x1 - x0)));
    } else {
        constexpr uint32_t lanes = uint32_t(depth_t<D>::lanes);
        const uint32_t first = uint32_t(x0) / lanes, last = uint32_t(x1 - 1) / lanes;
        const uint64_t head = fill_detail::lane_mask<D>(uint32_t(x0) % lanes, lanes - 1);
        const uint64_t tail = fill_detail::lane_mask<D>(0, uint32_t(x1 - 1) % lanes);
        const uint32_t last_bytes = uint32_t(std::min<size_t>(8, row_bytes - 8 * size_t(last)));
        if (first == last) {
            fill_detail::merge_word(row + 8 * first, head & tail, run.fill, last_bytes);
            return;
        }
        fill_detail::merge_word(row + 8 * first, head, run.fill, 8);
        run.store(row + 8 * size_t(first + 1), 8 * size_t(last - first - 1));
        fill_detail::merge_word(row + 8 * size_t(last), tail, run.fill, last_bytes);
    }
}

template <int D, class Piece>
void dc_t::for_each_piece(const bitmap_access_t<D>& access, const rect_t& rect, Piece piece) const
{
    for_each_clip_piece(clip_bands(), rect, access.area(), piece);
}

template <int D>
void dc_t::fill_rect_depth(const rect_t& rect, uint32_t color)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || rect.empty())
        return;
    const run_pattern_t<D> run(depth_t<D>::value(color, access.bitmap().colors));
    const int32_t width = access.area().right;
    // Rows without padding that a piece covers whole lie end to end: they
    // fill as one run.
    const bool packed_rows = uint64_t(access.stride()) * 8 == uint64_t(width) * D;
    for_each_piece(access, moved_by_origin(rect), [&](const rect_t& piece) {
        const uint32_t rows = uint32_t(piece.bottom - piece.top);
        if (packed_rows && piece.left == 0 && piece.right == width && uint64_t(width) * rows < (1u << 30)) {
            uint8_t* start = std::min(access.row(uint32_t(piece.top)), access.row(uint32_t(piece.bottom - 1)));
            fill_row_span<D>(start, size_t(access.stride()) * rows, 0, int32_t(uint32_t(width) * rows), run);
            return;
        }
        // Stores through bytes may alias the bitmap: the layout is read once.
        const ptrdiff_t step = access.row_step();
        const size_t stride = access.stride();
        uint8_t* row = access.row(uint32_t(piece.top));
        for (uint32_t k = 0; k < rows; ++k, row += step)
            fill_row_span<D>(row, stride, piece.left, piece.right, run);
    });
}

template <int D>
void dc_t::fill_rect_dither_depth(const rect_t& rect, uint32_t color_a, uint32_t color_b, point_t anchor)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || rect.empty())
        return;
    const std::vector<uint32_t>& colors = access.bitmap().colors;
    const uint32_t value_a = depth_t<D>::value(color_a, colors);
    const uint32_t pattern[3] = {value_a, depth_t<D>::value(color_b, colors), value_a};
    for_each_piece(access, moved_by_origin(rect), [&](const rect_t& piece) {
        for (int32_t y = piece.top; y < piece.bottom; ++y) {
            uint8_t* row = access.row(uint32_t(y));
            const uint32_t row_phase = (uint32_t(y) - uint32_t(anchor.y)) & 1;
            for (int32_t x = piece.left; x < piece.right; ++x)
                depth_t<D>::store(row, uint32_t(x), pattern[row_phase + ((uint32_t(x) - uint32_t(anchor.x)) & 1)]);
        }
    });
}

// Channels in 8.24 fixed point with a signed step, so that a falling
// channel falls evenly too; the top byte of a 32-bit pixel is 0.
template <int D>
void dc_t::fill_rect_gradient_depth(const rect_t& rect, uint32_t color_left, uint32_t color_right)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || rect.empty())
        return;
    const int64_t width = int64_t(rect.right) - rect.left;
    uint32_t start[3], step[3];
    for (int k = 0; k < 3; ++k) {
        const int64_t left = (color_left >> (16 - 8 * k)) & 0xFF, right = (color_right >> (16 - 8 * k)) & 0xFF;
        start[k] = uint32_t(left << 24);
        step[k] = uint32_t(((right - left) << 24) / width);
    }
    const rect_t moved = moved_by_origin(rect);
    const std::vector<uint32_t>& colors = access.bitmap().colors;
    for_each_piece(access, moved, [&](const rect_t& piece) {
        const uint32_t offset = uint32_t(piece.left) - uint32_t(moved.left);
        for (int32_t y = piece.top; y < piece.bottom; ++y) {
            uint8_t* row = access.row(uint32_t(y));
            uint32_t channel[3];
            for (int k = 0; k < 3; ++k)
                channel[k] = start[k] + step[k] * offset;
            for (int32_t x = piece.left; x < piece.right; ++x) {
                const uint32_t color = (channel[0] >> 24) << 16 | (channel[1] >> 24) << 8 | channel[2] >> 24;
                depth_t<D>::store(row, uint32_t(x), depth_t<D>::value(color, colors));
                for (int k = 0; k < 3; ++k)
                    channel[k] += step[k];
            }
        }
    });
}

// Each edge is handled on its own: the dots of a rectangle one pixel high
// or wide are inverted twice and stay.
template <int D>
void dc_t::focus_rect_depth(const rect_t& rect)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || rect.empty())
        return;
    const rect_t r = moved_by_origin(rect);
    // Whether pixel (x, y) of the border is a dot.
    auto dot = [&](int32_t x, int32_t y) { return ((uint32_t(x) - uint32_t(r.left) + uint32_t(y) - uint32_t(r.top)) & 1) == 0; };
    auto invert_row = [&](const rect_t& piece, int32_t y) {
        uint8_t* row = access.row(uint32_t(y));
        for (int32_t x = dot(piece.left, y) ? piece.left : piece.left + 1; x < piece.right; x += 2)
            depth_t<D>::invert(row, uint32_t(x));
    };
    auto invert_column = [&](const rect_t& piece, int32_t x) {
        const int32_t top = std::max(piece.top, r.top + 1), bottom = std::min(piece.bottom, r.bottom - 1);
        for (int32_t y = dot(x, top) ? top : top + 1; y < bottom; y += 2)
            depth_t<D>::invert(access.row(uint32_t(y)), uint32_t(x));
    };
    for_each_piece(access, r, [&](const rect_t& piece) {
        if (piece.top == r.top)
            invert_row(piece, r.top);
        if (piece.bottom == r.bottom)
            invert_row(piece, r.bottom - 1);
        if (piece.left == r.left)
            invert_column(piece, r.left);
        if (piece.right == r.right)
            invert_column(piece, r.right - 1);
    });
}

// The later edges overwrite the earlier ones, so the corners but the
// top-left take the second colour.
template <int D>
void dc_t::frame_rect_depth(const rect_t& rect, uint32_t color_top_left, uint32_t color_bottom_right)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || rect.empty())
        return;
    const std::vector<uint32_t>& colors = access.bitmap().colors;
    const uint32_t first = depth_t<D>::value(color_top_left, colors);
    const uint32_t second = depth_t<D>::value(color_bottom_right, colors);
    const run_pattern_t<D> first_run(first), second_run(second);
    const rect_t r = moved_by_origin(rect);
    auto column = [&](int32_t x, int32_t top, int32_t bottom, uint32_t value) {
        for (int32_t y = top; y < bottom; ++y)
            depth_t<D>::store(access.row(uint32_t(y)), uint32_t(x), value);
    };
    for_each_piece(access, r, [&](const rect_t& piece) {
        if (piece.top == r.top)
            fill_row_span<D>(access.row(uint32_t(r.top)), access.stride(), piece.left,
                             std::min(piece.right, r.right - 1), first_run);
        if (piece.bottom == r.bottom)
            fill_row_span<D>(access.row(uint32_t(r.bottom - 1)), access.stride(), piece.left, piece.right,
                             second_run);
        if (piece.left == r.left)
            column(r.left, piece.top, std::min(piece.bottom, r.bottom - 1), first);
        if (piece.right == r.right)
            column(r.right - 1, piece.top, piece.bottom, second);
    });
}

// The operation serves 32-bit surfaces, where the colours are stored whole;
// at other depths they become pixel values by the depth's rule.
template <int D>
void dc_t::draw_nibble_image_depth(int32_t x, int32_t y, const uint64_t* rows, uint32_t images_per_row,
                                   const uint32_t* colors)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access)
        return;
    // Converted when first used: the tables hold only the indexes their
    // images use.
    uint32_t values[15];
    bool known[15] = {};
    const rect_t image = moved_by_origin({x, y, x + 16, y + 16});
    for_each_piece(access, image, [&](const rect_t& piece) {
        for (int32_t v = piece.top; v < piece.bottom; ++v) {
            const uint64_t bits = rows[size_t(v - image.top) * images_per_row];
            uint8_t* row = access.row(uint32_t(v));
            for (int32_t u = piece.left; u < piece.right; ++u) {
                const uint32_t index = uint32_t(bits >> (60 - 4 * (u - image.left))) & 15;
                if (index == 15)
                    continue;
                if (!known[index]) {
                    values[index] = depth_t<D>::value(colors[index], access.bitmap().colors);
                    known[index] = true;
                }
                depth_t<D>::store(row, uint32_t(u), values[index]);
            }
        }
    });
}

} // namespace windows
