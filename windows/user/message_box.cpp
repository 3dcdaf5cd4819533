// MessageBox: a "#32770" dialog built in code, with no template: the icon,
// the text laid out in the menu font and one to three push buttons, run
// modally until a button, Escape or WM_CLOSE ends it.

#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/font.h"
#include "windows/core/guest_stack_string.h"
#include "windows/user/dialog_data.h"

#include <algorithm>
#include <vector>

namespace windows {

namespace {

constexpr int32_t line_height = 13;
// Text wider than this many pixels is wrapped into further rows, which make the box taller instead
// of wider.
constexpr int32_t text_width_limit = 520;

// Labels and ids run in parallel from left to right. The id is what the button sends in
// WM_COMMAND, and so what MessageBox returns for it.
struct message_box_buttons_t {
    uint32_t count;
    const char16_t* labels[3];
    uint32_t ids[4];
};

// By uType AND 7.
constexpr message_box_buttons_t message_box_buttons[8] = {
    {1, {u"OK"}, {1}},
    {2, {u"OK", u"Cancel"}, {1, 2}},
    {3, {u"Abort", u"Retry", u"Ignore"}, {3, 4, 5}},
    {3, {u"Yes", u"No", u"Cancel"}, {6, 7, 2}},
    {2, {u"Yes", u"No"}, {6, 7}},
    {2, {u"Retry", u"Cancel"}, {4, 2}},
    {3, {u"Cancel", u"Try", u"Continue"}, {2, 10, 11}},
    {1, {u"OK"}, {1}},
};

// SYSTEM16.DLL's icons by uType AND F0h; every other value shows the
// exclamation mark.
const char16_t* icon_name(uint32_t type)
{
    switch (type & 0xF0) {
    case 0x10: return u"#103";
    case 0x20: return u"#102";
    case 0x40: return u"#104";
    default: return u"#101";
    }
}

} // namespace

template <bool wide>
uint32_t windows_process_t::MessageBoxAW(uint32_t hWnd, uint32_t lpText, uint32_t lpCaption, uint32_t uType)
{
    const zul::string_t<char16_t> caption = get_ustring<wide>(lpCaption, -1);
    const zul::string_t<char16_t> text = get_ustring<wide>(lpText, -1);
    const live_handle_t<font_t> font = handles->ui_font;
    if (!handles->desktop_window || !font)
        return 0;
    bool reenable = false;
    // While the box is up its owner is disabled. `reenable` records whether it has to be enabled
    // again, either on the failure path below or by dialog_modal_loop.
    const live_handle_t<wnd_t> owner_window = disable_owner(hWnd, reenable);

    std::vector<font_t::row_entry_t> rows;
    font->layout_text(std::u16string_view(text.data(), text.size()), rows, text_width_limit, 0);
    int32_t text_width = 0;
    for (const font_t::row_entry_t& row : rows)
        text_width = std::max(text_width, row.width);
    const int32_t text_height = int32_t(rows.size()) * line_height;
    // The area is at least as tall as the 32-pixel icon, even for a single row of text.
    const int32_t area_height = std::max(text_height, 32);
    const message_box_buttons_t& buttons = message_box_buttons[uType & 7];
    const int32_t n = int32_t(buttons.count);
    // The text needs 62 pixels on its left and 11 on its right. Buttons are 75 wide at steps of 81
    // with margins of 11, which makes n * 81 + 16. Three buttons need 259, so a text of 100,
    // needing 173, gives a box 259 wide.
    const int32_t w = std::max(text_width + 73, n * 81 + 16);
    const int32_t h = area_height + 62;
    int32_t x, y;
    if (owner_window) {
        // rect holds position and size, so half the difference in size centres the box on its
        // owner. Without an owner it is centred on the display.
        x = owner_window->rect[0] + (owner_window->rect[2] - w) / 2;
        y = owner_window->rect[1] + (owner_window->rect[3] - h) / 2;
    } else {
        x = int32_t(owner->display_mode.width / 2) - w / 2;
        y = int32_t(owner->display_mode.height / 2) - h / 2;
    }
    // x, y, w and h describe the client area. The window grows by the border on each side and by
    // 19 pixels for the caption: 259 by 94 becomes 265 by 119 with a border of 3.
    const int32_t b = is_16bit ? 1 : 3;
    const live_handle_t<wnd_t> box =
        create_window<false>(0x84C801C5, 0x10109, 0x8002, caption, x - b, y - b - 19, w + 2 * b, h + 2 * b + 19,
                             owner_window ? owner_window.handle() : hWnd, 0, main_module, 0);
    if (!box) {
        // No loop will run to give the owner back.
        if (reenable)
            EnableWindow(owner_window.handle(), 1);
        return 0;
    }
    // The dialog procedure is stored as a guest address, looked up among the exports of the module
    // that fits the program's bitness.
    if (uint32_t* entry = box->long_entry(dwl_dlgproc))
        *entry = is_16bit ? get_proc_address("USER.EXE", "__MESSAGEBOXDIALOGPROC")
                          : get_proc_address("user32.dll", "__MessageBoxDialogProc");
    // Bits 8 and 9 choose the default button, counted from 0. For uType 0x104 the buttons are Yes
    // and No and d is 1, so No is the default with id 7. An index past the last button falls back
    // to the first.
    uint32_t d = (uType >> 8) & 3;
    if (d >= buttons.count)
        d = 0;
    if (dialog_data_t* data = dialog_data_of(box)) {
        data->font = font.handle();
        data->default_id = buttons.ids[d];
    }
    send_message<false>(box.handle(), wm_setfont, font.handle(), 0);

    const auto control = [&](const zul::string_t<char16_t>& class_name, uint32_t style,
                             const zul::string_t<char16_t>& name, int32_t cx, int32_t cy, int32_t width, int32_t height,
                             uint32_t id) {
        // The class name has to be in guest memory for create_window; the copy lives until the
        // control has been made.
        const guest_stack_string_t guest_class(*this, class_name, false);
        const live_handle_t<wnd_t> made =
            create_window<false>(style, ws_ex_noparentnotify, guest_class.address(), name, cx, cy, width, height,
                                 box.handle(), id, system16_module, 0);
        return made.handle();
    };
    control(u"Static", 0x50020003, icon_name(uType), 11, 11, 32, 32, 20);
    // Text shorter than the icon is centred beside it: one row of 13 starts at 11 + 16 - 6 = 21.
    // Taller text starts level with the icon at 11.
    const uint32_t shown_text = control(u"Static", 0x50022080, text, 62,
                                        text_height >= 32 ? 11 : 11 + 32 / 2 - text_height / 2, text_width,
                                        text_height, 0xFFFF);
    send_message<false>(shown_text, wm_setfont, font.handle(), 0);
    uint32_t default_button = 0;
    // Centres the row of buttons. With w = 400 and two buttons, the first starts at 200 - 89 + 11
    // = 122 and the second at 203.
    const int32_t first_x = w / 2 - (n * 81 + 16) / 2 + 11;
    for (int32_t k = 0; k < std::max(n, 1); ++k) {
        const uint32_t button = control(u"Button", 0x50030000, buttons.labels[k], first_x + 81 * k,
                                        area_height + 28, 75, 23, buttons.ids[k]);
        send_message<false>(button, wm_setfont, font.handle(), 0);
        if (uint32_t(k) == d)
            default_button = button;
    }
    // Focus needs the handle of a button that exists, so it is set after all of them are made and
    // before the box is shown.
    dialog_set_focus(box, default_button);
    send_message<false>(box.handle(), wm_changeuistate, 0x30003, 0);
    ShowWindow(box.handle(), 5);
    // The chord plays when an icon was asked for and that sound is available, otherwise the ding.
    play_beep((uType & 0xF0) && chord_sound ? chord_sound : ding_sound);
    return dialog_modal_loop(box, reenable);
}

// A clicked button sends its id in the low word of wParam with a zero notification code above it,
// so wParam can serve directly as the box's result. Returning 0 for other messages leaves them to
// the default dialog handling.
uint32_t windows_process_t::__MessageBoxDialogProc(uint32_t hDlg, uint32_t Msg, uint32_t wParam, uint32_t)
{
    if (Msg != wm_command)
        return 0;
    EndDialog(hDlg, wParam);
    return 1;
}

// The template's body is in this source file, so both forms must be instantiated here for callers
// elsewhere to link.
template uint32_t windows_process_t::MessageBoxAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::MessageBoxAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
