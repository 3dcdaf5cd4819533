// The desktop: the screen bitmap, the window covering it and that
// window's procedure, which paints the desktop colour.

#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/region.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t desktop_style = ws_popup | ws_visible | ws_clipsiblings | ws_clipchildren;
// Read as the class name "#32769", as a resource number would be.
constexpr uint32_t desktop_class_atom = 0x8001;
constexpr uint32_t desktop_color = 0xFF3A6EA5;

} // namespace

uint32_t windows_process_t::__DesktopWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window || Msg != wm_erasebkgnd)
        return DefWindowProcAW<false>(hWnd, Msg, wParam, lParam);
    if (const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, wParam); dc && !dc.object()->clip.object()->empty())
        (dc.object()->*dc->ops->fill_rect)(window->client_area(), desktop_color);
    return 0;
}

void windows_process_t::create_desktop_window()
{
    const display_mode_t& mode = owner->display_mode;
    handles->set_desktop_bitmap(bitmap_t::create(*handles, mode.width, mode.height, 32, guest_block_t(), false));
    const live_handle_t<wnd_t> desktop =
        create_window<false>(desktop_style, 0, desktop_class_atom, u"Desktop", 0, 0, int32_t(mode.width),
                             int32_t(mode.height), 0, 0, 0, 0);
    if (desktop)
        handles->set_desktop_window(desktop);
}

} // namespace windows
