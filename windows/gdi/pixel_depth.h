#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace windows {

// The index of the colour-table entry nearest to the colour by squared
// distance of blue, green and red; of equal entries the first. 0 for an
// empty table.
inline uint32_t nearest_color_index(uint32_t colour, const std::vector<uint32_t>& table)
{
    uint32_t best = 1000000;
    uint32_t index = 0;
    for (uint32_t i = 0; i < table.size(); ++i) {
        const int32_t blue = int32_t(colour & 0xFF) - int32_t(table[i] & 0xFF);
        const int32_t green = int32_t((colour >> 8) & 0xFF) - int32_t((table[i] >> 8) & 0xFF);
        const int32_t red = int32_t((colour >> 16) & 0xFF) - int32_t((table[i] >> 16) & 0xFF);
        const uint32_t distance = uint32_t(blue * blue + green * green + red * red);
        if (distance < best) {
            best = distance;
            index = i;
        }
    }
    return index;
}

// What a depth of 1, 2, 4, 8, 16, 24 or 32 bits per pixel means for the
// bytes of a row: pixel x starts at bit x x D from the high bit of the row's
// first byte; 16-bit pixels are little-endian 5-6-5, 24-bit ones the bytes
// blue, green, red, 32-bit ones little-endian 0xAARRGGBB.
template <int D>
struct depth_t {
    static constexpr bool packed = D < 8;
    // Pixels in one 64-bit word of a row (the 24-bit depth has no lanes).
    static constexpr int lanes = 64 / D;
    static constexpr uint32_t low_mask = D == 32 ? 0xFFFFFFFF : (1u << D) - 1;

    // The pixel value of a colour 0xAARRGGBB; the table serves up to 8 bits.
    static uint32_t value(uint32_t colour, const std::vector<uint32_t>& table)
    {
        if constexpr (D <= 8)
            return nearest_color_index(colour, table) & low_mask;
        else if constexpr (D == 16)
            return ((colour >> 8) & 0xF800) | ((colour >> 5) & 0x07E0) | ((colour >> 3) & 0x001F);
        else if constexpr (D == 24)
            return colour & 0xFFFFFF;
        else
            return colour;
    }

    static uint32_t load(const uint8_t* row, uint32_t x)
    {
        if constexpr (packed) {
            const uint32_t bit = x * D;
            return (row[bit / 8] >> (8 - D - bit % 8)) & low_mask;
        } else if constexpr (D == 8) {
            return row[x];
        } else if constexpr (D == 16) {
            return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
        } else if constexpr (D == 24) {
            return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
        } else {
            uint32_t value;
            std::memcpy(&value, row + 4 * x, 4);
            return value;
        }
    }

    static void store(uint8_t* row, uint32_t x, uint32_t value)
    {
        if constexpr (packed) {
            const uint32_t bit = x * D;
            const uint32_t shift = 8 - D - bit % 8;
            uint8_t& byte = row[bit / 8];
            byte = uint8_t((byte & ~(low_mask << shift)) | ((value & low_mask) << shift));
        } else {
            std::memcpy(row + x * (D / 8), &value, D / 8);
        }
    }

    // Every bit of the pixel flipped.
    static void invert(uint8_t* row, uint32_t x) { store(row, x, ~load(row, x)); }

    // The value in every lane of a 64-bit word.
    static uint64_t fill_word(uint32_t value)
    {
        if constexpr (D == 32)
            return uint64_t(value) * 0x0000000100000001ull;
        else
            return uint64_t(value & low_mask) * (~0ull / low_mask);
    }
};

} // namespace windows
