// PropertySheet: a modeless sheet built of ordinary windows, a "#32770"
// frame holding one child dialog per page, a "SysTabControl32" with a tab
// per page and the OK, Cancel, Apply (and Help) buttons. The sheet comes
// back hidden; __PropertySheetDialogProc runs it from then on.

#include "board/system.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/core/guest_stack_string.h"
#include "windows/user/property_sheet_data.h"

#include <algorithm>
#include <memory>

namespace windows {

namespace {

constexpr uint32_t psh_hashelp = 0x200, psh_accepted = 0x408, psp_hashelp = 0x20, psp_accepted = 0x81;
constexpr uint32_t pspcb_create = 2;
constexpr uint32_t tcif_text_param = 9;
constexpr uint32_t ws_ex_controlparent = 0x10000;
constexpr uint32_t default_gui_font = 17;
constexpr uint32_t sheet_style = 0x84C800CC, sheet_exstyle = 0x10101, tab_style = 0x54030200, tab_id = 0x3020;
constexpr uint32_t dialog_class_atom = 0x8002;

// PROPSHEETHEADER fields by dword.
constexpr size_t psh_flags = 1, psh_parent = 2, psh_instance = 3, psh_caption = 5, psh_pages = 6,
                 psh_start_page = 7, psh_page_array = 8;

struct sheet_button_t {
    const char16_t* text;
    uint32_t id;
    uint32_t style;
};

// The ids are the ones the sheet's dialog procedure acts on. Help stays last, because a sheet
// without it creates only the first three.
constexpr sheet_button_t sheet_buttons[4] = {
    {u"OK", 1, 0x50030001}, {u"Cancel", 2, 0x50030000}, {u"Apply", 0x3021, 0x50030000}, {u"Help", 9, 0x50030000}};

} // namespace

// Creates the frame first, then the page dialogs as its children, since the frame's final size
// depends on the largest page. The tab control and the buttons follow, placed by that same size.
// The result is the sheet's handle, or 0 when the frame or a page dialog cannot be created; `wide`
// only decides how the caption is read.
template <bool wide>
uint32_t windows_process_t::PropertySheetAW(uint32_t lppsh)
{
    // A structure as its own size field gives it, at most `known` dwords,
    // the rest zero; the size.
    const auto read_sized = [this](uint32_t address, uint32_t* record, uint32_t known) {
        // The size is read alone first because it bounds the second read. For the 13-dword header,
        // a size of 40 fills ten dwords and a size of 100 is cut to 52 bytes.
        uint32_t size = 0;
        read_guest(address, &size, 4);
        read_guest(address, record, std::min(size, known * 4));
        return size;
    };
    auto data = std::make_unique<property_sheet_data_t>();
    uint32_t* const header = data->header;
    read_sized(lppsh, header, 13);
    // The other flags must match exactly: 0x408 and 0x608 pass, anything else stops the machine.
    if ((header[psh_flags] & ~psh_hashelp) != psh_accepted)
        machine->fatal_error("Unexpected PropertySheet flags: %Xh\n", header[psh_flags]);
    uint32_t page_address = header[psh_page_array];
    for (uint32_t i = 0; i < header[psh_pages]; ++i) {
        property_sheet_page_t page;
        const uint32_t size = read_sized(page_address, page.copy, 14);
        if ((page.copy[psp_flags] & ~psp_hashelp) != psp_accepted)
            machine->fatal_error("Unexpected PropertySheet page flags: %Xh\n", page.copy[psp_flags]);
        page.address = page_address;
        // The pages lie back to back, each as long as its own size field says, so the step is the
        // full size even when it exceeds the 56 bytes copied.
        page_address += size;
        data->pages.push_back(std::move(page));
    }
    const zul::string_t<char16_t> caption = get_ustring<wide>(header[psh_caption], -1);
    const uint32_t parent = header[psh_parent];

    // The 300 by 300 size is provisional; the real one is set once all pages are measured.
    const live_handle_t<wnd_t> sheet = create_window<false>(sheet_style, sheet_exstyle, dialog_class_atom, caption, 0,
                                                            0, 300, 300, parent, 0, header[psh_instance], 0);
    if (!sheet)
        return 0;
    const uint32_t handle = sheet.handle();
    const bool help = header[psh_flags] & psh_hashelp;
    const uint32_t font = handles->stock_object(default_gui_font).handle();
    data->font = font;
    // Taken before the move below. The object stays where it is on the heap, so `state` and
    // `header` remain good while `sheet` holds the window.
    property_sheet_data_t& state = *data;
    sheet->extra = std::move(data);
    // Set after the data is attached, because the procedure does nothing for a window without
    // sheet data.
    if (uint32_t* entry = sheet->long_entry(dwl_dlgproc))
        *entry = get_proc_address("user32.dll", "__PropertySheetDialogProc");
    send_message<false>(handle, wm_setfont, font, 0);

    int32_t max_width = 0, max_height = 0;
    // The index advances only past a page that is kept. If the second of three pages is erased,
    // the third moves to index 1 and is handled next.
    for (size_t i = 0; i < state.pages.size();) {
        property_sheet_page_t& page = state.pages[i];
        if ((page.copy[psp_flags] & psp_usecallback) && page.copy[psp_callback]) {
            uint32_t answer;
            {
                // The callback works on a copy in guest memory, and its changes come back into
                // page.copy, so the dialog below is created from the fields it left.
                const guest_stack_buffer_t block(*cpu, sizeof page.copy, page.copy, sizeof page.copy, true);
                const uint32_t arguments[3] = {0, pspcb_create, block.address()};
                answer = call_guest32(page.copy[psp_callback], arguments, 3);
            }
            // A page refused here gets no dialog and no tab, and no release call when the sheet
            // closes.
            if (!answer) {
                state.pages.erase(state.pages.begin() + ptrdiff_t(i));
                continue;
            }
        }
        const live_handle_t<wnd_t> window = create_dialog(page.copy[psp_instance], page.copy[psp_resource], handle,
                                                          page.copy[psp_dialog_procedure], page.address, 1);
        // One failed page gives up the whole sheet, and destroying the frame takes the pages
        // already made with it.
        if (!window) {
            DestroyWindow(handle);
            return 0;
        }
        page.window = window;
        // Lets keyboard navigation in the sheet reach the controls inside the page.
        if (uint32_t* entry = window->long_entry(gwl_exstyle))
            *entry |= ws_ex_controlparent;
        // Marks its visible regions stale.
        window->move_to(10, 28);
        max_width = std::max(max_width, window->rect[2]);
        max_height = std::max(max_height, window->rect[3]);
        ++i;
    }

    const int32_t grow = is_16bit ? 0 : 4;
    // The margins hold the tab control's border, the tabs and the button row. A largest page of
    // 300 by 200 gives a sheet of 326 by 292, or 322 by 288 for a 16-bit program.
    const int32_t width = max_width + 22 + grow, height = max_height + 88 + grow;
    // Without an owner window the screen takes its place.
    const live_handle_t<wnd_t> owner_window = lookup_as<wnd_t>(*handles, parent);
    const wintypes::rect_t around =
        owner_window ? owner_window->screen_rect()
                     : wintypes::rect_t{0, 0, int32_t(owner->display_mode.width), int32_t(owner->display_mode.height)};
    sheet->set_size(width, height);
    // Centered: over an owner from 100 to 740, a sheet 326 wide starts at 100 + (640 - 326) / 2 =
    // 257. A sheet larger than the owner sticks out evenly on both sides.
    sheet->move_to(around.left + (around.right - around.left - width) / 2,
                   around.top + (around.bottom - around.top - height) / 2);

    const auto make_child = [&](const char16_t* class_name, const char16_t* text, uint32_t style, int32_t x,
                                int32_t y, int32_t cx, int32_t cy, uint32_t id) {
        // create_window takes the class name as a guest address, so the name is placed on the
        // guest stack for the call. The extended style makes notify_parents stop at the child at
        // once.
        const guest_stack_string_t guest_class(*this, class_name, false);
        const live_handle_t<wnd_t> made = create_window<false>(style, ws_ex_noparentnotify, guest_class.address(),
                                                               text, x, y, cx, cy, handle, id, header[psh_instance], 0);
        if (made)
            send_message<false>(made.handle(), wm_setfont, font, 0);
        return made;
    };
    // With the pages at (10, 28), this leaves 4 pixels of the control to the left, right and
    // bottom of the largest page and 22 above it for the tabs.
    state.tab_control =
        make_child(u"SysTabControl32", u"", tab_style, 6, 6, max_width + 8, max_height + 26, tab_id);
    const uint32_t tab = state.tab_control.handle();
    if (tab) {
        for (size_t i = 0; i < state.pages.size(); ++i) {
            // The tab's title is the page dialog's own window text. The buffer includes the
            // terminating zero, while the length given in the item does not.
            const zul::string_t<char16_t> title = state.pages[i].window->text();
            const uint32_t bytes = uint32_t(title.size() + 1) * 2;
            const guest_stack_buffer_t text(*cpu, bytes, const_cast<char16_t*>(title.c_str()), bytes, false);
            uint32_t item[7] = {tcif_text_param, 0, 0, text.address(), uint32_t(title.size()), 0,
                                state.pages[i].window.handle()};
            const guest_stack_buffer_t block(*cpu, sizeof item, item, sizeof item, false);
            send_message<false>(tab, tcm_insertitemw, uint32_t(i), block.address());
        }
        send_message<false>(tab, tcm_setcursel, header[psh_start_page], 0);
    }
    const int32_t count = help ? 4 : 3;
    // Each button is 75 wide with a gap of 6, and the last one ends at the tab control's right
    // edge. For a page width of 300 and three buttons they start at 77, 158 and 239, and the last
    // ends at 314.
    for (int32_t k = 0; k < count; ++k)
        make_child(u"Button", sheet_buttons[k].text, sheet_buttons[k].style, max_width + 20 - 81 * count + 81 * k,
                   max_height + 38, 75, 23, sheet_buttons[k].id);

    // The start page counts the pages that were kept; the handler ignores an index past the last
    // of them.
    send_message<false>(handle, psm_setcursel, header[psh_start_page], 0);
    send_message<false>(handle, wm_changeuistate, 0x30003, 0);
    return handle;
}

template uint32_t windows_process_t::PropertySheetAW<false>(uint32_t);
template uint32_t windows_process_t::PropertySheetAW<true>(uint32_t);

} // namespace windows
