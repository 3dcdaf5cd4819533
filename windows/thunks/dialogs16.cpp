// USER.EXE's dialogs, message boxes, help and the menu window over the
// 32-bit dialog manager and menu loop.

#include "windows/core/messages.h"
#include "windows/core/windows_process.h"
#include "windows/user/dialog_data.h"
#include "windows/thunks/structures16.h"

namespace windows {

uint32_t windows_process_t::CREATEDIALOG(uint16_t instance, uint16_t name_selector, uint16_t name_offset,
                                         uint16_t parent, uint16_t procedure_selector, uint16_t procedure_offset)
{
    return CreateDialogParamAW<false>(module_of_instance(instance), far_to_linear(name_selector, name_offset), parent,
                                      joined(procedure_selector, procedure_offset), 0);
}

uint32_t windows_process_t::DIALOGBOX(uint16_t instance, uint16_t name_selector, uint16_t name_offset,
                                      uint16_t parent, uint16_t procedure_selector, uint16_t procedure_offset)
{
    return DialogBoxAW<false>(module_of_instance(instance), far_to_linear(name_selector, name_offset), parent,
                              joined(procedure_selector, procedure_offset));
}

uint32_t windows_process_t::DEFDLGPROCA(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                        uint16_t lparam_low)
{
    live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hwnd);
    if (!dialog)
        return 0;
    const uint32_t* procedure = dialog->long_entry(dwl_dlgproc);
    if (procedure && *procedure) {
        const uint32_t address = *procedure;
        if (uint32_t* result = dialog->long_entry(dwl_msgresult))
            *result = 0;
        // The procedure may destroy its dialog: no reference across it.
        dialog = {};
        const uint16_t words[5] = {hwnd, msg, wparam, lparam_high, lparam_low};
        // DX:AX whole: DX alone set counts as handled.
        const uint32_t answer = call_guest16(address, words, 5);
        if (msg == wm_initdialog)
            return answer;
        dialog = lookup_as<wnd_t>(*handles, hwnd);
        if (answer)
            return dialog ? dialog->get_long(dwl_msgresult) : 0;
    }
    return call_wndproc32_from_16(&windows_process_t::DefDlgProcA, hwnd, msg, wparam, joined(lparam_high, lparam_low));
}

uint32_t windows_process_t::ENDDIALOG(uint16_t hwnd, uint16_t result) { return EndDialog(hwnd, result); }

uint32_t windows_process_t::GETDLGITEM(uint16_t hwnd, uint16_t id) { return GetDlgItem(hwnd, id); }

uint32_t windows_process_t::GETDLGCTRLID(uint16_t hwnd) { return GetDlgCtrlID(hwnd); }

uint32_t windows_process_t::MESSAGEBOX(uint16_t hwnd, uint16_t text_selector, uint16_t text_offset,
                                       uint16_t caption_selector, uint16_t caption_offset, uint16_t type)
{
    return MessageBoxAW<false>(hwnd, far_to_linear(text_selector, text_offset),
                               far_to_linear(caption_selector, caption_offset), type);
}

uint32_t windows_process_t::WINHELP(uint16_t hwnd, uint16_t file_selector, uint16_t file_offset, uint16_t command,
                                    uint16_t data_high, uint16_t data_low)
{
    return WinHelpAW<false>(hwnd, far_to_linear(file_selector, file_offset), command, joined(data_high, data_low));
}

uint32_t windows_process_t::__MENUWNDPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                          uint16_t lparam_low)
{
    return call_wndproc32_from_16(&windows_process_t::__MenuWndProc, hwnd, msg, wparam,
                                  joined(lparam_high, lparam_low));
}

uint32_t windows_process_t::__MESSAGEBOXDIALOGPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam,
                                                   uint16_t lparam_high, uint16_t lparam_low)
{
    return call_wndproc32_from_16(&windows_process_t::__MessageBoxDialogProc, hwnd, msg, wparam,
                                  joined(lparam_high, lparam_low));
}

} // namespace windows
