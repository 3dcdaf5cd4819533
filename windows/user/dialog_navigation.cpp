// The keyboard and mouse interface of dialogs: IsDialogMessage with Tab,
// Enter, Escape and the arrows, and the group walk of the arrow keys.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/thread_messages.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t dlgc_wantarrows = 0x1, dlgc_wanttab = 0x2, dlgc_wantallkeys = 0x4, dlgc_radiobutton = 0x40,
                   dlgc_wantchars = 0x80, dlgc_static = 0x100;
constexpr uint32_t ws_group = 0x20000;
constexpr uint32_t idcancel = 2;

bool is_push_code(uint32_t code) { return code == 0x10 || code == 0x20; }
bool is_button_down(uint32_t msg) { return msg == 0x201 || msg == 0x204 || msg == 0x207 || msg == 0x20B; }

} // namespace

template <bool wide>
uint32_t windows_process_t::IsDialogMessageAW(uint32_t hDlg, uint32_t lpMsg)
{
    const live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hDlg);
    if (!dialog)
        return set_last_error(error_invalid_window_handle, 0);
    message_t m;
    read_guest(lpMsg, &m, sizeof m);
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, m.hwnd);
    // The dialog window's own messages are the caller's.
    if (!window || !window->is_descendant_of(hDlg))
        return 0;
    TranslateMessage(lpMsg);
    const auto deliver = [&] {
        send_message<wide>(m.hwnd, m.message, m.wparam, m.lparam);
        return 1u;
    };
    if (m.message == wm_keydown || m.message == wm_keyup || m.message == wm_char || m.message == wm_syschar) {
        const uint32_t code = send_message<wide>(m.hwnd, wm_getdlgcode, m.wparam, lpMsg);
        if (code & dlgc_wantallkeys)
            return deliver();
        if (m.message == wm_char && !(code & dlgc_wantchars))
            return 1;
        if (m.message == wm_char || m.message == wm_syschar)
            return deliver();
        return dialog_key(dialog, m.message, m.wparam, code) ? 1 : deliver();
    }
    // The window's own WS_DISABLED, not its parents'.
    const uint32_t focus = calling_thread ? calling_thread->focus_window.handle() : 0;
    if (is_button_down(m.message) && m.hwnd != focus && window->parent_handle() == hDlg &&
        !(window->style() & ws_disabled))
        send_message<false>(hDlg, wm_nextdlgctl, m.hwnd, 1);
    return deliver();
}

uint32_t windows_process_t::dialog_key(const live_handle_t<wnd_t>& dialog, uint32_t msg, uint32_t key, uint32_t code)
{
    const bool down = msg == wm_keydown;
    const uint32_t hdlg = dialog.handle();
    const uint32_t focus = calling_thread ? calling_thread->focus_window.handle() : 0;
    const auto move_to = [&](uint32_t target) {
        dialog_set_focus(dialog, target);
        dialog_navigation_tail(dialog);
        return 1u;
    };
    switch (key) {
    case vk_tab:
        if ((code & dlgc_wanttab) || !down)
            return 0;
        return move_to(GetNextDlgTabItem(hdlg, focus, (key_state[vk_shift] & 0x80) != 0));
    case vk_return: {
        const uint32_t f = GetFocus();
        if (is_push_code(send_message<false>(f, wm_getdlgcode, 0, 0))) {
            if (down)
                if (const live_handle_t<wnd_t> button = lookup_as<wnd_t>(*handles, f))
                    send_message<false>(hdlg, wm_command, button->get_long(gwl_id), f);
            return 1;
        }
        const uint32_t answer = send_message<false>(hdlg, dm_getdefid, 0, 0);
        if ((answer >> 16) != 0x534B)
            return 0;
        if (down)
            send_message<false>(hdlg, wm_command, answer & 0xFFFF, GetDlgItem(hdlg, answer & 0xFFFF));
        return 1;
    }
    case vk_escape:
        if (down)
            send_message<false>(hdlg, wm_command, idcancel, 0);
        return 1;
    case vk_left:
    case vk_up:
    case vk_right:
    case vk_down:
        if ((code & dlgc_wantarrows) || !down)
            return 0;
        return move_to(GetNextDlgGroupItem(hdlg, focus, key == vk_left || key == vk_up));
    default: return 0;
    }
}

