#pragma once

#include <cstdint>
#include <vector>

// One picture as the converters read it: pixel (x, y) is element
// (y + 8) * pitch + (x + 8) of `pixels`, whose elements are 1, 2 or 4 bytes
// wide by the depth. `palette` holds 512 entries for depths up to 8 (entry
// 256 + i dimmed) and 65,536 for 16-bit frames.
struct frame_pixels_t {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    const uint32_t* palette = nullptr;
};

// Working memory kept between conversions. `scale_scratch` is the 2x picture
// of the two-pass 4x rule with a zero border of 4 elements; it is cleared
// only when its size changes, since the first pass never writes the border.
struct scale_buffers_t {
    std::vector<uint8_t> scale_scratch;
    std::vector<uint8_t> rows;
};

using frame_converter_t = void (*)(const frame_pixels_t& frame, uint32_t* destination, uint32_t pitch,
                                   scale_buffers_t& buffers);

// The largest converted side a host texture can take.
inline constexpr uint64_t max_output_side = 16384;

// 0 for depths 1-8, 1 for 9-16, 2 for 17-24, 3 for 25-32.
inline uint32_t depth_class(uint8_t bpp) { return (bpp - 1u) / 8u & 3u; }

// Scale factor of a mode: 1 copy, 2 for modes 1-2, 3 for 3-4, 4 for 5-6;
// unknown modes are not scaled.
inline uint32_t scale_factor(uint32_t mode) { return mode == 0 || mode > 6 ? 1 : (mode + 1) / 2 + 1; }

struct output_choice_t {
    uint32_t mode;
    bool stretch;
    uint32_t width;
    uint32_t height;
};

// The mode and stretch actually applied to a frame and the picture they give:
// 32-bit frames are never scaled, and a picture that would pass
// `max_output_side` on either side falls back to the copy.
output_choice_t choose_output(uint32_t mode, bool stretch, uint8_t bpp, uint32_t width, uint32_t height);

// The converter for an applied choice, or null where none exists (depths
// 17-24, modes above 6).
frame_converter_t find_frame_converter(uint32_t mode, bool stretch, uint8_t bpp);

