#include "windows/core/errors.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdi_object.h"

namespace windows {

// A NULL source stands for the screen: a window DC of the desktop window in
// its default state, made for the copy and closed again.
uint32_t windows_process_t::CreateCompatibleDC(uint32_t hdc)
{
    if (hdc == 0) {
        const live_handle_t<dc_t> screen = handles->create<dc_t>(handles->desktop_window.handle(), false);
        if (!screen)
            return 0;
        const live_handle_t<dc_t> made = dc_t::dc_t_memory(*screen.object());
        handles->close(screen.handle(), dc_t::handle_type);
        return made.handle();
    }
    const live_handle_t<dc_t> source = gdi_object<dc_t>(hdc);
    return source ? dc_t::dc_t_memory(*source.object()).handle() : 0;
}

// Window DCs go back through ReleaseDC, never here.
uint32_t windows_process_t::DeleteDC(uint32_t hdc)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc || !dc->memory)
        return 0;
    return handles->close(dc.handle(), dc_t::handle_type);
}

uint32_t windows_process_t::SaveDC(uint32_t hdc)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    // A full stack fails as a state the memory had no room for.
    const uint32_t level = dc->save();
    return level != 0 ? level : set_last_error(error_not_enough_memory, 0);
}

uint32_t windows_process_t::RestoreDC(uint32_t hdc, uint32_t nSavedDC)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    return dc && dc->restore(int32_t(nSavedDC)) ? 1 : 0;
}

uint32_t windows_process_t::SetTextColor(uint32_t hdc, uint32_t color)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    return color_to_colorref(std::exchange(dc->text_color, colorref_to_color(color)));
}

uint32_t windows_process_t::SetBkColor(uint32_t hdc, uint32_t color)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    return color_to_colorref(std::exchange(dc->bk_color, colorref_to_color(color)));
}

uint32_t windows_process_t::GetBkColor(uint32_t hdc)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    return dc ? color_to_colorref(dc->bk_color) : 0;
}

// Only TRANSPARENT (1) and OPAQUE (2) are kept.
uint32_t windows_process_t::SetBkMode(uint32_t hdc, uint32_t mode)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    const uint32_t previous = dc->bk_mode;
    if (mode == 1 || mode == 2)
        dc->bk_mode = mode;
    return previous;
}

uint32_t windows_process_t::SetStretchBltMode(uint32_t hdc, uint32_t mode)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    return dc ? std::exchange(dc->stretch_mode, mode) : 0;
}

// The clip region is in surface coordinates; the box is logical.
uint32_t windows_process_t::GetClipBox(uint32_t hdc, uint32_t lprc)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    const rgn_t empty;
    const rgn_t& region = dc->clip.object() ? *dc->clip.object() : empty;
    const wintypes::rect_t bounds = region.bounds();
    const wintypes::point_t origin = dc->origin;
    const int32_t box[4] = {int32_t(uint32_t(bounds.left) - uint32_t(origin.x)),
                            int32_t(uint32_t(bounds.top) - uint32_t(origin.y)),
                            int32_t(uint32_t(bounds.right) - uint32_t(origin.x)),
                            int32_t(uint32_t(bounds.bottom) - uint32_t(origin.y))};
    write_guest(lprc, box, sizeof(box));
    return region_type(region);
}

// Every DC is left to right.
uint32_t windows_process_t::GetLayout(uint32_t hdc) { return gdi_object<dc_t>(hdc) ? 0 : 0xFFFFFFFF; }

// Every drawing call has finished when it returns.
uint32_t windows_process_t::GdiFlush() { return 1; }

} // namespace windows
