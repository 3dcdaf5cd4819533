#include "windows/controls/keyed_items.h"
#include "windows/core/windows_process.h"
#include "windows/thunks/structures16.h"
#include "windows/user/dialog_data.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

namespace windows {

uint32_t windows_process_t::__LISTVIEWWNDPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                              uint16_t lparam_low)
{
    return call_wndproc32_from_16(&windows_process_t::__ListviewWndProc, hwnd, msg, wparam,
                                  joined(lparam_high, lparam_low));
}

uint32_t windows_process_t::listview_send16(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    // A 16-bit send would take the message through the thunk of the
    // target's 16-bit procedure row, which has no conversions for these
    // structures (WM_NOTIFY is dropped there): the built-in open/save
    // dialog and the list view itself are called directly instead.
    const live_handle_t<wnd_t> target = lookup_as<wnd_t>(*handles, hwnd);
    if (is_dialog_window(target)) {
        const uint32_t* procedure = target->long_entry(dwl_dlgproc);
        if (procedure && *procedure && *procedure == get_proc_address("USER.EXE", "__OPENSAVEDIALOGPROC"))
            return __OpenSaveDialogProc(hwnd, msg, wparam, lparam);
    }
    const live_handle_t<windowclass_t> kind =
        target ? lookup_as<windowclass_t>(*handles, target->class_handle) : live_handle_t<windowclass_t>();
    if (kind && std::u16string_view(lower_key(kind->name)) == u"syslistview32")
        return __ListviewWndProc(hwnd, msg, wparam, lparam);
    return send_message<false>(hwnd, msg, wparam, lparam);
}

} // namespace windows
