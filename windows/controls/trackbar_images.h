#pragma once

#include "windows/controls/builtin_images.h"

#include <array>
#include <cstdint>

namespace windows {

// The tips of a pointed trackbar thumb, drawn over the end of its body: in
// the built-in images' form, two images side by side (0 normal, 1 disabled
// or pressed), the shape in the top-left corner.
enum tip_direction_t : uint32_t { tip_down = 0, tip_up = 1, tip_right = 2, tip_left = 3 };
constexpr uint32_t tip_image_count = 2;
using tip_images_t = std::array<uint64_t, 16 * tip_image_count>;
extern const std::array<tip_images_t, 4> trackbar_tip_images;

} // namespace windows
