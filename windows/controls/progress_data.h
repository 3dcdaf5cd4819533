#pragma once

#include "windows/user/system_colors.h"
#include "windows/user/window.h"

#include <cstdint>

namespace windows {

// The state of a progress bar: a position in a range, drawn as blocks of 6
// pixels with gaps of 2 from the left. The range may change under the
// position without moving it.
struct progress_data_t : wnd_t::extra_t {
    int32_t range_min = 0;
    int32_t range_max = 100;
    int32_t position = 0;
    int32_t step = 10;
    // 0xAARRGGBB; unlike the other controls' fixed colours the defaults
    // follow the system colours (the active caption and the button face).
    static constexpr uint32_t default_bar_color = system_colors[2];
    static constexpr uint32_t default_bk_color = system_colors[15];
    uint32_t bar_color = default_bar_color;
    uint32_t bk_color = default_bk_color;

    int32_t clamped(int64_t value) const
    {
        return int32_t(value < range_min ? range_min : value > range_max ? range_max : value);
    }
    // The filled length inside a bar `width` wide. An empty range, or a
    // position outside the range, stays within the bar's inside.
    int32_t bar_length(int32_t width) const;
};

// The animation control's state: the colour of its empty panel.
struct animate_data_t : wnd_t::extra_t {
    uint32_t bk_color = progress_data_t::default_bk_color;
};

// How many blocks a filled length holds: none below 8, then one per 8.
constexpr int32_t progress_block_count(int32_t length) { return length < 8 ? 0 : length / 8; }

} // namespace windows
