#pragma once

#include "windows/core/handle_base.h"

namespace windows {

// Base of the GDI objects: the category DeleteObject accepts.
class gdiobj_t : public handle_base_t {
public:
    gdiobj_t(handle_table_t& owner, uint8_t handle_type) : handle_base_t(owner, handle_type, gdi) {}
};

} // namespace windows
