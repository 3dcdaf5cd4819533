#pragma once

// The default procedure's fixture with what dialogs need besides: the
// standard classes (the dialog class and the controls), the menu font and
// the caller as the foreground thread. Dialogs are made from 32-bit
// templates in guest memory with the guest procedure as their dialog
// procedure, through CreateDialogIndirectParamA.

#include "tests/windows/user/defproc_fixture.h"
#include "tests/windows/user/dialog_bytes.h"

#include "windows/gdi/font.h"
#include "windows/user/dialog_data.h"

#include <gtest/gtest.h>

namespace windows_test {

constexpr uint32_t wm_command = 0x111, wm_initdialog = 0x110, wm_getdlgcode = 0x87, wm_keydown = 0x100,
                   wm_keyup = 0x101, wm_char = 0x102, wm_close = 0x10, wm_getfont = 0x31, wm_lbuttondown = 0x201;
constexpr uint32_t dm_getdefid = 0x400, dm_setdefid = 0x401, dm_reposition = 0x402;
constexpr uint32_t bm_getcheck = 0xF0, bm_setcheck = 0xF1;
constexpr uint32_t ws_tabstop = 0x10000, ws_group = 0x20000, ws_ex_controlparent = 0x10000;
constexpr uint16_t button_atom = 0x80, edit_atom = 0x81, static_atom = 0x82, listbox_atom = 0x83;
constexpr uint32_t bs_defpushbutton = 1, bs_autoradiobutton = 9;

// One item of a 32-bit template.
struct dialog_item_t {
    uint32_t style;
    uint16_t id;
    int16_t x, y;
    uint16_t cx, cy;
    uint16_t atom;
    std::string title = "";
};

class dialog_fixture_t : public defproc_fixture_t {
protected:
    void SetUp() override
    {
        defproc_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        windows::handle_table_t& table = *process().handles;
        table.set_ui_font(windows::make_font(table, u"tahoma", 13, 400));
        add_standard_classes();
        environment().set_foreground_thread(caller);
        procedures.answer({{wm_nccreate, 1}, {wm_initdialog, 1}});
    }

    // The dialog class and the controls, as process setup makes them.
    void add_standard_classes()
    {
        const struct {
            const char16_t* name;
            uint32_t number;
            const char* procedure;
            int32_t extra;
        } rows[] = {{u"#32770", 0x8002, "DefDlgProcA", 30}, {u"Button", 0, "__ButtonWndProc", 8},
                    {u"Static", 0, "__StaticWndProc", 8},    {u"Edit", 0, "__EditWndProc", 8},
                    {u"ListBox", 0, "__ListboxWndProc", 8}};
        windows_process_t& p = process();
        for (const auto& row : rows) {
            windows::wndclass_record_t record;
            record.style = 8;
            record.window_extra = row.extra;
            record.wndproc = p.get_proc_address("user32.dll", row.procedure);
            record.class_name = row.number;
            const live_handle_t<windowclass_t> made =
                p.new_window_class(*p.handles, record, zul::string_t<char16_t>(row.name));
            p.class_handles.push_back(made);
            if (row.number)
                p.dialog_class = made;
            else if (std::u16string_view(row.name) == u"Button")
                p.button_class = made;
        }
    }
    // A DLGTEMPLATE with the items; `title` and no font.
    static dialog_bytes_t form(uint32_t style, int16_t x, int16_t y, uint16_t cx, uint16_t cy,
                               const std::vector<dialog_item_t>& items, uint32_t exstyle = 0)
    {
        dialog_bytes_t t(false);
        t.d(style).d(exstyle).w(uint16_t(items.size())).w(uint16_t(x)).w(uint16_t(y)).w(cx).w(cy).w(0).w(0).w(0);
        for (const dialog_item_t& item : items) {
            t.align().d(item.style).d(0).w(uint16_t(item.x)).w(uint16_t(item.y)).w(item.cx).w(item.cy).w(item.id);
            t.w(0xFFFF).w(item.atom).text(item.title).w(0);
        }
        return t;
    }
    // The bytes at a fixed place of guest memory; their address.
    uint32_t place(const dialog_bytes_t& t, uint32_t offset = 0x2000)
    {
        std::memcpy(host(at(offset)), t.bytes.data(), t.bytes.size());
        return at(offset);
    }
    uint32_t make_dialog(const dialog_bytes_t& t, uint32_t parent = 0, uint32_t parameter = 0x1234)
    {
        return call("CreateDialogIndirectParamA", {0x400000, place(t), parent, window_procedure, parameter});
    }
    uint32_t send(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam)
    {
        return call("SendMessageA", {hwnd, msg, wparam, lparam});
    }
    uint32_t item(uint32_t dialog, uint32_t id) { return call("GetDlgItem", {dialog, id}); }
    windows::dialog_data_t* data(uint32_t dialog) { return windows::dialog_data_of(wnd(dialog)); }
    // The dialog procedure's log of one message to the dialog: (wParam,
    // lParam) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> received(uint32_t hwnd, uint32_t msg) const
    {
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (const logged_call_t& row : procedures.log())
            if (row.hwnd == hwnd && row.msg == msg)
                found.push_back({row.wparam, row.lparam});
        return found;
    }
    // The base units of the stock SYSTEM_FONT, which dialogs without
    // DS_SETFONT use.
    std::pair<int32_t, int32_t> base_units()
    {
        const windows::live_handle_t<windows::font_t> font =
            windows::lookup_as<windows::font_t>(*process().handles, process().handles->stock_object(13).handle());
        static constexpr char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        return {int32_t(font->text_width(letters, 52, false) / 52), font->height()};
    }
};

} // namespace windows_test
