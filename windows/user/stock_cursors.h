#pragma once

// The constant table the process's stock cursors are made from.

#include <array>
#include <cstdint>

namespace windows {

// An IDC_ identifier, its hotspot, and its 32 x 32 masks: 32 rows of 4
// bytes from the top, the leftmost pixel in the top bit.
struct stock_cursor_t {
    uint32_t id;
    int8_t hotspot_x, hotspot_y;
    std::array<uint8_t, 128> and_mask, xor_mask;
};

extern const std::array<stock_cursor_t, 14> stock_cursor_rows;

} // namespace windows
