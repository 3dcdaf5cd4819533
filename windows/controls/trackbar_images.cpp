/*
 * Turns text art into the packed images of the trackbar thumb's tips, at compile time. Each
 * character becomes a 4-bit pixel, 16 to a 64-bit row, and the normal and pressed images alternate
 * row by row. A drawer picks one by its starting element and steps by tip_image_count.
 */
#include "windows/controls/trackbar_images.h"

#include <string_view>

namespace windows {

namespace {

// Text art with the rows cut at the slashes.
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
            // The leftmost pixel takes the highest nibble: column 0 shifts by 60, column 2 by 52.
            // A row can hold 16 columns at most.
            const int shift = 60 - 4 * int(c++);
            row = (row & ~(uint64_t{0xF} << shift)) | uint64_t(nibble_of(ch)) << shift;
        }
        // The last row has no slash after it, so it is stored here.
        images[r * tip_image_count + image] = row;
    }
    return images;
}

} // namespace

// In tip_direction_t's order, which draw_thumb uses as the index.
constinit const std::array<tip_images_t, 4> trackbar_tip_images = {
    tip_family("WFFFFFFFFGD/WFFFFFFFFGD/.WFFFFFFGD/..WFFFFGD/...WFFGD/....WGD/.....D",
               "WFFWFWFWFGD/WFWFWFWFWGD/.WFWFWFWGD/..WFWFWGD/...WFWGD/....WGD/.....D"),
    tip_family(".....D/....WGD/...WFFGD/..WFFFFGD/.WFFFFFFGD/WFFFFFFFFGD/WFFFFFFFFGD",
               ".....D/....WGD/...WFWGD/..WFWFWGD/.WFWFWFWGD/WFWFWFWFWGD/WFFWFWFWFGD"),
    tip_family("WW/FFW/FFFW/FFFFW/FFFFFW/FFFFFGD/FFFFGD/FFFGD/FFGD/GGD/DD",
               "WW/WFW/FWFW/WFWFW/FWFWFW/WFWFWGD/FWFWGD/WFWGD/FWGD/GGD/DD"),
    tip_family(".....WW/....WFF/...WFFF/..WFFFF/.WFFFFF/DGFFFFF/.DGFFFF/..DGFFF/...DGFF/....DGG/.....DD",
               ".....WW/....WFW/...WFWF/..WFWFW/.WFWFWF/DGWFWFW/.DGWFWF/..DGWFW/...DGWF/....DGG/.....DD"),
};

} // namespace windows
