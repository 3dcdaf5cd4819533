#pragma once

// The window manager's tree fixture (a desktop over a 640 x 480 x 32 screen
// bitmap, stock objects, a logging guest procedure) with controls of the
// built-in procedures, reached through their user32 rows' stubs. A control
// is linked under its parent as creation links it and then gets the
// WM_NCCREATE that creation would send.

#include "tests/windows/user/tree_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {

constexpr uint32_t wm_hscroll = 0x114, wm_vscroll = 0x115, wm_keydown = 0x100, wm_mousemove = 0x200,
                   wm_lbuttondown = 0x201, wm_lbuttonup = 0x202;

class controls_fixture_t : public tree_fixture_t {
protected:
    // The caller's windows take the capture as the foreground thread's.
    void SetUp() override
    {
        tree_fixture_t::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            environment().set_foreground_thread(caller);
    }
    // A control of the row's procedure, `cx` x `cy`, as the child of
    // `parent`; the button keeps no state object and leaves WM_NCCREATE to
    // the default procedure.
    uint32_t control(const char* row_name, int32_t window_extra, uint32_t style, uint32_t parent, int32_t cx,
                     int32_t cy, bool nccreate = true)
    {
        const uint32_t procedure = process().get_proc_address("user32.dll", row_name);
        const live_handle_t<wnd_t> made =
            make_window(process(), caller, make_class(process(), procedure, window_extra), style, parent);
        made->set_size(cx, cy);
        made->client[2] = cx;
        made->client[3] = cy;
        windows.push_back(made);
        // A CREATESTRUCT with no name.
        std::memset(host(at(0x380)), 0, 48);
        if (nccreate)
            send(made.handle(), wm_nccreate, 0, at(0x380));
        procedures.clear_log();
        return made.handle();
    }
    uint32_t send(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam)
    {
        return call("SendMessageA", {hwnd, msg, wparam, lparam});
    }
    // The parent procedure's log of one message: (wParam, lParam) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> received(uint32_t msg) const
    {
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (const logged_call_t& row : procedures.log())
            if (row.msg == msg)
                found.push_back({row.wparam, row.lparam});
        return found;
    }
    uint32_t word_at(uint32_t offset)
    {
        uint32_t value;
        std::memcpy(&value, host(at(offset)), 4);
        return value;
    }

    std::vector<live_handle_t<wnd_t>> windows;
};

} // namespace windows_test
