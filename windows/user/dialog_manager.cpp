// Running a dialog: the modal loop and EndDialog, the focus inside a
// dialog with the default push button's look, the tab walk and GetDlgItem.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/thread_messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/core/handle_table.h"
#include "windows/user/dialog_data.h"

#include <algorithm>

namespace windows {

namespace {

constexpr int32_t wh_msgfilter = -1;
constexpr uint32_t msgf_dialogbox = 0;
constexpr uint32_t ws_tabstop = 0x10000, ws_ex_controlparent = 0x10000;

bool is_push_code(uint32_t code) { return code == 0x10 || code == 0x20; }

// A window the walk enters.
bool is_container(const wnd_t& window)
{
    return (window.style() & ws_visible) && (window.exstyle() & ws_ex_controlparent) && window.first_child;
}

} // namespace

uint32_t windows_process_t::dialog_modal_loop(const live_handle_t<wnd_t>& dialog, uint8_t owner_disabled)
{
    const live_handle_t<thread_t> self = calling_thread;
    if (!self)
        return 0;
    const live_handle_t<wnd_t> owner_window =
        (dialog->style() & ws_child) ? live_handle_t<wnd_t>() : lookup_as<wnd_t>(*handles, dialog->parent_or_owner);
    bool disabled_here = false;
    if (owner_window && !(owner_window->style() & ws_disabled)) {
        EnableWindow(owner_window.handle(), 0);
        disabled_here = true;
    }
    // EndDialog marks the thread that owns the window.
    const live_handle_t<thread_t> ender = dialog->thread ? dialog->thread : self;
    uint8_t zeros[sizeof(message_t)] = {};
    const guest_stack_buffer_t block(*cpu, sizeof zeros, zeros, sizeof zeros, false);
    const uint32_t msg = block.address();
    self->modal_dialogs.push_back(dialog);
    if (dialog_data_t* data = dialog_data_of(dialog))
        data->box_starting = false;

    uint32_t result = 0;
    bool quit = false;
    while (!ender->dialog_ended) {
        if (!GetMessageAW<false>(msg, 0, 0, 0)) {
            quit = true;
            break;
        }
        if (!call_hook(wh_msgfilter, msgf_dialogbox, 0, msg) && !IsDialogMessageAW<false>(dialog.handle(), msg)) {
            TranslateMessage(msg);
            DispatchMessageAW<false>(msg);
        }
        if (!PeekMessageAW<false>(msg, 0, 0, 0, 0) && owner_window)
            send_message<false>(owner_window.handle(), wm_enteridle, msgf_dialogbox, dialog.handle());
    }
    if (!quit) {
        result = ender->dialog_result;
        ender->dialog_ended = 0;
    }
    thread_t::remove_window(self->modal_dialogs, dialog);
    if (quit) {
        uint32_t exit_code = 0;
        read_guest(msg + 8, &exit_code, 4);
        post_to_thread(self.handle(), 0, 0, wm_quit, exit_code, 0, 0);
    }
    if (owner_window && (disabled_here || owner_disabled))
        EnableWindow(owner_window.handle(), 1);
    DestroyWindow(dialog.handle());
    return result;
}

uint32_t windows_process_t::EndDialog(uint32_t hDlg, uint32_t nResult)
{
    const live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hDlg);
    if (!dialog)
        return set_last_error(error_invalid_window_handle, 0);
    // The loop runs on the window's own thread, which a worker's call must
    // mark and wake.
    const live_handle_t<thread_t> thread = dialog->thread;
    if (thread) {
        for (const live_handle_t<wnd_t>& running : thread->modal_dialogs) {
            if ((running.handle() & 0xFFFF) != (hDlg & 0xFFFF))
                continue;
            thread->dialog_ended = 1;
            thread->dialog_result = nResult;
            if (thread.base() != calling_thread.base())
                post_to_thread(thread.handle(), 0, 0, wm_null, 0, 0, 0);
            return 1;
        }
    }
    const dialog_data_t* data = dialog_data_of(dialog);
    if (thread && data && data->box_starting) {
        thread->dialog_ended = 1;
        thread->dialog_result = nResult;
        return 1;
    }
    // Queued once, however often it is ended before the next peek, so that
    // the queue holds each handle slot at most once.
    const int32_t slot = handle_table_t::index_of(hDlg);
    if (std::ranges::none_of(deferred_destroys,
                             [slot](uint32_t queued) { return handle_table_t::index_of(queued) == slot; }))
        deferred_destroys.push_back(hDlg);
    return 1;
}

