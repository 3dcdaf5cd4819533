#pragma once

// The tree fixture as the foreground: the calling thread is the current
// thread, the frame is the machine's, and cursors are made by hand.

#include "tests/windows/user/tree_fixture.h"

#include "board/system.h"
#include "video/video_system.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/gdi/icon.h"

#include <cstring>

namespace windows_test {

using windows::icon_t;
using windows::message_t;

class screen_fixture_t : public tree_fixture_t {
protected:
    void SetUp() override
    {
        tree_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        environment().current_thread = caller;
    }

    // A window of the calling thread, made by CreateWindowExA, active and
    // with the focus.
    live_handle_t<wnd_t> shown(int32_t x, int32_t y, int32_t cx, int32_t cy,
                               uint32_t style = windows::ws_popup | windows::ws_visible)
    {
        const live_handle_t<wnd_t> window = wnd(create(0, style, x, y, cx, cy));
        caller->active_window = window;
        caller->focus_window = window;
        return window;
    }
    // A 32 x 32 mask-only cursor whose AND and XOR halves are filled with
    // the two bytes, hotspot (1, 2).
    live_handle_t<icon_t> make_cursor(uint8_t and_byte, uint8_t xor_byte)
    {
        windows::handle_table_t& table = *process().handles;
        const live_handle_t<bitmap_t> mask = bitmap_t::create(table, 32, 64, 1, windows::guest_block_t(), false);
        std::memset(mask->bits.host, and_byte, 32 * 4);
        std::memset(mask->bits.host + 32 * 4, xor_byte, 32 * 4);
        return table.create<icon_t>(live_handle_t<bitmap_t>(), mask, false, wintypes::point_t{1, 2});
    }
    // The desktop filled with a colour.
    void fill_desktop(uint32_t colour)
    {
        bitmap_t& screen = *process().handles->desktop_bitmap.object();
        for (uint32_t y = 0; y < screen.height(); ++y)
            for (uint32_t x = 0; x < screen.width(); ++x)
                std::memcpy(screen.bits.host + screen.row_offset(y) + 4 * x, &colour, 4);
    }
    // The window as the cooperative window of an exclusive full-screen
    // DirectDraw object whose primary surface has the mode's size and depth.
    void make_exclusive(const live_handle_t<wnd_t>& window)
    {
        windows::handle_table_t& table = *process().handles;
        const windows::display_mode_t& mode = environment().display_mode;
        directdraw = table.create<windows::directdraw_t>();
        primary = table.create<windows::dd_surface_t>();
        directdraw->primary_surface = primary;
        directdraw->cooperative_flags = 0x11;
        primary->desc.lPitch = int32_t(mode.width * mode.bits_per_pixel / 8);
        primary->pixels.resize(uint32_t(primary->desc.lPitch) * mode.height, true);
        window->directdraw = directdraw;
    }
    video_frame_t& frame() { return machine->video->frame; }
    uint32_t frame_pixel(int32_t x, int32_t y) { return frame().row<uint32_t>(unsigned(y))[x]; }
    // The messages of the calling thread in [first, last], taken.
    std::vector<message_t> take(uint32_t first, uint32_t last)
    {
        std::vector<message_t> taken;
        while (taken.size() < 64 && call("PeekMessageA", {at(0x400), 0, first, last, 1})) {
            message_t m;
            std::memcpy(&m, host(at(0x400)), sizeof m);
            taken.push_back(m);
        }
        return taken;
    }

    live_handle_t<windows::directdraw_t> directdraw;
    live_handle_t<windows::dd_surface_t> primary;
};

} // namespace windows_test
