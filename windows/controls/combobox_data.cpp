/*
 * Computes where an opened list's window ends, in 64 bits so that the products and sums cannot
 * overflow.
 */
#include "windows/controls/combobox_data.h"

#include <algorithm>

namespace windows {

int32_t combobox_data_t::drop_bottom(int32_t bottom, int32_t height, int32_t line, bool whole_lines) const
{
    const int64_t h = std::max(1, line);
    const int64_t wanted = int64_t(window_height) - height;
    const int64_t d = wanted < 49 ? 48 : wanted;
    // With d = 48 and h = 13, 60 - 60 % 13 = 52: four whole lines.
    int64_t end = whole_lines ? bottom + ((d + h - 1) - (d + h - 1) % h) + 2 : bottom + d;
    if (!items.empty() && h * int64_t(items.size()) + 2 < end - bottom)
        end = bottom + h * int64_t(items.size()) + 2;
    return int32_t(end);
}

} // namespace windows
