#pragma once

// The caption buttons' 16 x 16 images in draw_nibble_image's interleaved
// layout: nine images a row, button b's image k at index 3b + k (b 0
// close, 1 maximize, 2 minimize; k 0 normal, 1 disabled, 2 pressed).

#include <array>
#include <cstdint>

namespace windows {

inline constexpr uint32_t caption_button_images = 9;

extern const std::array<uint64_t, 16 * caption_button_images> caption_button_rows;
// The images' 16 colours, 0xAARRGGBB.
extern const std::array<uint32_t, 16> caption_button_colors;

} // namespace windows
