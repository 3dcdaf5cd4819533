#pragma once

// The blit as the pixel layouts, the colour rules and the truth table of a
// raster operation describe it, sharing nothing with the blit code: what the
// blit tests compare the bitmaps with.

#include "windows/gdi/bitmap.h"
#include "windows/core/wintypes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace windows_test {

namespace reference {

constexpr uint32_t srccopy = 0x00CC0020;

// A bitmap's layout as the reference reads it.
struct layout_t {
    int32_t width, height;
    uint32_t bits, stride;
    uint8_t* memory;

    uint8_t* row(int32_t y) const { return memory + size_t(height < 0 ? y : height - 1 - y) * stride; }
    uint32_t get(int32_t x, int32_t y) const
    {
        const uint8_t* r = row(y);
        switch (bits) {
        case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
        case 2: return (r[x / 4] >> (6 - 2 * (x % 4))) & 3;
        case 4: return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
        case 8: return r[x];
        case 16: return r[2 * x] | r[2 * x + 1] << 8;
        case 24: return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
        default: return uint32_t(r[4 * x]) | r[4 * x + 1] << 8 | r[4 * x + 2] << 16 | uint32_t(r[4 * x + 3]) << 24;
        }
    }
    void put(int32_t x, int32_t y, uint32_t value) const
    {
        uint8_t* r = row(y);
        auto field = [&](uint8_t& byte, int shift, uint32_t mask) {
            byte = uint8_t((byte & ~(mask << shift)) | ((value & mask) << shift));
        };
        switch (bits) {
        case 1: field(r[x / 8], 7 - x % 8, 1); break;
        case 2: field(r[x / 4], 6 - 2 * (x % 4), 3); break;
        case 4: field(r[x / 2], x % 2 ? 0 : 4, 15); break;
        default:
            for (uint32_t k = 0; k < bits / 8; ++k)
                r[bits / 8 * x + k] = uint8_t(value >> (8 * k));
        }
    }
};

inline layout_t layout_of(const windows::bitmap_t& bitmap, uint8_t* memory)
{
    return {bitmap.header.biWidth, bitmap.header.biHeight, bitmap.header.biBitCount, bitmap.stride, memory};
}

inline uint32_t colour_of(uint32_t raw, uint32_t bits, const std::vector<uint32_t>& table)
{
    if (bits <= 8)
        return raw < table.size() ? table[raw] : 0;
    if (bits == 16) {
        const uint32_t r = raw >> 11, g = (raw >> 5) & 63, b = raw & 31;
        return (r * 8 + r / 4) << 16 | (g * 4 + g / 16) << 8 | (b * 8 + b / 4);
    }
    return raw;
}

inline uint32_t nearest(uint32_t colour, const std::vector<uint32_t>& table)
{
    uint32_t best = 0, distance = ~0u;
    for (uint32_t i = 0; i < table.size(); ++i) {
        uint32_t d = 0;
        for (int shift : {0, 8, 16}) {
            const int32_t delta = int32_t((colour >> shift) & 255) - int32_t((table[i] >> shift) & 255);
            d += uint32_t(delta * delta);
        }
        if (d < distance)
            distance = d, best = i;
    }
    return best;
}

// Bit 2s + d of the code's bits 16-19, for every bit of s and d.
inline uint32_t combine(uint32_t rop, uint32_t s, uint32_t d)
{
    const uint32_t r = (rop >> 16) & 15;
    return (r & 1 ? ~s & ~d : 0) | (r & 2 ? ~s & d : 0) | (r & 4 ? s & ~d : 0) | (r & 8 ? s & d : 0);
}

// Each destination pixel of `dst` inside the bitmap and `visible(x, y)`
// takes the source pixel point sampling picks, read from `in`; `old` holds
// the destination as it was, for the raster operations and a self-blit.
template <class Visible>
void reference_blit(const layout_t& out, const layout_t& old, const layout_t& in, const std::vector<uint32_t>& from,
                    const std::vector<uint32_t>& into, bool same, const wintypes::rect_t& dst,
                    const wintypes::rect_t& src, uint32_t rop, Visible visible)
{
    const int32_t width = out.width, height = out.height < 0 ? -out.height : out.height;
    const int64_t step_x = (int64_t(src.right - src.left) << 24) / (dst.right - dst.left);
    const int64_t step_y = (int64_t(src.bottom - src.top) << 24) / (dst.bottom - dst.top);
    std::map<uint32_t, uint32_t> matched;
    for (int32_t y = std::max(dst.top, 0); y < std::min(dst.bottom, height); ++y)
        for (int32_t x = std::max(dst.left, 0); x < std::min(dst.right, width); ++x) {
            if (!visible(x, y))
                continue;
            const int32_t sx = src.left + int32_t((int64_t(x - dst.left) * step_x) >> 24);
            const int32_t sy = src.top + int32_t((int64_t(y - dst.top) * step_y) >> 24);
            const uint32_t raw = in.get(sx, sy);
            const uint32_t colour = colour_of(raw, in.bits, from);
            uint32_t value;
            if (out.bits <= 8) {
                if (same)
                    value = raw;
                else if (into.empty())
                    value = 0;
                else if (auto found = matched.find(colour & 0xFFFFFF); found != matched.end())
                    value = found->second;
                else
                    value = matched[colour & 0xFFFFFF] = nearest(colour, into);
            } else if (out.bits == 16) {
                value = (colour >> 19 & 31) << 11 | (colour >> 10 & 63) << 5 | (colour >> 3 & 31);
            } else {
                value = colour;
            }
            out.put(x, y, rop == srccopy ? value : combine(rop, value, old.get(x, y)));
        }
}

} // namespace reference

} // namespace windows_test