void windows_process_t::dialog_navigation_tail(const live_handle_t<wnd_t>& dialog)
{
    const uint32_t f = GetFocus();
    if (send_message<false>(f, wm_getdlgcode, 0, 0) == dlgc_radiobutton)
        send_message<false>(f, wm_keyup, vk_space, 0);
    if (dialog->ui_state & 1)
        send_message<false>(dialog.handle(), wm_changeuistate, 0x10003, 0);
}

uint32_t windows_process_t::GetNextDlgGroupItem(uint32_t hDlg, uint32_t hCtl, uint32_t bPrevious)
{
    const live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hDlg);
    if (!dialog)
        return 0;
    live_handle_t<wnd_t> start = lookup_as<wnd_t>(*handles, hCtl);
    if (start && !start->is_descendant_of(hDlg))
        start = {};
    const uint32_t fallback = start.handle();
    const auto next = [this](const live_handle_t<wnd_t>& w) { return lookup_as<wnd_t>(*handles, w->next_sibling); };
    const auto previous = [](const live_handle_t<wnd_t>& w) { return w->previous_sibling(); };
    const auto first_child = [&] { return lookup_as<wnd_t>(*handles, dialog->first_child); };
    const auto style = [](const live_handle_t<wnd_t>& w) { return w->style(); };
    // The first window from `w` on (itself first) along `step` whose style
    // has the bit; empty when none.
    const auto find = [&](live_handle_t<wnd_t> w, auto step, uint32_t bit) {
        for (uint32_t k = 0; w && !(style(w) & bit) && k < most_tree_steps; ++k)
            w = step(w);
        return w && (style(w) & bit) ? w : live_handle_t<wnd_t>();
    };

    live_handle_t<wnd_t> at = start;
    if (bPrevious && start && (style(start) & ws_group)) {
        const live_handle_t<wnd_t> after = next(start);
        const live_handle_t<wnd_t> group = after ? find(after, next, ws_group) : live_handle_t<wnd_t>();
        at = group ? find(group, previous, ws_visible) : live_handle_t<wnd_t>();
    }
    // Bounded: a group whose controls all fail the test, entered away from
    // the start, would be walked for ever.
    for (uint32_t step = 0; step < most_tree_steps; ++step) {
        live_handle_t<wnd_t> candidate = bPrevious ? (at ? previous(at) : dialog->last_child())
                                                   : (at ? next(at) : first_child());
        if (candidate && candidate.handle() == fallback)
            return fallback;
        if (bPrevious && !candidate)
            return fallback;
        if (!bPrevious && (!candidate || (style(candidate) & ws_group))) {
            const live_handle_t<wnd_t> before = candidate ? previous(candidate) : dialog->last_child();
            live_handle_t<wnd_t> begin = find(before, previous, ws_group);
            if (!begin)
                begin = first_child();
            if (!begin)
                return fallback;
            candidate = find(begin, next, ws_visible);
            if (!candidate)
                return fallback;
        }
        if (send_message<false>(candidate.handle(), wm_getdlgcode, 0, 0) == dlgc_static)
            return fallback;
        if ((style(candidate) & (ws_visible | ws_disabled)) == ws_visible)
            return candidate.handle();
        at = candidate;
    }
    return fallback;
}

uint32_t windows_process_t::GetDlgCtrlID(uint32_t hWnd)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    return window ? window->get_long(gwl_id) : set_last_error(error_invalid_window_handle, 0);
}

template uint32_t windows_process_t::IsDialogMessageAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::IsDialogMessageAW<true>(uint32_t, uint32_t);

} // namespace windows
