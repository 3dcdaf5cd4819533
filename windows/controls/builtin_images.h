#pragma once

#include "windows/user/nibble_art.h"

#include <array>
#include <cstdint>

namespace windows {

// The controls' small pictures: 16 x 16 images of 4-bit colour indexes, one
// u64 per row with the leftmost pixel in the top nibble, index 15
// transparent. Images of one family stand side by side: image i's row r is
// entry r * count + i, and the drawing takes the count as its row stride.
constexpr uint8_t image_transparent = nibble_clear;

// The colour table every built-in image is drawn with.
extern const std::array<uint32_t, 16> builtin_image_colors;

// Nine check-box and nine radio images, index base + 3 * check (see
// `button_image_index`).
constexpr uint32_t button_image_count = 9;
extern const std::array<uint64_t, 16 * button_image_count> check_box_images;
extern const std::array<uint64_t, 16 * button_image_count> radio_button_images;

// Arrow blocks of three images: normal, unavailable, pressed.
constexpr uint32_t arrow_image_count = 3;
using arrow_block_t = std::array<uint64_t, 16 * arrow_image_count>;
extern const arrow_block_t up_arrow_images;
extern const arrow_block_t down_arrow_images;
extern const arrow_block_t left_arrow_images;
extern const arrow_block_t right_arrow_images;

// The colour index of one pixel of image `image` in a family of `count`.
constexpr uint8_t image_pixel(const uint64_t* images, uint32_t count, uint32_t image, uint32_t row,
                              uint32_t column)
{
    return uint8_t(images[row * count + image] >> (60 - 4 * column) & 0xF);
}

} // namespace windows
