#pragma once

// The typed lookup of the GDI bodies, and the guest's colours.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/region.h"

namespace windows {

// Closed objects that holders keep are refused, and the holder carries the
// slot's own value, whatever low and process bits the guest passed.
template <class T>
live_handle_t<T> windows_process_t::gdi_object(uint32_t handle) const
{
    return lookup_as<T>(*handles, handle, held_as_t::slot, /*open_only=*/true);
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
