#pragma once

// The typed lookup of the GDI bodies, and the guest's colours.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/region.h"

namespace windows {

template <class T>
live_handle_t<T> windows_process_t::gdi_object(uint32_t handle) const
{
    const int32_t index = handle_table_t::index_of(handle);
    handle_base_t* object = handles->lookup(handle);
    if (!object || object->type != T::handle_type || object->ref_count == 0)
        return {};
    const uint32_t value = handles->slots[index].base + handle_table_t::first_value + 4 * uint32_t(index);
    return live_handle_t<T>(value, static_cast<T*>(object));
}

// A COLORREF (0x00BBGGRR) as a DC or brush colour 0xFFRRGGBB; its high
// byte (the palette markers) is dropped.
constexpr uint32_t colorref_to_color(uint32_t colorref)
{
    return 0xFF000000 | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

// Back to a COLORREF, high byte 0.
constexpr uint32_t color_to_colorref(uint32_t color)
{
    return ((color >> 16) & 0xFF) | (color & 0xFF00) | (color & 0xFF) << 16;
}

// GetClipBox's and SelectObject's answer: NULLREGION (1) without words,
// SIMPLEREGION (2) for a rectangle's six, COMPLEXREGION (3) otherwise.
inline uint32_t region_type(const rgn_t& region)
{
    return region.empty() ? 1 : region.bands.size() == rgn_t::simple_size ? 2 : 3;
}

} // namespace windows
