#pragma once

// DirectDraw palettes and clippers. A palette holds 256 colours as 32-bit
// frame pixels (blue in bits 0-7, green 8-15, red 16-23, the PALETTEENTRY
// flags 24-31), the layout the screen composition takes unchanged. No call
// makes a clipper; the class is here for the surface's link and its table.

#include "windows/core/comobj.h"
#include "windows/core/handle_base.h"

#include <array>
#include <cstdint>

namespace windows {

class directdraw_t;
class dd_surface_t;

// A PALETTEENTRY read as one little-endian dword (red in bits 0-7) as the
// frame's pixel: red and blue trade places.
constexpr uint32_t palette_entry_pixel(uint32_t entry)
{
    return (entry & 0xFF00FF00) | ((entry & 0xFF) << 16) | ((entry >> 16) & 0xFF);
}

class dd_palette_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 32;

    explicit dd_palette_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}

    zul::string_t<char> describe(uint32_t handle_value) const override;
    // The last reference went: the surface shows no palette any more.
    void close(uint32_t handle_value) override;

    live_handle_t<directdraw_t> owner;
    // The surface SetPalette attached the palette to.
    live_handle_t<dd_surface_t> surface;
    std::array<uint32_t, 256> entries{};
};

class dd_clipper_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 33;

    explicit dd_clipper_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}

    zul::string_t<char> describe(uint32_t handle_value) const override;
    void close(uint32_t handle_value) override;

    live_handle_t<dd_surface_t> surface;
};

} // namespace windows
