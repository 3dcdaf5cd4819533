#pragma once

#include "ui/ui_element.h"

// A background of `inner_colour` in the middle that fades to `outer_colour`
// along squircles toward the edges. It is drawn once into 256 × 256 texels,
// which the host stretches over any box.
class ui_gradient_element_t : public ui_element_t {
public:
    // Edges in `open_edges` whose half keeps the inner colour up to the rim.
    static constexpr uint8_t open_top = 1, open_left = 2, open_right = 4, open_bottom = 8;

    ui_gradient_element_t(uint32_t inner, uint32_t outer, uint8_t open)
        : ui_element_t(ui_kind_texture), open_edges(open), inner_colour(inner), outer_colour(outer)
    {
    }

    bool refresh() override;

    // No setters: owners that change these also set `changed`.
    uint8_t open_edges;
    uint32_t inner_colour;
    uint32_t outer_colour;
};
