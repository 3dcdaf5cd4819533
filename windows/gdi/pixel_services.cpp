#include "board/system.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdi_object.h"
#include "windows/gdi/pixel_depth.h"

namespace windows {

namespace {

constexpr uint32_t clr_invalid = 0xFFFFFFFF;

// A COLORREF as 0xAARRGGBB with its own top byte.
constexpr uint32_t colorref_to_held(uint32_t colorref)
{
    return (colorref & 0xFF00FF00) | (colorref & 0xFF) << 16 | ((colorref >> 16) & 0xFF);
}

uint32_t table_colour(const bitmap_t& bitmap, uint32_t index)
{
    return index < bitmap.colors.size() ? bitmap.colors[index] : 0;
}

template <int D>
uint32_t load_pixel(const bitmap_t& bitmap, int32_t x, int32_t y)
{
    return depth_t<D>::load(bitmap.bits.host + bitmap.row_offset(uint32_t(y)), uint32_t(x));
}

// Stores the colour's value at depth D; the colour the pixel now shows.
template <int D>
uint32_t store_pixel(bitmap_t& bitmap, int32_t x, int32_t y, uint32_t colour)
{
    const uint32_t value = depth_t<D>::value(colour, bitmap.colors);
    depth_t<D>::store(bitmap.bits.host + bitmap.row_offset(uint32_t(y)), uint32_t(x), value);
    if constexpr (D <= 8)
        return table_colour(bitmap, value);
    else if constexpr (D == 16)
        return colour & 0xFFF8FCF8;
    else
        return colour;
}

// The DC's bitmap when the logical point, moved to bitmap coordinates in
// place, lies in its clip region and in the bitmap: a screen DC keeps its
// clip while a mode change shrinks the screen under it.
live_handle_t<bitmap_t> pixel_target(const live_handle_t<dc_t>& dc, int32_t& x, int32_t& y)
{
    if (!dc)
        return {};
    x = int32_t(uint32_t(x) + uint32_t(dc->origin.x));
    y = int32_t(uint32_t(y) + uint32_t(dc->origin.y));
    const gdirgn_t* region = dc->clip.object();
    if (!region || !region->contains(x, y))
        return {};
    live_handle_t<bitmap_t> bitmap = dc->bitmap.holder();
    if (!bitmap || x < 0 || y < 0 || uint32_t(x) >= bitmap->width() || uint32_t(y) >= bitmap->height())
        return {};
    return bitmap;
}

} // namespace

uint32_t windows_process_t::GetPixel(uint32_t hdc, uint32_t x, uint32_t y)
{
    int32_t px = int32_t(x), py = int32_t(y);
    const live_handle_t<bitmap_t> target = pixel_target(gdi_object<dc_t>(hdc), px, py);
    if (!target)
        return clr_invalid;
    const bitmap_t& bitmap = *target.object();
    const pixel_lock_t hold(*target.object());
    switch (bitmap.header.biBitCount) {
    case 1: return color_to_colorref(table_colour(bitmap, load_pixel<1>(bitmap, px, py)));
    case 2: return color_to_colorref(table_colour(bitmap, load_pixel<2>(bitmap, px, py)));
    case 4: return color_to_colorref(table_colour(bitmap, load_pixel<4>(bitmap, px, py)));
    case 8: return color_to_colorref(table_colour(bitmap, load_pixel<8>(bitmap, px, py)));
    case 32: return color_to_colorref(load_pixel<32>(bitmap, px, py));
    default: machine->fatal_error("Unsupported bitmap depth in GetPixel");
    }
}

// A bit count the GDI does not lay out (0, 3, 5...) writes nothing.
uint32_t windows_process_t::SetPixel(uint32_t hdc, uint32_t x, uint32_t y, uint32_t color)
{
    int32_t px = int32_t(x), py = int32_t(y);
    const live_handle_t<bitmap_t> target = pixel_target(gdi_object<dc_t>(hdc), px, py);
    if (!target)
        return clr_invalid;
    bitmap_t& bitmap = *target.object();
    const uint32_t colour = colorref_to_held(color);
    const pixel_lock_t hold(bitmap);
    uint32_t set;
    switch (bitmap.header.biBitCount) {
    case 1: set = store_pixel<1>(bitmap, px, py, colour); break;
    case 2: set = store_pixel<2>(bitmap, px, py, colour); break;
    case 4: set = store_pixel<4>(bitmap, px, py, colour); break;
    case 8: set = store_pixel<8>(bitmap, px, py, colour); break;
    case 16: set = store_pixel<16>(bitmap, px, py, colour); break;
    case 24: set = store_pixel<24>(bitmap, px, py, colour); break;
    case 32: set = store_pixel<32>(bitmap, px, py, colour); break;
    default: return clr_invalid;
    }
    bitmap.changed = 1;
    return color_to_colorref(set);
}

} // namespace windows
