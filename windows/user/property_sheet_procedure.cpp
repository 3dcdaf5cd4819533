// __PropertySheetDialogProc: the dialog procedure of every property sheet.
// It switches pages when the tab selection changes, tells the pages
// through PSN_ notifications, answers the PSM_ messages it knows and stops
// the machine on the others, and ends the sheet through EndDialog.
//
// The sheet is held across every send: its data lives as long as the
// window object, even when a page destroys the sheet meanwhile.

#include "board/system.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/property_sheet_data.h"

namespace windows {

namespace {

constexpr uint32_t psm_first = 0x465, psm_last = 0x48C;
constexpr uint32_t psn_setactive = uint32_t(-200), psn_killactive = uint32_t(-201), psn_apply = uint32_t(-202),
                   psn_help = uint32_t(-205), psn_querycancel = uint32_t(-209), psn_queryinitialfocus = uint32_t(-213);
constexpr uint32_t idok = 1, idcancel = 2, idhelp = 9, id_apply = 0x3021, sc_close = 0xF060;
constexpr uint32_t pspcb_release = 1;
constexpr uint32_t psnret_invalid = 1;

// The messages of the PSM_ range that stop the machine, by number.
struct psm_stop_t {
    uint32_t msg;
    const char* name;
};

// A number in the range without an entry here, such as 0x47A, does not stop the machine and is
// answered with 0.
constexpr psm_stop_t psm_stops[] = {
    {0x466, "REMOVEPAGE"},         {0x467, "ADDPAGE"},           {0x468, "CHANGED"},
    {0x469, "RESTARTWINDOWS"},     {0x46A, "REBOOTSYSTEM"},      {0x46B, "CANCELTOCLOSE"},
    {0x46C, "QUERYSIBLINGS"},      {0x46D, "UNCHANGED"},         {0x46F, "SETTITLEA"},
    {0x470, "SETWIZBUTTONS"},      {0x471, "PRESSBUTTON"},       {0x472, "SETCURSELID"},
    {0x473, "SETFINISHTEXTA"},     {0x474, "GETTABCONTROL"},     {0x475, "ISDIALOGMESSAGE"},
    {0x477, "INSERTPAGE"},         {0x478, "SETTITLEW"},         {0x479, "SETFINISHTEXTW"},
    {0x47D, "SETHEADERTITLEA"},    {0x47E, "SETHEADERTITLEW"},   {0x47F, "SETHEADERSUBTITLEA"},
    {0x480, "SETHEADERSUBTITLEW"}, {0x481, "HWNDTOINDEX"},       {0x482, "INDEXTOHWND"},
    {0x483, "PAGETOINDEX"},        {0x484, "INDEXTOPAGE"},       {0x485, "IDTOINDEX"},
    {0x486, "INDEXTOID"},          {0x487, "GETRESULT"},         {0x488, "RECALCPAGESIZES"},
    {0x489, "SETNEXTTEXTW"},       {0x48A, "SHOWWIZBUTTONS"},    {0x48B, "ENABLEWIZBUTTONS"},
    {0x48C, "SETBUTTONTEXTW"},
};

// What a command answers: handled with a result, or left to the default.
struct command_answer_t {
    bool handled;
    uint32_t result;
};

} // namespace

// Follows the dialog procedure convention: 1 means handled, with the real result stored in
// dwl_msgresult, and 0 leaves the message to the default handling. Pages change in the wm_notify
// case alone; psm_setcursel only moves the tab selection.
uint32_t windows_process_t::__PropertySheetDialogProc(uint32_t hwnd, uint32_t msg, uint32_t wParam, uint32_t lParam)
{
    const live_handle_t<wnd_t> sheet = lookup_as<wnd_t>(*handles, hwnd);
    if (!sheet)
        return DefWindowProcAW<false>(hwnd, msg, wParam, lParam);
    property_sheet_data_t* const data = property_sheet_data_of(sheet);
    if (!data)
        return 0;
    // Returns 1 whatever the value is, so answer(0) means handled with the result 0, unlike a
    // plain return of 0.
    const auto answer = [&sheet](uint32_t value) {
        if (uint32_t* entry = sheet->long_entry(dwl_msgresult))
            *entry = value;
        return 1u;
    };
    const uint32_t id = sheet->get_long(gwl_id);
    // An empty page gives 0, which reads as no objection. The first page can therefore be shown,
    // and a sheet without a current page can be cancelled.
    const auto notify = [&](const live_handle_t<wnd_t>& page, uint32_t code, uint32_t parameter) {
        return page ? send_psn_notify(page, hwnd, id, code, parameter) : 0;
    };
    const uint32_t tab = data->tab_control.handle();

    const auto close = [&](uint32_t result) {
        // The counterpart of the create call made for each page as the sheet was built; what the
        // callback returns is ignored here.
        for (property_sheet_page_t& page : data->pages) {
            if (!(page.copy[psp_flags] & psp_usecallback) || !page.copy[psp_callback])
                continue;
            const guest_stack_buffer_t block(*cpu, sizeof page.copy, page.copy, sizeof page.copy, true);
            const uint32_t arguments[3] = {0, pspcb_release, block.address()};
            call_guest32(page.copy[psp_callback], arguments, 3);
        }
        // Cleared before EndDialog, so that a message arriving while the sheet ends finds no
        // current page to notify.
        data->current_page = -1;
        EndDialog(hwnd, result);
        return answer(0);
    };
    // The whole value is compared, not its low word: 1 is OK, but 0x10001 matches nothing and is
    // left to the default.
    const auto command = [&](uint32_t code) -> command_answer_t {
        switch (code) {
        case idok:
        case id_apply:
            // OK and Apply differ in the parameter, which psm_apply passes on to the pages, and in
            // that OK closes the sheet. If a page objects, the answer is 0 and the sheet stays
            // open.
            if (send_message<false>(hwnd, psm_apply, 0, code == idok ? 1 : 0) && code == idok)
                return {true, close(code)};
            return {true, answer(0)};
        case idcancel:
        case sc_close:
            // A nonzero answer from the current page keeps the sheet open.
            if (notify(data->current_window(), psn_querycancel, 0))
                return {true, answer(0)};
            return {true, close(code)};
        case idhelp: notify(data->current_window(), psn_help, 0); return {true, answer(0)};
        default: return {false, 0};
        }
    };

    switch (msg) {
    case psm_setcursel: {
        uint32_t index = wParam;
        // A page's window handle, compared by its low 16 bits, takes precedence over the index; a
        // handle that matches no page leaves the index in force.
        if (lParam)
            for (size_t i = 0; i < data->pages.size(); ++i)
                if ((data->pages[i].window.handle() & 0xFFFF) == (lParam & 0xFFFF))
                    index = uint32_t(i);
        if (index < data->pages.size() && int64_t(index) != data->current_page)
            send_message<false>(tab, tcm_setcursel, index, 0);
        return answer(1);
    }
    case psm_apply: {
        // The current page is asked first, and if it objects no page is told to apply.
        if (notify(data->current_window(), psn_killactive, 0))
            return answer(0);
        // The first page to object ends the round. If the second of three answers psnret_invalid,
        // the first has already applied, the third is not told, and the second is selected. Any
        // other nonzero answer stops the round without changing the selection.
        for (size_t i = 0; i < data->pages.size(); ++i) {
            const uint32_t result = notify(data->pages[i].window, psn_apply, lParam);
            if (!result)
                continue;
            if (result == psnret_invalid)
                send_message<false>(hwnd, psm_setcursel, uint32_t(i), 0);
            return answer(0);
        }
        return answer(1);
    }
    case psm_getcurrentpagehwnd: return answer(data->current_window().handle());
    case wm_notify: {
        uint32_t header[3] = {};
        read_guest(lParam, header, sizeof header);
        // Any other notification is treated as a command by its control id, the same way as
        // wm_command.
        if (header[2] != tcn_selchange) {
            const command_answer_t done = command(wParam);
            return done.handled ? done.result : 0;
        }
        // A selection the pages cannot match changes nothing.
        const int32_t next = int32_t(send_message<false>(tab, tcm_getcursel, 0, 0));
        if (next >= 0 && size_t(next) < data->pages.size()) {
            const live_handle_t<wnd_t> page = data->pages[size_t(next)].window;
            // The old page is asked before the new one is told. If the old one objects, the new
            // one hears nothing, and an objection from either leaves the current page as it was.
            if (!notify(data->current_window(), psn_killactive, 0) && !notify(page, psn_setactive, 0)) {
                data->current_page = next;
                for (const property_sheet_page_t& each : data->pages) {
                    // Every page but the new one is disabled as well as hidden. The page's own
                    // style bit is tested, which works even while the frame is still hidden, and
                    // ShowWindow is called only where that bit has to change.
                    const bool current = each.window.base() == page.base();
                    EnableWindow(each.window.handle(), current);
                    if (current != bool(each.window->style() & ws_visible))
                        ShowWindow(each.window.handle(), current ? 5 : 0);
                }
                // Focus on the tab control stays there, so that moving through the tabs by
                // keyboard can go on.
                if (!calling_thread || calling_thread->focus_window.handle() != tab) {
                    const dialog_data_t* page_data = dialog_data_of(page);
                    const uint32_t focus = page_data ? page_data->focus_control : 0;
                    // The page is offered its stored focus control and may name another window; 0
                    // accepts the offer.
                    const uint32_t chosen = notify(page, psn_queryinitialfocus, focus);
                    SetFocus(chosen ? chosen : focus);
                }
            }
        }
        // The tab control's own id, 0x3020, is no command, so its selection change ends in
        // answer(0).
        const command_answer_t done = command(wParam);
        return done.handled ? done.result : answer(0);
    }
    case wm_command:
    case wm_syscommand: {
        const command_answer_t done = command(wParam);
        return done.handled ? done.result : 0;
    }
    default:
        if (msg >= psm_first && msg <= psm_last)
            for (const psm_stop_t& stop : psm_stops)
                if (stop.msg == msg)
                    machine->fatal_error("psm_%s called", stop.name);
        return 0;
    }
}

} // namespace windows
