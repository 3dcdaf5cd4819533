#include "windows/controls/trackbar_images.h"

#include <string_view>

namespace windows {

namespace {

// One character a pixel: w white, f face, g shadow, d dark shadow, anything
// else transparent; the rows are cut at the slashes.
constexpr uint8_t tip_pixel(char c)
{
    switch (c) {
    case 'w': return 3;
    case 'f': return 2;
    case 'g': return 1;
    case 'd': return 4;
    default: return image_transparent;
    }
}

constexpr tip_images_t tip_family(std::string_view normal, std::string_view pressed)
{
    tip_images_t images{};
    for (uint64_t& row : images)
        row = ~uint64_t{0};
    const std::string_view variants[tip_image_count] = {normal, pressed};
    for (uint32_t image = 0; image < tip_image_count; ++image) {
        uint32_t r = 0, c = 0;
        uint64_t row = ~uint64_t{0};
        for (const char ch : variants[image]) {
            if (ch == ' ')
                continue;
            if (ch == '/') {
                images[r++ * tip_image_count + image] = row;
                row = ~uint64_t{0};
                c = 0;
                continue;
            }
            const int shift = 60 - 4 * int(c++);
            row = (row & ~(uint64_t{0xF} << shift)) | uint64_t(tip_pixel(ch)) << shift;
        }
        images[r * tip_image_count + image] = row;
    }
    return images;
}

} // namespace

constinit const std::array<tip_images_t, 4> trackbar_tip_images = {
    tip_family("wffffffffgd/wffffffffgd/.wffffffgd/..wffffgd/...wffgd/....wgd/.....d",
               "wffwfwfwfgd/wfwfwfwfwgd/.wfwfwfwgd/..wfwfwgd/...wfwgd/....wgd/.....d"),
    tip_family(".....d/....wgd/...wffgd/..wffffgd/.wffffffgd/wffffffffgd/wffffffffgd",
               ".....d/....wgd/...wfwgd/..wfwfwgd/.wfwfwfwgd/wfwfwfwfwgd/wffwfwfwfgd"),
    tip_family("ww/ffw/fffw/ffffw/fffffw/fffffgd/ffffgd/fffgd/ffgd/ggd/dd",
               "ww/wfw/fwfw/wfwfw/fwfwfw/wfwfwgd/fwfwgd/wfwgd/fwgd/ggd/dd"),
    tip_family(".....ww/....wff/...wfff/..wffff/.wfffff/dgfffff/.dgffff/..dgfff/...dgff/....dgg/.....dd",
               ".....ww/....wfw/...wfwf/..wfwfw/.wfwfwf/dgwfwfw/.dgwfwf/..dgwfw/...dgwf/....dgg/.....dd"),
};

} // namespace windows
