#pragma once

// Where the game list's icons stand: an arch around the selected game's
// panel, up the left edge of the icon area, over the upper half of an
// ellipse and down the right edge, sized by the number of games.

#include <cstdint>
#include <vector>

struct icon_place_t {
    int32_t x;
    int32_t y;
};

struct icon_ring_t {
    std::vector<icon_place_t> places;
    int32_t size = 0;         // side of every icon
    bool panel_shown = true;  // false: the text goes in the low box, without its panel
};

icon_ring_t icon_ring(uint32_t count);
