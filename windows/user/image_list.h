#pragma once

#include "windows/core/handle_base.h"
#include "windows/gdi/icon.h"

#include <cstdint>
#include <deque>

namespace windows {

// A comctl32 image list (handle type 19): icons by index, shared with the
// program rather than copied, each entry holding its icon open. It stores
// no pixels; the controls that use it draw the icons themselves.
class imagelist_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 19;
    // Indexes from here up are refused rather than grown to.
    static constexpr uint32_t index_limit = 0x10000;

    imagelist_t(handle_table_t& owner, uint32_t width, uint32_t height, uint32_t ilc_flags)
        : handle_base_t(owner, handle_type, 0), cx(width), cy(height), flags(ilc_flags)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override
    {
        return zul::string_t<char>().format("%Xh[ImageList:%dx%d]", handle_value, int(cx), int(cy));
    }

    uint32_t count() const { return uint32_t(images.size()); }

    uint32_t cx;
    uint32_t cy;
    uint32_t flags;
    // Entries past the last icon set are empty. A deque, because an owning
    // holder cannot be moved.
    std::deque<handle_allocation_t<icon_t>> images;
    // ImageList_Destroy has dropped the creator's reference; a control may
    // still hold the list.
    bool destroyed = false;
};

} // namespace windows
