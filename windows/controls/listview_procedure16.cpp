#include "windows/core/windows_process.h"
#include "windows/thunks/structures16.h"

namespace windows {

uint32_t windows_process_t::__LISTVIEWWNDPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                              uint16_t lparam_low)
{
    return call_wndproc32_from_16(&windows_process_t::__ListviewWndProc, hwnd, msg, wparam,
                                  joined(lparam_high, lparam_low));
}

} // namespace windows
