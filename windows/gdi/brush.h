#pragma once

#include "windows/gdi/gdiobj.h"

namespace windows {

// A brush: its style, colour (0xAARRGGBB) and hatch pattern.
class brush_t : public gdiobj_t {
public:
    static constexpr uint8_t handle_type = 23;

    brush_t(handle_table_t& owner, uint32_t brush_style, uint32_t brush_colour, uint32_t brush_hatch = 0)
        : gdiobj_t(owner, handle_type), style(brush_style), colour(brush_colour), hatch(brush_hatch)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    uint32_t style;
    uint32_t colour;
    uint32_t hatch;
};

} // namespace windows
