#pragma once

#include <cstdint>

// The geometry types shared with the guest: a guest RECT and POINT have the
// same layout.
namespace wintypes {

// Right and bottom are exclusive; empty when left >= right or top >= bottom.
struct rect_t {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    friend bool operator==(const rect_t&, const rect_t&) = default;
};

struct point_t {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const point_t&, const point_t&) = default;
};

} // namespace wintypes
