#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zul {

// An image of `width` × `height` raw pixels of type T, rows `stride` pixels
// apart. Colours at the interfaces are 32-bit ARGB (alpha in bits 24-31,
// red 16-23, green 8-15, blue 0-7); how a raw pixel holds one is the
// subclass's business.
template <typename T>
class bitmap_t {
public:
    bitmap_t(uint32_t width, uint32_t height, uint32_t stride)
        : width(width), height(height), stride(stride), pixels(size_t{stride} * height)
    {
    }
    bitmap_t(const bitmap_t&) = default;
    bitmap_t(bitmap_t&&) = default;
    bitmap_t& operator=(const bitmap_t&) = default;
    bitmap_t& operator=(bitmap_t&&) = default;
    virtual ~bitmap_t() = default;

    // The ARGB colours that raw pixels index, or null when pixels hold
    // colours themselves.
    virtual const std::vector<uint32_t>* color_table() const { return nullptr; }
    virtual uint32_t raw_to_color(T raw) const = 0;
    virtual T color_to_raw(uint32_t color) const = 0;

    T* row(uint32_t y) { return pixels.data() + size_t{stride} * y; }
    const T* row(uint32_t y) const { return pixels.data() + size_t{stride} * y; }

    uint32_t width;
    uint32_t height;
    uint32_t stride;
    std::vector<T> pixels;
};

// Rows padded to a whole number of 16 pixels, which the renderers and
// scalers rely on to work in blocks.
constexpr uint32_t padded_stride(uint32_t width)
{
    return (width + 15) & ~15u;
}

// Raw pixels holding each channel as one byte at the given bit position.
// A channel of width 0 is absent; a missing alpha reads as opaque.
template <typename T, int a_shift, int a_bits, int r_shift, int r_bits, int g_shift, int g_bits,
          int b_shift, int b_bits>
class direct_bitmap_t : public bitmap_t<T> {
    static_assert((a_bits == 0 || a_bits == 8) && r_bits == 8 && g_bits == 8 && b_bits == 8,
                  "channels are whole bytes");

public:
    direct_bitmap_t(uint32_t width, uint32_t height, uint32_t stride)
        : bitmap_t<T>(width, height, stride)
    {
    }
    direct_bitmap_t(uint32_t width, uint32_t height)
        : bitmap_t<T>(width, height, padded_stride(width))
    {
    }

    uint32_t raw_to_color(T raw) const override
    {
        uint32_t alpha = a_bits ? channel<a_shift>(raw) : 0xFF;
        return alpha << 24 | channel<r_shift>(raw) << 16 | channel<g_shift>(raw) << 8 |
               channel<b_shift>(raw);
    }

    T color_to_raw(uint32_t color) const override
    {
        T alpha = a_bits ? place<a_shift>(color >> 24) : 0;
        return alpha | place<r_shift>(color >> 16) | place<g_shift>(color >> 8) | place<b_shift>(color);
    }

private:
    template <int shift>
    static uint32_t channel(T raw)
    {
        return static_cast<uint32_t>(raw >> shift) & 0xFF;
    }

    template <int shift>
    static T place(uint32_t value)
    {
        return static_cast<T>(static_cast<T>(value & 0xFF) << shift);
    }
};

// The system's 32-bit ARGB image: raw pixels are the colours themselves.
using argb_bitmap_t = direct_bitmap_t<unsigned int, 24, 8, 16, 8, 8, 8, 0, 8>;

} // namespace zul
