#pragma once

// What the window manager's tests build on any process: the guest
// procedures of programs/window_procedures.asm at 600000h, classes, and
// windows made by the window constructor and linked as creation links them
// (creation itself is not built here).

#include "windows/core/handle_table.h"
#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

#include "programs/window_procedures.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace windows_test {

using windows::live_handle_t;
using windows::wnd_t;
using windows::windowclass_t;

constexpr uint32_t window_procedure = 0x600000;
constexpr uint32_t callback_procedure = 0x600004;
constexpr uint32_t hook_procedure = 0x60000B;
constexpr uint32_t callback_answer = 0xCA11;

constexpr uint32_t wm_quit = 0x12;
constexpr uint32_t wm_timer = 0x113;
constexpr uint32_t wm_user = 0x400;

// One row of the procedures' log.
struct logged_call_t {
    uint32_t hwnd, msg, wparam, lparam, thread_id, kind, unused[2];
};
static_assert(sizeof(logged_call_t) == 32);

// A row of window_procedure's table.
struct answer_t {
    uint32_t msg, result, target = 0, argument = 0;
};

class guest_procedures_t {
public:
    static constexpr uint32_t base = 0x600000;

    // False when the page cannot be had.
    bool load(windows::windows_process_t& p)
    {
        const windows::windows_process_t::reservation_t page = p.reserve_virtual(0x1000, base);
        if (page.address != base)
            return false;
        host = page.host;
        std::memcpy(host, programs::window_procedures, sizeof programs::window_procedures);
        const uint32_t send = p.get_proc_address("user32.dll", "SendMessageA");
        std::memcpy(host + 0x400, &send, 4);
        return true;
    }
    void answer(std::initializer_list<answer_t> rows)
    {
        std::memset(host + 0x410, 0xFF, 0x100);
        std::memcpy(host + 0x410, rows.begin(), rows.size() * sizeof(answer_t));
    }
    std::vector<logged_call_t> log() const
    {
        uint32_t count;
        std::memcpy(&count, host + 0x404, 4);
        const auto* first = reinterpret_cast<const logged_call_t*>(host + 0x600);
        return std::vector<logged_call_t>(first, first + count);
    }
    void clear_log() { std::memset(host + 0x404, 0, 4); }

    uint8_t* host = nullptr;
};

inline live_handle_t<windowclass_t> make_class(windows::windows_process_t& p, uint32_t procedure,
                                               int32_t window_extra = 0, uint32_t style = 0)
{
    windows::wndclass_record_t record;
    record.style = style;
    record.wndproc = procedure;
    record.window_extra = window_extra;
    return p.handles->create<windowclass_t>(record, zul::string_t<char16_t>(u"Test"), 0u, uint8_t(0));
}

// A window of the thread at the top of its parent's child list (the
// desktop's for a window without WS_CHILD, when there is a desktop).
inline live_handle_t<wnd_t> make_window(windows::windows_process_t& p, const live_handle_t<windows::thread_t>& thread,
                                        const live_handle_t<windowclass_t>& window_class, uint32_t style,
                                        uint32_t parent = 0, const char16_t* text = u"")
{
    live_handle_t<wnd_t> window = p.handles->create<wnd_t>(0x400000u, thread, window_class.handle(),
                                                           zul::string_t<char16_t>(text));
    if (uint32_t* entry = window->long_entry(windows::gwl_style))
        *entry = style;
    window->parent_or_owner = parent;
    if (const live_handle_t<wnd_t> up = window->parent()) {
        window->next_sibling = up->first_child;
        up->first_child = window.handle();
    }
    if (thread)
        thread->thread_windows.push_back(window);
    return window;
}

} // namespace windows_test
