/*
 * Builds on the user fixture a small desktop on which tests can create real window trees and look
 * at both the messages and the pixels that result. SetUp fills the process's handle table first
 * and makes the desktop window last, through the same register_class and create calls that tests
 * use afterwards. Tests then act through guest calls, turn handles into objects with wnd and dc,
 * and read the outcome from the shared procedure log or from the screen bitmap.
 */
#pragma once

// The user fixture with a screen: the stock objects window DCs select, a
// 640 x 480 x 32 screen bitmap and a desktop window of class "#32769"
// covering it, made by CreateWindowExA and stored as the table's desktop.
// Windows are then made through CreateWindowExA with the guest procedure,
// which answers WM_NCCREATE with 1.

#include "tests/windows/user/user_fixture.h"

#include "windows/gdi/bitmap.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/palette.h"
#include "windows/gdi/pen.h"
#include "windows/gdi/pixel_depth.h"

#include <vector>

namespace windows_test {

using windows::bitmap_t;
using windows::dc_t;

constexpr uint32_t wm_create = 0x01, wm_destroy = 0x02, wm_move = 0x03, wm_size = 0x05, wm_activate = 0x06,
                   wm_setfocus = 0x07, wm_killfocus = 0x08, wm_enable = 0x0A, wm_paint = 0x0F,
                   wm_erasebkgnd = 0x14, wm_showwindow = 0x18, wm_activateapp = 0x1C, wm_cancelmode = 0x1F,
                   wm_getminmaxinfo = 0x24, wm_windowposchanging = 0x46, wm_windowposchanged = 0x47,
                   wm_nccreate = 0x81, wm_ncdestroy = 0x82, wm_nccalcsize = 0x83, wm_ncpaint = 0x85,
                   wm_ncactivate = 0x86, wm_parentnotify = 0x210, wm_querynewpalette = 0x30F;

class tree_fixture_t : public user_fixture_t {
protected:
    void SetUp() override
    {
        user_fixture_t::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so without this
        // check the code below would go on with a process that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        windows::handle_table_t& table = *process().handles;
        // Each pair is a style and a colour, placed by index as GetStockObject numbers them: 0 is
        // the white brush, 4 the black one, and 5 has style 1, the hollow brush that paints
        // nothing.
        const std::pair<uint32_t, uint32_t> brushes[] = {{0, 0xFFFFFFFF}, {0, 0xFFD4D0C8}, {0, 0xFF808080},
                                                         {0, 0xFF404040}, {0, 0xFF000000}, {1, 0xFF000000}};
        for (uint32_t index = 0; index < 6; ++index)
            table.set_stock_object(index, table.create<windows::brush_t>(brushes[index].first, brushes[index].second, 0u));
        table.set_stock_object(7, table.create<windows::pen_t>(0u, 1, 0xFF000000u));
        table.set_stock_object(15, table.create<windows::palette_t>(std::vector<uint32_t>(256, 0)));
        table.set_desktop_bitmap(bitmap_t::create(table, 640, 480, 32, windows::guest_block_t(), false));
        // Has to come before the first window is made: CreateWindowExA gives up and returns 0 when
        // WM_NCCREATE is answered with 0.
        procedures.answer({{wm_nccreate, 1}});
        desktop_class = register_class("#32769");
        const uint32_t desktop = create(0, windows::ws_popup, 0, 0, 640, 480, 0, desktop_class);
        ASSERT_NE(desktop, 0u);
        table.set_desktop_window(wnd(desktop));
        // The style bit is set directly, not through ShowWindow, so the desktop becomes visible
        // without the messages of being shown.
        wnd(desktop)->set_style(wnd(desktop)->style() | windows::ws_visible);
        // Drops what the desktop's own creation logged, so a test's log starts empty.
        procedures.clear_log();
    }

    // A class of the guest procedure named by the text; its atom.
    uint32_t register_class(const char* name, uint32_t style = 0)
    {
        // The ten fields of a WNDCLASSA, 40 bytes at 0x140 that end at 0x168, below the name at
        // 0x180. Each call writes over the same two places.
        const uint32_t record[10] = {style, window_procedure, 0, 0, 0x400000, 0, 0, 0, 0, put(at(0x180), name)};
        std::memcpy(host(at(0x140)), record, sizeof record);
        return call("RegisterClassA", {at(0x140)});
    }
    // CreateWindowExA; its handle.
    uint32_t create(uint32_t exstyle, uint32_t style, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t parent = 0,
                    uint32_t atom = 0, uint32_t id = 0)
    {
        // Atom 0 asks for the common class, registered on first use and kept, as registering the
        // same name again would fail.
        if (!atom) {
            if (!test_class)
                test_class = register_class("Tree");
            atom = test_class;
        }
        // The atom stands where a class name's address could. The casts keep negative positions
        // intact: -5 travels as 0xFFFFFFFB.
        return call("CreateWindowExA", {exstyle, atom, 0, style, uint32_t(x), uint32_t(y), uint32_t(cx), uint32_t(cy),
                                        parent, id, 0x400000, 0});
    }
    live_handle_t<wnd_t> wnd(uint32_t handle) { return windows::lookup_as<wnd_t>(*process().handles, handle); }
    dc_t* dc(uint32_t handle) { return windows::lookup_as<dc_t>(*process().handles, handle).object(); }
    uint32_t pixel(int32_t x, int32_t y)
    {
        // Reads the host bits directly, with no guest call. The coordinates turn unsigned, so x
        // has to be within 0 to 639 and y within 0 to 479.
        const bitmap_t& screen = *process().handles->desktop_bitmap.object();
        return windows::depth_t<32>::load(screen.bits.host + screen.row_offset(uint32_t(y)), uint32_t(x));
    }
    // The messages the procedure got, in order, and the windows they were for.
    std::vector<uint32_t> messages() const
    {
        std::vector<uint32_t> found;
        for (const logged_call_t& row : procedures.log())
            found.push_back(row.msg);
        return found;
    }
    std::vector<std::pair<uint32_t, uint32_t>> deliveries() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (const logged_call_t& row : procedures.log())
            found.push_back({row.hwnd, row.msg});
        return found;
    }
    uint32_t desktop() { return process().handles->desktop_window.handle(); }

    uint32_t desktop_class = 0;
    uint32_t test_class = 0;
};

} // namespace windows_test
