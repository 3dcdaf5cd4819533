#pragma once

#include "windows/gdi/gdiobj.h"

#include <vector>

namespace windows {

// A logical palette: its entries, copied in unchanged.
class palette_t : public gdiobj_t {
public:
    static constexpr uint8_t handle_type = 21;

    palette_t(handle_table_t& owner, std::vector<uint32_t> palette_entries)
        : gdiobj_t(owner, handle_type), entries(std::move(palette_entries))
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    std::vector<uint32_t> entries;
};

} // namespace windows
