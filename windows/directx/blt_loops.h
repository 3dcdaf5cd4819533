#pragma once

// The pixel loops of Blt and BltFast over host memory. The rectangles have
// been checked against the surfaces by the callers.

#include "windows/directx/dd_surface.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace windows {

// RECT: right and bottom exclusive.
struct dd_rect_t {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool inside(const dd_surface_t& surface) const
    {
        return left >= 0 && top >= 0 && int64_t(right) <= surface.width() && int64_t(bottom) <= surface.height();
    }
};

template <uint32_t D>
using blt_pixel_t = std::conditional_t<D == 8, uint8_t, std::conditional_t<D == 16, uint16_t, uint32_t>>;

template <uint32_t D>
void blt_fill(const dd_surface_t& surface, const dd_rect_t& rect, uint32_t color)
{
    using pixel_t = blt_pixel_t<D>;
    const pixel_t value = pixel_t(color);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        pixel_t* const row = reinterpret_cast<pixel_t*>(surface.row(uint32_t(y)));
        for (int32_t x = rect.left; x < rect.right; ++x)
            row[x] = value;
    }
}

// Nearest-pixel stretch in 32.32 steps, rows top to bottom and pixels left
// to right, also within one surface. With `Keyed` a source pixel equal to
// the key (zero-extended) leaves the destination pixel alone.
template <uint32_t D, bool Keyed>
void blt_stretch_rows(const dd_surface_t& destination, const dd_surface_t& source, const dd_rect_t& d,
                      const dd_rect_t& s, uint32_t key)
{
    using pixel_t = blt_pixel_t<D>;
    const uint64_t ystep = (uint64_t(uint32_t(s.bottom - s.top)) << 32) / uint32_t(d.bottom - d.top);
    const uint64_t xstep = (uint64_t(uint32_t(s.right - s.left)) << 32) / uint32_t(d.right - d.left);
    const uint32_t count = uint32_t(d.right - d.left);
    const bool one_to_one = !Keyed && xstep == uint64_t(1) << 32 && &destination != &source;
    uint64_t sy = uint64_t(uint32_t(s.top)) << 32;
    for (int32_t y = d.top; y < d.bottom; ++y, sy += ystep) {
        pixel_t* const out = reinterpret_cast<pixel_t*>(destination.row(uint32_t(y))) + d.left;
        const pixel_t* const in = reinterpret_cast<const pixel_t*>(source.row(uint32_t(sy >> 32)));
        if (one_to_one) {
            std::memcpy(out, in + s.left, sizeof(pixel_t) * count);
            continue;
        }
        uint64_t sx = uint64_t(uint32_t(s.left)) << 32;
        for (uint32_t x = 0; x < count; ++x, sx += xstep) {
            const pixel_t pixel = in[sx >> 32];
            if (!Keyed || uint32_t(pixel) != key)
                out[x] = pixel;
        }
    }
}

template <uint32_t D>
void blt_stretch(const dd_surface_t& destination, const dd_surface_t& source, const dd_rect_t& d, const dd_rect_t& s)
{
    blt_stretch_rows<D, false>(destination, source, d, s, 0);
}

template <uint32_t D>
void blt_stretch_key(const dd_surface_t& destination, const dd_surface_t& source, const dd_rect_t& d,
                     const dd_rect_t& s, uint32_t key)
{
    blt_stretch_rows<D, true>(destination, source, d, s, key);
}

} // namespace windows
