#pragma once

#include "windows/gdi/gdiobj.h"

namespace windows {

// A pen: its style, width and colour (0xAARRGGBB).
class pen_t : public gdiobj_t {
public:
    static constexpr uint8_t handle_type = 24;

    pen_t(handle_table_t& owner, uint32_t pen_style, int32_t pen_width, uint32_t pen_colour)
        : gdiobj_t(owner, handle_type), style(pen_style), width(pen_width), colour(pen_colour)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    uint32_t style;
    int32_t width;
    uint32_t colour;
};

} // namespace windows
