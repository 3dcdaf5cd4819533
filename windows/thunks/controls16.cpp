// The 16-bit entries of the button, static, edit, list box and scroll bar,
// and the scroll-bar calls of USER.EXE over the 32-bit ones.

#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/thunks/structures16.h"

namespace windows {

uint32_t windows_process_t::control_message16(host_wndproc_t procedure, uint16_t last, uint16_t shift, uint16_t hwnd,
                                              uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                              uint16_t lparam_low)
{
    const uint16_t renumbered = is_16bit && msg >= 0x400 && msg <= last ? uint16_t(msg - shift) : msg;
    return call_wndproc32_from_16(procedure, hwnd, renumbered, wparam, joined(lparam_high, lparam_low));
}

uint32_t windows_process_t::__BUTTONWNDPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                            uint16_t lparam_low)
{
    return control_message16(&windows_process_t::__ButtonWndProc, 0x404, 0x310, hwnd, msg, wparam, lparam_high,
                             lparam_low);
}

uint32_t windows_process_t::__STATICWNDPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                            uint16_t lparam_low)
{
    return control_message16(&windows_process_t::__StaticWndProc, 0x401, 0x290, hwnd, msg, wparam, lparam_high,
                             lparam_low);
}

uint32_t windows_process_t::__EDITWNDPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                          uint16_t lparam_low)
{
    return control_message16(&windows_process_t::__EditWndProc, 0x422, 0x350, hwnd, msg, wparam, lparam_high,
                             lparam_low);
}

uint32_t windows_process_t::__LISTBOXWNDPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                             uint16_t lparam_low)
{
    return control_message16(&windows_process_t::__ListboxWndProc, 0x423, 0x280, hwnd, msg, wparam, lparam_high,
                             lparam_low);
}

uint32_t windows_process_t::__SCROLLBARWNDPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                               uint16_t lparam_low)
{
    const uint32_t lparam = joined(lparam_high, lparam_low);
    switch (msg) {
    case 0xE0: // SBM_SETPOS
    case 0xE1: // SBM_GETPOS
    case 0xE2: // SBM_SETRANGE
    case 0xE6: // SBM_SETRANGEREDRAW
        return __ScrollbarWndProc(hwnd, msg, wparam, lparam);
    case 0xE9: // SBM_SETSCROLLINFO
    case 0xEA: // SBM_GETSCROLLINFO
    case 0xEB: // SBM_GETSCROLLBARINFO
        // Below 10000h the value has no selector: a null or plain address.
        return __ScrollbarWndProc(hwnd, msg, wparam, lparam >= 0x10000 ? far_to_linear(lparam) : lparam);
    default: return call_wndproc32_from_16(&windows_process_t::__ScrollbarWndProc, hwnd, msg, wparam, lparam);
    }
}

uint32_t windows_process_t::GETSCROLLPOS(uint16_t hwnd, uint16_t bar) { return GetScrollPos(hwnd, bar); }

uint32_t windows_process_t::SETSCROLLPOS(uint16_t hwnd, uint16_t bar, uint16_t position, uint16_t redraw)
{
    return SetScrollPos(hwnd, bar, position, redraw);
}

uint32_t windows_process_t::SETSCROLLRANGE(uint16_t hwnd, uint16_t bar, uint16_t minimum, uint16_t maximum,
                                           uint16_t redraw)
{
    return SetScrollRange(hwnd, bar, minimum, maximum, redraw);
}

uint32_t windows_process_t::GETSCROLLRANGE(uint16_t hwnd, uint16_t bar, uint16_t minimum_selector,
                                           uint16_t minimum_offset, uint16_t maximum_selector,
                                           uint16_t maximum_offset)
{
    uint32_t range[2] = {};
    uint32_t result;
    {
        guest_stack_buffer_t minimum(*cpu, 4, &range[0], 4, true);
        guest_stack_buffer_t maximum(*cpu, 4, &range[1], 4, true);
        result = GetScrollRange(hwnd, bar, minimum.address(), maximum.address());
    }
    const uint16_t words[2] = {uint16_t(range[0]), uint16_t(range[1])};
    write_guest(far_to_linear(minimum_selector, minimum_offset), &words[0], 2);
    write_guest(far_to_linear(maximum_selector, maximum_offset), &words[1], 2);
    return result;
}

uint32_t windows_process_t::SHOWSCROLLBAR(uint16_t hwnd, uint16_t bar, uint16_t show)
{
    return ShowScrollBar(hwnd, bar, show);
}

} // namespace windows
