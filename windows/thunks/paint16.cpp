// The 16-bit USER bodies over rectangles, points and paint structures, and
// the plain adaptors of painting, DCs, system values and resources.

#include "windows/core/windows_process.h"
#include "windows/thunks/blocks16.h"

#include <cstring>

namespace windows {

namespace {

//   PAINTSTRUCT 16-bit (32): hdc, fErase u16, rcPaint (16-bit RECT), fRestore, fIncUpdate u16, 16 reserved
//               32-bit (64): hdc, fErase, rcPaint, fRestore, fIncUpdate 32 bits each, 32 reserved
using paint16_t = std::array<uint8_t, 32>;
using paint32_t = std::array<uint8_t, 64>;

// Field k moves from byte 4k to byte 2k, and its first two bytes are its low word in little-endian
// order. The rectangle's right edge, field 4, goes from 16 to 8. The reserved bytes stay zero.
paint16_t narrow_paint(const paint32_t& wide)
{
    paint16_t narrow{};
    for (size_t k = 0; k < 8; ++k)
        std::memcpy(&narrow[2 * k], &wide[4 * k], 2);
    return narrow;
}

// Undoes `narrow_paint` for the eight leading fields. Handle and flags are widened with zeros, so
// a handle of 8001h does not turn into FFFF8001h, while an edge of FFFFh becomes -1. The 32
// reserved bytes are left zero.
paint32_t widen_paint(const paint16_t& narrow)
{
    paint32_t wide{};
    for (size_t k = 0; k < 8; ++k) {
        uint16_t word;
        std::memcpy(&word, &narrow[2 * k], 2);
        // The rectangle's four edges are signed.
        const uint32_t value = k >= 2 && k < 6 ? sign_extended(word) : word;
        std::memcpy(&wide[4 * k], &value, 4);
    }
    return wide;
}

} // namespace

// Both rectangles must exist in wide form at the same moment, hence the nesting: the second block
// is made and used inside the first one's callback, and the comparison's result passes out through
// both. With nullptr for the narrowing function, neither of the caller's rectangles is rewritten.
uint32_t windows_process_t::EQUALRECT(uint16_t first_selector, uint16_t first_offset, uint16_t second_selector,
                                      uint16_t second_offset)
{
    return widened_through_block<rect16_t, rect32_t>(
        far_to_linear(first_selector, first_offset), widen_rect, nullptr, [&](uint32_t first) {
            return widened_through_block<rect16_t, rect32_t>(
                far_to_linear(second_selector, second_offset), widen_rect, nullptr,
                [&](uint32_t second) { return EqualRect(first, second); });
        });
}

// The rectangle is both input and output, so `narrow_rect` is given for the way back. Edges keep
// their low word only: 32767 moved by 1 is stored as 8000h, which a 16-bit program reads as
// -32768.
uint32_t windows_process_t::OFFSETRECT(uint16_t rect_selector, uint16_t rect_offset, uint16_t dx, uint16_t dy)
{
    return widened_through_block<rect16_t, rect32_t>(
        far_to_linear(rect_selector, rect_offset), widen_rect, narrow_rect,
        [&](uint32_t rect) { return OffsetRect(rect, sign_extended(dx), sign_extended(dy)); });
}

// The point is passed by value as one dword with y in its high word, so y comes before x here and
// the two are swapped for the 32-bit body. The sign matters to the test: x = FFFFh must be -1,
// inside a rectangle from -5 to 5, and not 65535.
uint32_t windows_process_t::PTINRECT(uint16_t rect_selector, uint16_t rect_offset, uint16_t y, uint16_t x)
{
    return widened_through_block<rect16_t, rect32_t>(
        far_to_linear(rect_selector, rect_offset), widen_rect, nullptr,
        [&](uint32_t rect) { return PtInRect(rect, sign_extended(x), sign_extended(y)); });
}

// There is no extended style in the 16-bit call, so the Ex body gets 0 for it. A left edge pushed
// from 0 to -4 goes back to the caller as FFFCh.
uint32_t windows_process_t::ADJUSTWINDOWRECT(uint16_t rect_selector, uint16_t rect_offset, uint16_t style_high,
                                             uint16_t style_low, uint16_t menu)
{
    return widened_through_block<rect16_t, rect32_t>(
        far_to_linear(rect_selector, rect_offset), widen_rect, narrow_rect,
        [&](uint32_t rect) { return AdjustWindowRectEx(rect, joined(style_high, style_low), menu, 0); });
}

// The point is converted in place: widened for the body, then narrowed over the caller's own copy.
// The window handle is widened with zeros.
uint32_t windows_process_t::CLIENTTOSCREEN(uint16_t hwnd, uint16_t point_selector, uint16_t point_offset)
{
    return widened_through_block<point16_t, point32_t>(far_to_linear(point_selector, point_offset), widen_point,
                                                       narrow_point,
                                                       [&](uint32_t point) { return ClientToScreen(hwnd, point); });
}

uint32_t windows_process_t::SCREENTOCLIENT(uint16_t hwnd, uint16_t point_selector, uint16_t point_offset)
{
    return widened_through_block<point16_t, point32_t>(far_to_linear(point_selector, point_offset), widen_point,
                                                       narrow_point,
                                                       [&](uint32_t point) { return ScreenToClient(hwnd, point); });
}

// Output only, so there is no widening function: what the caller's rectangle held before the call
// plays no part.
uint32_t windows_process_t::GETCLIENTRECT(uint16_t hwnd, uint16_t rect_selector, uint16_t rect_offset)
{
    return narrowed_from_block<rect16_t, rect32_t>(far_to_linear(rect_selector, rect_offset), narrow_rect,
                                                   [&](uint32_t rect) { return GetClientRect(hwnd, rect); });
}

// Screen coordinates can be negative, and narrowing keeps them readable as signed words: -4 is
// stored as FFFCh.
uint32_t windows_process_t::GETWINDOWRECT(uint16_t hwnd, uint16_t rect_selector, uint16_t rect_offset)
{
    return narrowed_from_block<rect16_t, rect32_t>(far_to_linear(rect_selector, rect_offset), narrow_rect,
                                                   [&](uint32_t rect) { return GetWindowRect(hwnd, rect); });
}

uint32_t windows_process_t::GETCURSORPOS(uint16_t point_selector, uint16_t point_offset)
{
    return narrowed_from_block<point16_t, point32_t>(far_to_linear(point_selector, point_offset), narrow_point,
                                                     [&](uint32_t point) { return GetCursorPos(point); });
}

uint32_t windows_process_t::REDRAWWINDOW(uint16_t hwnd, uint16_t rect_selector, uint16_t rect_offset,
                                         uint16_t region, uint16_t flags)
{
    // The rectangle is optional, so its address is tested before anything is read through it.
    const uint32_t address = far_to_linear(rect_selector, rect_offset);
    // Zero must reach the body as zero. Sent through a block, it would become the address of a
    // real rectangle filled from guest address 0, and the meaning of "no rectangle" would be lost.
    if (address == 0)
        return RedrawWindow(hwnd, 0, region, flags);
    return widened_through_block<rect16_t, rect32_t>(
        address, widen_rect, nullptr, [&](uint32_t rect) { return RedrawWindow(hwnd, rect, region, flags); });
}

// The device context comes back twice, as the result and as the first field of the structure,
// where `narrow_paint` keeps its low word.
uint32_t windows_process_t::BEGINPAINT(uint16_t hwnd, uint16_t paint_selector, uint16_t paint_offset)
{
    return narrowed_from_block<paint16_t, paint32_t>(far_to_linear(paint_selector, paint_offset), narrow_paint,
                                                     [&](uint32_t paint) { return BeginPaint(hwnd, paint); });
}

// The wide structure that BEGINPAINT's body filled is gone by now, so a new one is built from the
// caller's 32 bytes. Only what fits in the eight words survives the trip; whatever the body put in
// the reserved bytes reaches EndPaint as zeros.
uint32_t windows_process_t::ENDPAINT(uint16_t hwnd, uint16_t paint_selector, uint16_t paint_offset)
{
    return widened_through_block<paint16_t, paint32_t>(far_to_linear(paint_selector, paint_offset), widen_paint,
                                                       nullptr, [&](uint32_t paint) { return EndPaint(hwnd, paint); });
}

// The handle returned here has to fit in 16 bits, since RELEASEDC and the other 16-bit calls take
// it back as a single word.
uint32_t windows_process_t::GETDC(uint16_t hwnd) { return GetDC(hwnd); }

uint32_t windows_process_t::RELEASEDC(uint16_t hwnd, uint16_t hdc) { return ReleaseDC(hwnd, hdc); }

uint32_t windows_process_t::SELECTPALETTE(uint16_t hdc, uint16_t palette, uint16_t force_background)
{
    return SelectPalette(hdc, palette, force_background);
}

uint32_t windows_process_t::REALIZEPALETTE(uint16_t hdc) { return RealizePalette(hdc); }

uint32_t windows_process_t::HIDECARET(uint16_t hwnd) { return HideCaret(hwnd); }

uint32_t windows_process_t::SETCURSOR(uint16_t cursor) { return SetCursor(cursor); }

uint32_t windows_process_t::GETSYSTEMMETRICS(uint16_t index) { return GetSystemMetrics(index); }

// A colour needs 24 bits, with blue above the low word, so the result must not be cut to AX.
uint32_t windows_process_t::GETSYSCOLOR(uint16_t index) { return GetSysColor(index); }

uint32_t windows_process_t::GETASYNCKEYSTATE(uint16_t key) { return GetAsyncKeyState(key); }

// An instance no module has reaches the 32-bit body as module 0, which it
// reads as SYSTEM16.DLL's strings.
uint32_t windows_process_t::LOADSTRING(uint16_t instance, uint16_t id, uint16_t buffer_selector,
                                       uint16_t buffer_offset, uint16_t size)
{
    return LoadStringAW<false>(module_of_instance(instance), id, far_to_linear(buffer_selector, buffer_offset), size);
}

// The common path of the named-resource loaders: it turns the instance into a module and the far
// name into a linear address, then calls the given member on this process. Only bodies taking
// exactly a module and a name fit the pointer's type.
uint32_t windows_process_t::load_named16(uint32_t (windows_process_t::*loader)(uint32_t, uint32_t),
                                         uint16_t instance, uint16_t name_selector, uint16_t name_offset)
{
    // The parentheses around `this->*loader` are required, because a function call binds tighter
    // than `->*`.
    return (this->*loader)(module_of_instance(instance), far_to_linear(name_selector, name_offset));
}

// Naming the template argument picks one instantiation, whose address can then be passed as an
// ordinary member pointer; the four loaders below do the same.
uint32_t windows_process_t::LOADACCELERATORS(uint16_t instance, uint16_t name_selector, uint16_t name_offset)
{
    return load_named16(&windows_process_t::LoadAcceleratorsAW<false>, instance, name_selector, name_offset);
}

uint32_t windows_process_t::LOADBITMAP(uint16_t instance, uint16_t name_selector, uint16_t name_offset)
{
    return load_named16(&windows_process_t::LoadBitmapAW<false>, instance, name_selector, name_offset);
}

uint32_t windows_process_t::LOADCURSOR(uint16_t instance, uint16_t name_selector, uint16_t name_offset)
{
    return load_named16(&windows_process_t::LoadCursorAW<false>, instance, name_selector, name_offset);
}

uint32_t windows_process_t::LOADICON(uint16_t instance, uint16_t name_selector, uint16_t name_offset)
{
    return load_named16(&windows_process_t::LoadIconAW<false>, instance, name_selector, name_offset);
}

uint32_t windows_process_t::LOADMENU(uint16_t instance, uint16_t name_selector, uint16_t name_offset)
{
    return load_named16(&windows_process_t::LoadMenuAW<false>, instance, name_selector, name_offset);
}

uint32_t windows_process_t::GETMENU(uint16_t hwnd) { return GetMenu(hwnd); }

// The position is a signed index: FFFFh has to arrive as -1, which no item has, and not as
// position 65535.
uint32_t windows_process_t::GETSUBMENU(uint16_t menu, uint16_t position)
{
    return GetSubMenu(menu, sign_extended(position));
}

uint32_t windows_process_t::GETMENUITEMCOUNT(uint16_t menu) { return GetMenuItemCount(menu); }

// The position is signed as in GETSUBMENU. A result of -1, given for an item that opens a submenu,
// is passed on whole and reads as FFFFh in AX.
uint32_t windows_process_t::GETMENUITEMID(uint16_t menu, uint16_t position)
{
    return GetMenuItemID(menu, sign_extended(position));
}

// Unlike a position in GETSUBMENU, the item is widened with zeros, because it may be a command id:
// F060h must stay F060h and not become FFFFF060h.
uint32_t windows_process_t::CHECKMENUITEM(uint16_t menu, uint16_t item, uint16_t flags)
{
    return CheckMenuItem(menu, item, flags);
}

uint32_t windows_process_t::ENABLEMENUITEM(uint16_t menu, uint16_t item, uint16_t flags)
{
    return EnableMenuItem(menu, item, flags);
}

// The message is written back after the call. Narrowing exactly undoes widening for every MSG
// field, so a message the body leaves alone returns to the caller bit for bit.
uint32_t windows_process_t::TRANSLATEACCELERATOR(uint16_t hwnd, uint16_t table, uint16_t msg_selector,
                                                 uint16_t msg_offset)
{
    return widened_through_block<msg16_t, msg32_t>(
        far_to_linear(msg_selector, msg_offset), widen_msg, narrow_msg,
        [&](uint32_t msg) { return TranslateAcceleratorAW<false>(hwnd, table, msg); });
}

// The sign of the result carries the answer; a small negative value such as -1 still reads as
// negative from AX alone, as FFFFh.
uint32_t windows_process_t::LSTRCMP(uint16_t first_selector, uint16_t first_offset, uint16_t second_selector,
                                    uint16_t second_offset)
{
    return lstrcmpAW<false>(far_to_linear(first_selector, first_offset), far_to_linear(second_selector, second_offset));
}

} // namespace windows
