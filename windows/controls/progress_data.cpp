/*
 * Turns a progress bar's position into its filled length in pixels, computed in 64 bits and kept
 * within the width less 4.
 */
#include "windows/controls/progress_data.h"

namespace windows {

int32_t progress_data_t::bar_length(int32_t width) const
{
    const int64_t inside = int64_t(width) - 4;
    if (range_max == range_min || inside <= 0)
        return 0;
    // Width 104, range 0 to 100 and position 50 give 50 * 100 / 100 = 50.
    const int64_t length = (int64_t(position) - range_min) * inside / (int64_t(range_max) - range_min);
    return int32_t(length < 0 ? 0 : length > inside ? inside : length);
}

} // namespace windows
