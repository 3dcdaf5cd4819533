#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/gdi_object.h"

namespace windows {

// The COLORREF's high byte stays in a pen's colour.
uint32_t windows_process_t::CreatePen(uint32_t iStyle, uint32_t cWidth, uint32_t color)
{
    const uint32_t colour = (colorref_to_color(color) & 0xFFFFFF) | (color & 0xFF000000);
    return handles->create<pen_t>(iStyle, int32_t(cWidth), colour).handle();
}

uint32_t windows_process_t::CreateSolidBrush(uint32_t color)
{
    return handles->create<brush_t>(0u, colorref_to_color(color), 0u).handle();
}

// Every style is kept; all but hollow fill with the plain colour.
uint32_t windows_process_t::CreateBrushIndirect(uint32_t plbrush)
{
    uint32_t logbrush[3];
    read_guest(plbrush, logbrush, sizeof(logbrush));
    return handles->create<brush_t>(logbrush[0], colorref_to_color(logbrush[1]), logbrush[2]).handle();
}

uint32_t windows_process_t::GetStockObject(uint32_t i) { return handles->stock_object(i).handle(); }

// An object selected into a DC stays open until the DC lets it go; a
// second delete of its handle is refused rather than taking the DC's
// reference. Stock objects accept every delete and stay.
uint32_t windows_process_t::DeleteObject(uint32_t ho)
{
    const int32_t index = handle_table_t::index_of(ho);
    handle_base_t* object = handles->lookup(ho);
    if (!object || !(object->category & handle_base_t::gdi) ||
        (object->ref_count > 0 && handles->slots[index].open_count == 0))
        return 0;
    return handles->close_category(ho, handle_base_t::gdi);
}

uint32_t windows_process_t::SelectObject(uint32_t hdc, uint32_t h)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    handle_base_t* object = handles->lookup(h);
    if (!dc || !object || !(object->category & handle_base_t::gdi) || object->ref_count == 0)
        return 0;
    switch (object->type) {
    case gdirgn_t::handle_type: {
        gdirgn_t* clip = dc->clip.object();
        if (!clip)
            return 0;
        // The copy moves into surface coordinates and stays inside the
        // surface.
        static_cast<rgn_t&>(*clip) = static_cast<const rgn_t&>(*gdi_object<gdirgn_t>(h).object());
        clip->offset(dc->origin.x, dc->origin.y);
        const bitmap_t* surface = dc->bitmap.object();
        clip->intersect_rect(surface ? wintypes::rect_t{0, 0, surface->header.biWidth, int32_t(surface->height())}
                                     : wintypes::rect_t{});
        return region_type(*clip);
    }
    case brush_t::handle_type:
        return dc->swap_brush(gdi_object<brush_t>(h)).handle();
    case pen_t::handle_type:
        return dc->swap_pen(gdi_object<pen_t>(h)).handle();
    case bitmap_t::handle_type:
        return dc->select_bitmap(gdi_object<bitmap_t>(h)).handle();
    case font_t::handle_type:
        return dc->swap_font(gdi_object<font_t>(h)).handle();
    default:
        // Palettes go in through SelectPalette.
        return 0;
    }
}

} // namespace windows
