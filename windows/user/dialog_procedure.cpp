// DefDlgProcA: the procedure of the "#32770" class and the default one of
// programs' own dialog classes. It runs the program's dialog procedure
// from DWL_DLGPROC, applies the DWL_MSGRESULT convention and gives a
// dialog's default answers.

#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdirgn.h"
#include "windows/user/dialog_data.h"

namespace windows {

namespace {

constexpr uint32_t dc_hasdefid = 0x534B0000;
constexpr uint32_t sc_minimize = 0xF020;
constexpr uint32_t idcancel = 2;
constexpr uint32_t ltgray_brush = 1;

// The messages whose result is the dialog procedure's own, whatever it is.
bool answers_directly(uint32_t msg)
{
    return msg == wm_initdialog || msg == wm_vkeytoitem || msg == wm_chartoitem || msg == wm_querydragicon ||
           msg == wm_compareitem;
}

} // namespace

uint32_t windows_process_t::DefDlgProcA(uint32_t hDlg, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hDlg);
    if (!dialog)
        return 0;
    if (Msg == wm_nccreate)
        dialog->extra = std::make_unique<dialog_data_t>();
    // A 16-bit program's dialog procedure ran already in its USER row.
    const uint32_t* procedure = dialog->long_entry(dwl_dlgproc);
    if (!is_16bit && procedure && *procedure) {
        const uint32_t address = *procedure;
        if (uint32_t* result = dialog->long_entry(dwl_msgresult))
            *result = 0;
        // The procedure may destroy the dialog: no reference across it.
        dialog = {};
        const uint32_t arguments[4] = {hDlg, Msg, wParam, lParam};
        const uint32_t answer = call_guest32(address, arguments, 4);
        dialog = lookup_as<wnd_t>(*handles, hDlg);
        if (answers_directly(Msg))
            return answer;
        if (answer) {
            if (Msg >= wm_ctlcoloredit && Msg <= wm_ctlcolorstatic)
                return answer;
            return dialog ? dialog->get_long(dwl_msgresult) : 0;
        }
        if (!dialog)
            return 0;
    }
    return default_dialog_answer(dialog, Msg, wParam, lParam);
}

uint32_t windows_process_t::default_dialog_answer(const live_handle_t<wnd_t>& dialog, uint32_t msg, uint32_t wparam,
                                                  uint32_t lparam)
{
    const uint32_t hdlg = dialog.handle();
    const uint32_t focus = calling_thread ? calling_thread->focus_window.handle() : 0;
    switch (msg) {
    case wm_close: {
        const uint32_t cancel = GetDlgItem(hdlg, idcancel);
        const live_handle_t<wnd_t> button = lookup_as<wnd_t>(*handles, cancel);
        if (button && (button->style() & ws_disabled))
            play_beep(ding_sound);
        else
            PostMessageAW<false>(hdlg, wm_command, idcancel, cancel);
        return 0;
    }
    case wm_erasebkgnd: {
        const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, wparam);
        if (dc && !dc->clip.object()->empty()) {
            live_handle_t<brush_t> brush =
                lookup_as<brush_t>(*handles, send_message<false>(hdlg, wm_ctlcolordlg, wparam, hdlg));
            if (!brush)
                brush = lookup_as<brush_t>(*handles, handles->stock_object(ltgray_brush).handle());
            if (const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hdlg))
                dc->fill_rect(window->client_area(), brush);
        }
        return 1;
    }
    case wm_chartoitem:
    case wm_compareitem:
    case wm_initdialog: return 0;
    default: break;
    }

    // The rest keep their state in the dialog data; a window without it
    // (a program's class whose WM_NCCREATE went elsewhere) is served as a
    // plain window.
    dialog_data_t* data = dialog_data_of(dialog);
    if (!data)
        return DefWindowProcAW<false>(hdlg, msg, wparam, lparam);
    switch (msg) {
    case wm_setfocus:
        if (!data->focus_control)
            data->focus_control = GetNextDlgTabItem(hdlg, 0, 0);
        if (const dialog_data_t* now = dialog_data_of(dialog); now && now->focus_control)
            dialog_set_focus(dialog, now->focus_control);
        return 0;
    case wm_showwindow:
        if (!wparam)
            data->focus_control = focus;
        else
            dialog_set_focus(dialog, data->focus_control);
        return DefWindowProcAW<false>(hdlg, msg, wparam, lparam);
    case wm_nextdlgctl:
        dialog_set_focus(dialog, (lparam & 0xFFFF) ? wparam : GetNextDlgTabItem(hdlg, focus, wparam != 0));
        return 0;
    case wm_getfont: return data->font;
    case wm_ncdestroy:
        handles->close(data->font);
        data->font = 0;
        return DefWindowProcAW<false>(hdlg, msg, wparam, lparam);
    case wm_syscommand:
        if ((wparam & 0xFFF0) == sc_minimize)
            data->focus_control = focus;
        return DefWindowProcAW<false>(hdlg, msg, wparam, lparam);
    case dm_getdefid: return data->default_id ? data->default_id | dc_hasdefid : 0;
    case dm_setdefid: data->default_id = wparam; return 1;
    case dm_reposition:
        if (!(dialog->style() & ws_child))
            reposition_dialog(dialog);
        return 0;
    default: return DefWindowProcAW<false>(hdlg, msg, wparam, lparam);
    }
}

void windows_process_t::reposition_dialog(const live_handle_t<wnd_t>& dialog)
{
    const wintypes::rect_t r = dialog->screen_rect();
    const int32_t w = int32_t(owner->display_mode.width), h = int32_t(owner->display_mode.height);
    int32_t left = r.left, top = r.top;
    if (r.right > w)
        left -= r.right - w;
    if (r.bottom > h)
        top -= r.bottom - h;
    left = left < 0 ? 0 : left;
    top = top < 0 ? 0 : top;
    SetWindowPos(dialog.handle(), 0, uint32_t(left), uint32_t(top), uint32_t(r.right - r.left),
                 uint32_t(r.bottom - r.top), 0x14);
}

void windows_process_t::play_beep(uint32_t sound)
{
    if (sound)
        PlaySoundAW<false>(sound, 0, 4);
}

} // namespace windows
