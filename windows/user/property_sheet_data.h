#pragma once

// The state of a property sheet window: the dialog data with the
// program's header, one record per page in tab order, the tab control and
// the page shown.

#include "windows/user/dialog_data.h"

#include <cstdint>
#include <vector>

namespace windows {

struct property_sheet_page_t {
    // The program's PROPSHEETPAGE as the page callback last left it, zero
    // beyond its dwSize.
    uint32_t copy[14] = {};
    // The program's own PROPSHEETPAGE, which the page gets at WM_INITDIALOG.
    uint32_t address = 0;
    live_handle_t<wnd_t> window;
};

struct property_sheet_data_t : dialog_data_t {
    // The program's PROPSHEETHEADER, zero beyond its dwSize.
    uint32_t header[13] = {};
    std::vector<property_sheet_page_t> pages;
    live_handle_t<wnd_t> tab_control;
    // -1 before the first page is shown and once the sheet is closed.
    int32_t current_page = -1;

    // The current page's window; empty when there is none.
    live_handle_t<wnd_t> current_window() const
    {
        return current_page >= 0 && size_t(current_page) < pages.size() ? pages[size_t(current_page)].window
                                                                          : live_handle_t<wnd_t>();
    }
};

// The window's sheet data; null for any other window.
inline property_sheet_data_t* property_sheet_data_of(const live_handle_t<wnd_t>& window)
{
    return dynamic_cast<property_sheet_data_t*>(dialog_data_of(window));
}

// PROPSHEETPAGE fields by dword.
constexpr size_t psp_flags = 1, psp_instance = 2, psp_resource = 3, psp_dialog_procedure = 6, psp_callback = 8;
constexpr uint32_t psp_usecallback = 0x80;

} // namespace windows
