#pragma once

#include "ui/ui_element.h"

// A rectangle of one colour, without a texture: the host fills the box with
// alpha blending, a composition stores the colour as it is.
class ui_fill_element_t : public ui_element_t {
public:
    explicit ui_fill_element_t(uint32_t fill_colour) : ui_element_t(ui_kind_fill) { colour = fill_colour; }

    bool refresh() override
    {
        bool was_changed = changed;
        changed = false;
        return was_changed;
    }
};
