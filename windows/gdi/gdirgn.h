#pragma once

#include "windows/gdi/gdiobj.h"
#include "windows/core/handle_table.h"
#include "windows/gdi/region.h"

namespace windows {

// The region GDI object: a program's HRGN, and each DC's clip region.
class gdirgn_t : public gdiobj_t, public rgn_t {
public:
    static constexpr uint8_t handle_type = 20;

    explicit gdirgn_t(handle_table_t& owner) : gdiobj_t(owner, handle_type) {}

    // A new empty region, registered without a name.
    static live_handle_t<gdirgn_t> create(handle_table_t& owner) { return owner.create<gdirgn_t>(); }

    zul::string_t<char> describe(uint32_t handle_value) const override
    {
        return zul::string_t<char>().format("%Xh[Rgn]", handle_value);
    }
};

} // namespace windows
