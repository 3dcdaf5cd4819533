// The "ComboLBox" class: the combo box's open list, a top-most frame that
// rolls down over 200 ms around a list box child in combo mode, and turns
// the list box's notifications into the combo box's pick and closing.

#include "windows/controls/combobox_data.h"
#include "windows/controls/control_state.h"
#include "windows/controls/listbox_data.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/font.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t combo_pick = 1000;
// Style bits of the list box: a visible child that sends its selection changes to its parent,
// which is this frame.
constexpr uint32_t lbs_notify_child = 0x50000001;
constexpr uint32_t swp_nomove_nozorder_noactivate = 0x16;
constexpr uint32_t roll_down_ms = 200;

// The list box child's state, when it still is one.
listbox_data_t* list_state(const wnd_t& frame, const handle_table_t& table)
{
    // The handle is looked up afresh on each use, because the list may have been destroyed since
    // the frame stored it. The cast gives null when another kind of control sits in that window.
    const live_handle_t<wnd_t> list = lookup_as<wnd_t>(table, frame.get_long(4));
    return list ? dynamic_cast<listbox_data_t*>(list->extra.get()) : nullptr;
}

} // namespace

uint32_t windows_process_t::__ComboLboxWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    // The state is the combo box's, whose handle the window's first long
    // keeps from WM_NCCREATE's CREATESTRUCT: the parameter first, then cy,
    // cx, y and x from dword 4.
    int32_t create[12] = {};
    // Filled in by the lambda below and declared outside it, so that the combo box's window stays
    // held for the rest of the call.
    live_handle_t<wnd_t> combo_window;
    // The form of open_control with a finder makes no state of its own on WM_NCCREATE; it borrows
    // the one the combo box's window holds.
    const control_call_t<combobox_data_t> call =
        open_control<combobox_data_t>(*this, hWnd, Msg, wParam, lParam, {}, [&](wnd_t& frame) -> combobox_data_t* {
            uint32_t* const owner_long = frame.long_entry(0);
            if (!owner_long)
                return nullptr;
            // The owner's handle must be stored before the lookup below, which reads it from the
            // same long in this very message.
            if (Msg == wm_nccreate) {
                read_guest(lParam, create, sizeof create);
                *owner_long = uint32_t(create[0]);
            }
            combo_window = lookup_as<wnd_t>(*handles, *owner_long);
            return combo_window ? dynamic_cast<combobox_data_t*>(combo_window->extra.get()) : nullptr;
        });
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    combobox_data_t* const combo = call.state;

    const uint32_t combo_handle = combo_window.handle();
    // The parent sees the message as coming from the combo box itself: its control id in the low
    // word, the code in the high word, its handle as lParam. Id 5 with CBN_SELCHANGE (1) gives
    // wParam 00010005h.
    const auto notify_combo_parent = [&](uint32_t code) {
        send_message<false>(combo_window->parent_handle(), wm_command,
                            (combo_window->get_long(gwl_id) & 0xFFFF) | code << 16, combo_handle);
    };
    // A string block on the stack for the one call.
    const auto send_text = [&](uint32_t to, uint32_t msg, const zul::string_t<char16_t>& text) {
        guest_stack_buffer_t block(*cpu, uint32_t(text.size()) + 1, nullptr, 0, false);
        put_ustring<false>(block.address(), uint32_t(text.size()) + 1, text);
        return send_message<false>(to, msg, 0, block.address());
    };

    switch (Msg) {
    case wm_nccreate: {
        // Position and size become edges: x 10, y 20, cx 100, cy 80 give {10, 20, 110, 100}. This
        // has to be kept in drop_rect, since the window itself is cut to a height of 2 just below.
        const wintypes::rect_t own{create[7], create[6], create[7] + create[5], create[6] + create[4]};
        combo->drop_start = GetTickCount();
        combo->drop_rect = own;
        SetTimer(hWnd, 1, 16, 0);
        SetWindowPos(hWnd, 0, 0, 0, uint32_t(window->rect[2]), 2, swp_nomove_nozorder_noactivate);
        const int32_t width = own.right - own.left, height = own.bottom - own.top;
        char class_name[] = "ListBox";
        live_handle_t<wnd_t> list;
        {
            // The inner scope gives the guest stack space back as soon as the list box exists.
            guest_stack_buffer_t block(*cpu, sizeof class_name, class_name, sizeof class_name, false);
            list = create_window<false>(lbs_notify_child, 0, block.address(), {}, own.left + 1, own.top + 1, width - 2,
                                        height - 2, hWnd, 0, 0, 0);
        }
        // The focus, timer and pick cases find the list box again through this long.
        if (uint32_t* list_long = window->long_entry(4))
            *list_long = list.handle();
        // Mode 4 lasts while the list rolls down; the timer's last step turns it into 3.
        if (listbox_data_t* box = list ? dynamic_cast<listbox_data_t*>(list->extra.get()) : nullptr)
            box->combo_mode = 4;
        const live_handle_t<font_t> font = control_font(*combo_window.object());
        send_message<false>(list.handle(), wm_setfont, font.handle(), 0);
        // The combo box's items may change while the list box takes them.
        for (size_t i = 0; i < combo->items.size(); ++i)
            send_text(list.handle(), lb_addstring, zul::string_t<char16_t>(combo->items[i].text));
        send_message<false>(list.handle(), lb_setcursel, uint32_t(combo->selection), 1);
        // With the capture, the list box gets the mouse messages even when the pointer is outside
        // it.
        SetCapture(list.handle());
        return DefWindowProcAW<false>(hWnd, Msg, wParam, lParam);
    }
    case wm_setfocus: SetFocus(window->get_long(4)); return 0;
    case wm_timer: {
        // Unsigned subtraction gives the right elapsed time even when the tick count wraps past
        // zero in between.
        const uint32_t elapsed = GetTickCount() - combo->drop_start;
        const wintypes::rect_t full = combo->drop_rect;
        const uint32_t full_height = uint32_t(full.bottom - full.top);
        const uint32_t v = rolled_height(elapsed, full_height);
        if (const live_handle_t<wnd_t> list = lookup_as<wnd_t>(*handles, window->get_long(4))) {
            // The list keeps its full height and is shifted up by the part not yet shown: with 30
            // of 100 pixels rolled out its top is at -70, so its lower end appears first and it
            // seems to slide down.
            list->move_to(0, int32_t(v - full_height));
            list->invalidate_visible_regions(false);
        }
        SetWindowPos(hWnd, 0, 0, 0, uint32_t(window->rect[2]), v, swp_nomove_nozorder_noactivate);
        // The last size is set above before the timer goes, so the tick that ends the roll still
        // moves and sizes the list.
        if (elapsed >= roll_down_ms) {
            KillTimer(hWnd, 1);
            combo->drop_start = 0;
            repaint_client_now(combo_window);
            // A mode other than 4 is left as it is.
            if (listbox_data_t* box = list_state(*window.object(), *handles); box && box->combo_mode == 4)
                box->combo_mode = 3;
        }
        return 0;
    }
    case wm_command:
        switch (wParam >> 16) {
        case lbn_selchange: notify_combo_parent(cbn_selchange); break;
        // Cancelling or losing the focus closes the list without a pick.
        case lbn_selcancel:
        case lbn_killfocus: send_message<false>(combo_handle, cb_showdropdown, 0, 0); break;
        case combo_pick: {
            // LB_GETCURSEL answers -1 when no item is selected, which counts as a cancelled pick.
            const uint32_t picked = send_message<false>(window->get_long(4), lb_getcursel, 0, 0);
            if (picked == 0xFFFFFFFF)
                notify_combo_parent(cbn_selendcancel);
            else {
                // The combo box takes the selection before its parent is told, so a parent that
                // asks for it inside the notification gets the new one. Closing and moving the
                // focus come after both outcomes.
                send_message<false>(combo_handle, cb_setcursel, picked, 0);
                notify_combo_parent(cbn_selendok);
            }
            send_message<false>(combo_handle, cb_showdropdown, 0, 0);
            SetFocus(combo_handle);
            break;
        }
        default: break;
        }
        return 0;
    default: return DefWindowProcAW<false>(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
