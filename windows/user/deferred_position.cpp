// Deferred window positioning: moves collected in a list and carried out
// through SetWindowPos one by one.

#include "windows/core/errors.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"
#include "windows/user/window_pos_list.h"

namespace windows {

uint32_t windows_process_t::BeginDeferWindowPos(uint32_t) { return handles->create<windowposlist_t>().handle(); }

uint32_t windows_process_t::DeferWindowPos(uint32_t hWinPosInfo, uint32_t hWnd, uint32_t hWndInsertAfter, uint32_t x,
                                           uint32_t y, uint32_t cx, uint32_t cy, uint32_t uFlags)
{
    const live_handle_t<windowposlist_t> list = lookup_as<windowposlist_t>(*handles, hWinPosInfo);
    if (!list)
        return set_last_error(error_invalid_parameter, hWinPosInfo);
    // A full list refuses the move as a list that memory could not grow;
    // it keeps what it collected for the handle the program still has.
    if (list->entries.size() >= windowposlist_t::most_entries)
        return set_last_error(error_not_enough_memory, 0);
    list->entries.push_back({hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
    return hWinPosInfo;
}

uint32_t windows_process_t::EndDeferWindowPos(uint32_t hWinPosInfo)
{
    const live_handle_t<windowposlist_t> list = lookup_as<windowposlist_t>(*handles, hWinPosInfo);
    if (!list)
        return set_last_error(error_invalid_parameter, 0);
    // A procedure may add to the list while the moves run.
    for (size_t i = 0; i < list->entries.size(); ++i) {
        const windowposlist_t::entry_t e = list->entries[i];
        SetWindowPos(e[0], e[1], e[2], e[3], e[4], e[5], e[6]);
    }
    handles->close(hWinPosInfo, windowposlist_t::handle_type);
    return 1;
}

} // namespace windows
