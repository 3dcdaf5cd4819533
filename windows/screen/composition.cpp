// The Windows screen as the machine's display adapter: `render` composes
// the frame from the desktop bitmap, which every window's GDI output ends
// in, or from an exclusive full-screen DirectDraw surface, and draws the
// cursor; `vsync` runs the input and the vertical-blank waiters at each
// retrace and asks for a frame when the screen changed.

#include "game/system_config.h"
#include "board/system.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/icon.h"
#include "windows/mm/directinput.h"
#include "windows/screen/screen_pixels.h"
#include "windows/user/window.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace windows {

namespace {

constexpr uint32_t idc_arrow = 0x7F00;
constexpr uint32_t sixteen_bit_procedure = 0x80000000;

// The window a cropped frame shows: the active window's top-level window,
// or an owner up its chain that is wider and taller than any before.
live_handle_t<wnd_t> crop_window(const handle_table_t& handles, const wnd_t& active)
{
    live_handle_t<wnd_t> chosen = active.top_level_window();
    live_handle_t<wnd_t> at = chosen;
    for (uint32_t step = 0; at && !(at->style() & ws_child) && step < most_tree_steps; ++step) {
        at = lookup_as<wnd_t>(handles, at->parent_or_owner);
        if (at && at->rect[2] > chosen->rect[2] && at->rect[3] > chosen->rect[3])
            chosen = at;
    }
    return chosen;
}

// The image of the cursor over the window under it, or held by the
// capture; none while that window's process hides its cursor, and none
// while the active window's DirectInput mouse is acquired, since the game
// then reads the mouse itself and draws its own pointer.
const zul::argb_bitmap_t* cursor_image(windows_t& screen, const thread_t& thread, wintypes::point_t& hotspot)
{
    const wnd_t* const active = thread.active_window.object();
    if (active && active->di_mouse && active->di_mouse->acquired)
        return nullptr;
    live_handle_t<wnd_t> under = thread.capture_window;
    if (!under)
        under = screen.window_from_point(screen.cursor_pos[0], screen.cursor_pos[1], {});
    if (!under || !under->thread || !under->thread->process || !under->thread->process->process)
        return nullptr;
    windows_process_t& process = *under->thread->process->process;
    if (process.cursor_show_count < 0)
        return nullptr;
    live_handle_t<icon_t> cursor = lookup_as<icon_t>(*screen.handle_table, process.cursor);
    // Games that bring their own DirectDraw set a blank cursor and draw
    // their own; with the system's DirectDraw they would show none.
    if (!cursor || (process.own_ddraw && cursor->blank))
        cursor = process.cursors[idc_arrow];
    if (!cursor)
        return nullptr;
    hotspot = cursor->hotspot;
    return &cursor->get_image(cursor->width(), cursor->height());
}

} // namespace

bool windows_t::render(video_frame_t& frame)
{
    if (!current_thread || !current_thread->active_window || !handle_table->desktop_bitmap)
        return false;
    const wnd_t& active = *current_thread->active_window.object();
    bitmap_t& desktop = *handle_table->desktop_bitmap.object();
    wintypes::point_t hotspot;
    const zul::argb_bitmap_t* const cursor = cursor_image(*this, *current_thread.object(), hotspot);
    screen_surface_t surface;
    const bool exclusive = exclusive_surface(active, true, surface);
    // A BitBlt job drawing on the desktop keeps the last frame for this
    // retrace; the changed flag stays set and brings the next.
    std::unique_lock<std::mutex> pixels;
    if (!exclusive) {
        pixels = desktop.try_lock_pixels();
        if (!pixels.owns_lock())
            return false;
    }

    const wintypes::rect_t screen{0, 0, int32_t(display_mode.width), int32_t(display_mode.height)};
    composition_rect = screen;
    if (!exclusive && system->config && system->config->win32crop)
        if (const live_handle_t<wnd_t> shown = crop_window(*handle_table, active)) {
            const uint32_t style = shown->style();
            composition_rect = crop_to_window(screen, shown->screen_rect(),
                                              frame_width(style, (shown->wndproc() & sixteen_bit_procedure) != 0),
                                              (style & ws_caption) == ws_caption);
        }
    const wintypes::rect_t& shown = composition_rect;
    frame.set_format(uint16_t(shown.right - shown.left), uint16_t(shown.bottom - shown.top), 32);
    const frame_rows_t rows{frame.row<uint32_t>(0), frame.pitch, frame.width, frame.height};

    if (exclusive) {
        if (display_mode.bits_per_pixel == 16 && rgb565_table.empty())
            rgb565_table = make_rgb565_table();
        copy_surface(rows, surface, display_mode.bits_per_pixel, rgb565_table.data());
    } else {
        desktop.changed = 0;
        // The desktop follows the mode; a smaller one leaves black.
        const int32_t copied_rows = std::clamp(int32_t(desktop.height()) - shown.top, 0, rows.height);
        const int32_t copied_width = std::clamp(int32_t(desktop.width()) - shown.left, 0, rows.width);
        for (int32_t y = 0; y < rows.height; ++y) {
            uint32_t* const to = rows.row(y);
            if (y < copied_rows) {
                const uint8_t* const from = desktop.bits.host + desktop.row_offset(uint32_t(shown.top + y));
                std::memcpy(to, from + size_t(shown.left) * 4, size_t(copied_width) * 4);
            }
            std::fill(to + (y < copied_rows ? copied_width : 0), to + rows.width, 0u);
        }
    }
    if (cursor)
        draw_cursor(rows, *cursor, cursor_pos[0] - hotspot.x - shown.left, cursor_pos[1] - hotspot.y - shown.top);
    return true;
}

void windows_t::vsync(int on)
{
    in_vertical_blank = on ? 1 : 0;
    if (!on)
        return;
    serve_close_request();
    if (!handle_table->desktop_bitmap)
        return;
    poll_mouse();
    {
        const std::lock_guard<std::recursive_mutex> held(lock);
        while (!key_queue.empty()) {
            const uint16_t event = key_queue.front();
            key_queue.pop_front();
            deliver_key(event);
        }
    }
    for (const live_handle_t<process_t>& process : processes)
        if (process->process)
            process->process->signal_vertical_blank(true);
    if (!handle_table->desktop_window)
        return;
    screen_surface_t surface;
    const wnd_t* const active = current_thread ? current_thread->active_window.object() : nullptr;
    const bool exclusive = active && exclusive_surface(*active, false, surface);
    uint8_t& changed = exclusive ? screen_dirty : handle_table->desktop_bitmap->changed;
    if (!changed)
        return;
    // The desktop's flag is cleared by the render this brings.
    if (exclusive)
        screen_dirty = 0;
    video.update(true);
}

void windows_t::mark_screen_changed()
{
    if (handle_table->desktop_bitmap)
        handle_table->desktop_bitmap->changed = 1;
    screen_dirty = 1;
}

void windows_process_t::signal_vertical_blank(bool on)
{
    if (on && vblank_event)
        SetEvent(vblank_event);
}

} // namespace windows
