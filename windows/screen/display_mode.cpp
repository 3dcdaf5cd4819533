// Display mode changes: the desktop follows the mode's size, the top-level
// windows repaint and the next retrace shows the new screen.

#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/directdraw.h"
#include "windows/gdi/bitmap.h"
#include "windows/user/window.h"

#include <cstring>

namespace windows {

// The DirectDraw surfaces of the top-level windows give up their memory:
// they are lost until their programs restore them.
void windows_t::set_display_mode(const display_mode_t& mode)
{
    if (mode == display_mode)
        return;
    display_mode = mode;
    display_depth.store(mode.bits_per_pixel);
    drop_top_level_surfaces(*handle_table);
    bitmap_t* const desktop = handle_table->desktop_bitmap.object();
    if (desktop && (desktop->width() != mode.width || desktop->height() != mode.height)) {
        desktop->resize(mode.width, mode.height, 32, false);
        {
            const pixel_lock_t held(*desktop);
            std::memset(desktop->bits.host, 0, desktop->bits.size);
        }
        if (const live_handle_t<wnd_t>& window = handle_table->desktop_window)
            window->set_size(int32_t(mode.width), int32_t(mode.height));
    }
    invalidate_top_level_windows();
    screen_dirty = 1;
}

void windows_t::invalidate_top_level_windows()
{
    const live_handle_t<wnd_t>& desktop = handle_table->desktop_window;
    if (!desktop)
        return;
    live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handle_table, desktop->first_child);
    for (uint32_t step = 0; window && step < handle_table_t::slot_count; ++step) {
        windows_process_t* const process =
            window->thread && window->thread->process ? window->thread->process->process.get() : nullptr;
        if (process && process->IsWindowVisible(window.handle()))
            process->invalidate_window(window, true);
        window = lookup_as<wnd_t>(*handle_table, window->next_sibling);
    }
}

} // namespace windows
