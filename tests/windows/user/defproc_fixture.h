#pragma once

// The tree fixture with what the default procedure reads: the stock
// cursors, the SYSTEM_FONT slot and the caption font, and a class whose
// procedure is DefWindowProcA's own stub, so that its windows get their
// real frames and captions.

#include "tests/windows/user/tree_fixture.h"

#include "windows/gdi/font.h"

namespace windows_test {

constexpr uint32_t ws_overlappedwindow = 0x00CF0000, ws_sysmenu = 0x80000, ws_minimizebox = 0x20000,
                   ws_maximizebox = 0x10000;

class defproc_fixture_t : public tree_fixture_t {
protected:
    void SetUp() override
    {
        tree_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        windows::handle_table_t& table = *process().handles;
        table.set_stock_object(13, windows::make_font(table, u"system", 16, 700));
        table.set_ui_font_bold(windows::make_font(table, u"tahoma", 13, 700));
        process().create_stock_cursors();
        default_procedure = process().get_proc_address("user32.dll", "DefWindowProcA");
    }

    // A class of DefWindowProcA's stub; its atom.
    uint32_t default_class(const char* name = "Framed", uint32_t background = 0)
    {
        const uint32_t record[10] = {0, default_procedure, 0, 0, 0x400000, 0, 0, background, 0, put(at(0x180), name)};
        std::memcpy(host(at(0x140)), record, sizeof record);
        return call("RegisterClassA", {at(0x140)});
    }
    uint32_t defproc(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam, bool wide = false)
    {
        return call(wide ? "DefWindowProcW" : "DefWindowProcA", {hwnd, msg, wparam, lparam});
    }
    uint32_t stock_cursor(uint32_t id) { return process().cursors.at(id).handle(); }

    uint32_t default_procedure = 0;
};

} // namespace windows_test
