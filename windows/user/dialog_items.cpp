// The calls that reach a dialog's control by its id and send it one
// message. No text is converted: WM_GETTEXT and WM_SETTEXT carry the
// guest buffer as it is.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace windows {

template <bool wide>
uint32_t windows_process_t::GetDlgItemTextAW(uint32_t hDlg, uint32_t nIDDlgItem, uint32_t lpString, uint32_t cchMax)
{
    const uint32_t control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? send_message<wide>(control, wm_gettext, cchMax, lpString) : 0;
}

template <bool wide>
uint32_t windows_process_t::SetDlgItemTextAW(uint32_t hDlg, uint32_t nIDDlgItem, uint32_t lpString)
{
    const uint32_t control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? send_message<wide>(control, wm_settext, 0, lpString) : 0;
}

template <bool wide>
uint32_t windows_process_t::SendDlgItemMessageAW(uint32_t hDlg, uint32_t nIDDlgItem, uint32_t Msg, uint32_t wParam,
                                                 uint32_t lParam)
{
    const uint32_t control = GetDlgItem(hDlg, nIDDlgItem);
    return lookup_as<wnd_t>(*handles, control) ? send_message<wide>(control, Msg, wParam, lParam) : 0;
}

uint32_t windows_process_t::CheckDlgButton(uint32_t hDlg, uint32_t nIDButton, uint32_t uCheck)
{
    const uint32_t control = GetDlgItem(hDlg, nIDButton);
    if (!control)
        return 0;
    send_message<false>(control, bm_setcheck, uCheck, 0);
    return 1;
}

// One pass over the children in place of a GetDlgItem per id, which over
// the range 0 ... FFFFFFFFh would take billions of scans; the last error
// is the one those scans would leave.
uint32_t windows_process_t::CheckRadioButton(uint32_t hDlg, uint32_t nIDFirstButton, uint32_t nIDLastButton,
                                             uint32_t nIDCheckButton)
{
    if (nIDFirstButton > nIDLastButton)
        return 1;
    const live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hDlg);
    if (!dialog)
        return set_last_error(error_invalid_window_handle, 1);
    // (id, control) of the first child with each id in the range.
    std::vector<std::pair<uint32_t, uint32_t>> found;
    live_handle_t<wnd_t> child = lookup_as<wnd_t>(*handles, dialog->first_child);
    for (uint32_t step = 0; child && step < handle_table_t::slot_count; ++step) {
        const uint32_t id = child->get_long(gwl_id);
        if (id >= nIDFirstButton && id <= nIDLastButton)
            found.push_back({id, child.handle()});
        child = lookup_as<wnd_t>(*handles, child->next_sibling);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto same_id = [](const auto& a, const auto& b) { return a.first == b.first; };
    found.erase(std::unique(found.begin(), found.end(), same_id), found.end());
    for (const auto& [id, control] : found)
        send_message<false>(control, bm_setcheck, id == nIDCheckButton ? 1 : 0, 0);
    if (found.size() < uint64_t(nIDLastButton) - nIDFirstButton + 1)
        set_last_error(error_not_found, 0);
    return 1;
}

uint32_t windows_process_t::IsDlgButtonChecked(uint32_t hDlg, uint32_t nIDButton)
{
    return SendDlgItemMessageAW<false>(hDlg, nIDButton, bm_getcheck, 0, 0);
}

#define VELMOX_DIALOG_ITEM_FORMS(W)                                                                                    \
    template uint32_t windows_process_t::GetDlgItemTextAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);                  \
    template uint32_t windows_process_t::SetDlgItemTextAW<W>(uint32_t, uint32_t, uint32_t);                            \
    template uint32_t windows_process_t::SendDlgItemMessageAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
VELMOX_DIALOG_ITEM_FORMS(false)
VELMOX_DIALOG_ITEM_FORMS(true)
#undef VELMOX_DIALOG_ITEM_FORMS

} // namespace windows
