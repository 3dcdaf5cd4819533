#pragma once

#include "ui/ui_compositor.h"

// The root of a UI tree: the fixed 1280 × 960 canvas.
class user_interface_t : public ui_compositor_t {
public:
    static constexpr int32_t canvas_width = 1280;
    static constexpr int32_t canvas_height = 960;

    user_interface_t() : ui_compositor_t(canvas_width, canvas_height) {}
};
