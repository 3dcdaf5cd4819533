// DrawIcon: an icon or cursor into 32 x 32 pixels at a logical point.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/icon.h"
#include "windows/user/window.h"

namespace windows {

uint32_t windows_process_t::DrawIcon(uint32_t hDC, uint32_t X, uint32_t Y, uint32_t hIcon)
{
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, hDC);
    const live_handle_t<icon_t> icon = lookup_as<icon_t>(*handles, hIcon);
    if (!dc || !icon)
        return 0;
    const int32_t x = int32_t(X), y = int32_t(Y);
    dc->draw_icon({x, y, x + 32, y + 32}, icon);
    return 1;
}

} // namespace windows