bool windows_process_t::dialog_set_focus(const live_handle_t<wnd_t>& dialog, uint32_t control)
{
    live_handle_t<wnd_t> target = lookup_as<wnd_t>(*handles, control);
    if (!target || (target->style() & ws_disabled))
        target = lookup_as<wnd_t>(*handles, GetNextDlgTabItem(dialog.handle(), control, 0));
    if (!target)
        return false;
    dialog_data_t* data = dialog_data_of(dialog);
    const uint32_t old = data ? data->focus_control : 0;
    if (data)
        data->focus_control = target.handle();
    const live_handle_t<wnd_t> top = target->top_level_window();
    const bool active = top && top.base() == owner->thread_active_window().base();
    // An inactive dialog changes no look and takes no focus.
    const uint32_t shown = active ? target.handle() : 0;
    const uint32_t new_code = send_message<false>(shown, wm_getdlgcode, 0, 0);
    const uint32_t old_code = send_message<false>(old, wm_getdlgcode, 0, 0);
    const auto set_type = [this](uint32_t hwnd, uint32_t type) {
        if (const live_handle_t<wnd_t> button = lookup_as<wnd_t>(*handles, hwnd))
            send_message<false>(hwnd, bm_setstyle, (button->style() & ~0xFu) | type, 1);
    };
    if (is_push_code(old_code) && old != shown)
        set_type(old, 0);
    if (data) {
        const uint32_t default_button = GetDlgItem(dialog.handle(), data->default_id);
        if (const live_handle_t<wnd_t> button = lookup_as<wnd_t>(*handles, default_button)) {
            const uint32_t type = !active || (button->style() & ws_disabled) ? 0
                                  : !is_push_code(new_code)                  ? 1
                                                                             : default_button == shown;
            set_type(default_button, type);
        }
    }
    if (is_push_code(new_code) && !(target->style() & ws_disabled))
        set_type(shown, 1);
    if (active)
        SetFocus(target.handle());
    return true;
}

live_handle_t<wnd_t> windows_process_t::next_dialog_control(const live_handle_t<wnd_t>& dialog,
                                                            const live_handle_t<wnd_t>& at, bool backwards)
{
    const handle_table_t& table = *dialog->table;
    const auto first_child = [&table](const wnd_t& window) { return lookup_as<wnd_t>(table, window.first_child); };
    if (!backwards) {
        if (is_container(*at.object()))
            if (const live_handle_t<wnd_t> child = first_child(*at.object()))
                return child;
        live_handle_t<wnd_t> climb = at;
        for (uint32_t step = 0; climb && step < most_tree_steps; ++step) {
            if (const live_handle_t<wnd_t> next = lookup_as<wnd_t>(table, climb->next_sibling))
                return next;
            climb = climb->parent();
            if (!climb || climb.base() == dialog.base())
                break;
        }
        return first_child(*dialog.object());
    }
    live_handle_t<wnd_t> before = at->previous_sibling();
    if (!before) {
        const live_handle_t<wnd_t> up = at->parent();
        if (up && up.base() != dialog.base())
            return up;
        before = dialog->last_child();
    }
    for (uint32_t step = 0; before && is_container(*before.object()) && step < most_tree_steps; ++step) {
        const live_handle_t<wnd_t> last = before->last_child();
        if (!last)
            break;
        before = last;
    }
    return before;
}

uint32_t windows_process_t::GetNextDlgTabItem(uint32_t hDlg, uint32_t hCtl, uint32_t bPrevious)
{
    const live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hDlg);
    if (!dialog)
        return 0;
    live_handle_t<wnd_t> start = lookup_as<wnd_t>(*handles, hCtl);
    if (!start || !start->is_descendant_of(hDlg))
        start = bPrevious ? lookup_as<wnd_t>(*handles, dialog->first_child) : dialog->last_child();
    if (!start)
        return 0;
    // A start inside a window the walk does not enter is never met again:
    // the walk is bounded and ends on the start.
    live_handle_t<wnd_t> at = start;
    for (uint32_t step = 0; step < most_tree_steps; ++step) {
        at = next_dialog_control(dialog, at, bPrevious != 0);
        if (!at || at.base() == start.base())
            break;
        if ((at->style() & (ws_visible | ws_disabled | ws_tabstop)) == (ws_visible | ws_tabstop))
            return at.handle();
    }
    return start.handle();
}

uint32_t windows_process_t::GetDlgItem(uint32_t hDlg, uint32_t nIDDlgItem)
{
    const live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hDlg);
    if (!dialog)
        return set_last_error(error_invalid_window_handle, 0);
    live_handle_t<wnd_t> child = lookup_as<wnd_t>(*handles, dialog->first_child);
    for (uint32_t step = 0; child && step < handle_table_t::slot_count; ++step) {
        if (child->get_long(gwl_id) == nIDDlgItem)
            return child.handle();
        child = lookup_as<wnd_t>(*handles, child->next_sibling);
    }
    return set_last_error(error_not_found, 0);
}

} // namespace windows
