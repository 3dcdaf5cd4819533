// The "msctls_progress32" class: a passive row of blocks, and the
// "SysAnimate32" placeholder, which shows the same sunken panel and plays
// nothing.

#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/controls/progress_data.h"
#include "windows/core/messages.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/region.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t clr_default = 0xFF000000;

// A sunken one-pixel border around the interior colour.
void draw_panel(dc_t& dc, const wintypes::rect_t& area, uint32_t interior)
{
    (dc.*dc.ops->frame_rect)(area, control_shadow, control_white);
    (dc.*dc.ops->fill_rect)({1, 1, area.right - 1, area.bottom - 1}, interior);
}

// The colour messages answer the previous colour as a COLORREF, or
// CLR_DEFAULT while it was the default.
uint32_t set_color(uint32_t& color, uint32_t fallback, uint32_t lparam)
{
    // Colours are stored as 0xAARRGGBB while a COLORREF has red in its low byte, so red and blue
    // are swapped on the way in and out.
    const uint32_t previous = color;
    color = lparam == clr_default ? fallback : swap_red_blue(lparam);
    // The comparison is by value, so a colour set explicitly to the default's value is also
    // reported as CLR_DEFAULT.
    return previous == fallback ? clr_default : swap_red_blue(previous);
}

} // namespace

// Keeps range, position and step in the window's progress_data_t and answers most changes with the
// value that held before.
uint32_t windows_process_t::__ProgressWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<progress_data_t> call = open_control<progress_data_t>(*this, hWnd, Msg, wParam, lParam);
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    progress_data_t* const bar = call.state;
    // Only the inside changes with the position.
    const auto repaint_bar = [&] {
        const wintypes::rect_t area = window->client_area();
        if (!IsWindowVisible(hWnd))
            return;
        // The two pixels left out on each side match the top and bottom margins of the blocks, so
        // the border is not redrawn.
        invalidate_window_region(window, rgn_t({2, 2, area.right - 2, area.bottom - 2}), false);
        // The paint is sent at once instead of waiting for the message loop, so the bar advances
        // even while the program handles no messages.
        send_message<false>(hWnd, wm_paint, 0, 0);
    };
    // Taken before the switch, as three of the messages overwrite the position and answer the old
    // one.
    const int32_t previous_position = bar->position;
    switch (Msg) {
    // Any answer but 0 lets the creation of the window go on.
    case wm_nccreate: return 1;
    case wm_enable: repaint_client_now(window); return 0;
    case wm_paint:
        paint_control(hWnd, [&](dc_t& dc) {
            const wintypes::rect_t area = window->client_area();
            draw_panel(dc, area, bar->bk_color);
            // A width of 104 at half of the range gives a length of 50 and so 6 blocks. Block k
            // covers 3 + 8k to 9 + 8k, which puts the sixth at 43 to 49.
            const int32_t blocks = progress_block_count(bar->bar_length(area.right));
            for (int32_t k = 0; k < blocks; ++k)
                (dc.*dc.ops->fill_rect)({3 + 8 * k, 2, 9 + 8 * k, area.bottom - 2}, bar->bar_color);
        });
        return 0;
    case wm_getdlgcode: return 0;
    case pbm_setrange:
    case pbm_setrange32: {
        // The old range is packed with the maximum in the high word and the minimum in the low
        // one, 16 bits of each: 0 to 100 gives 0x00640000.
        const uint32_t previous = uint32_t(bar->range_max) << 16 | (uint32_t(bar->range_min) & 0xFFFF);
        // pbm_setrange packs both limits into lParam as unsigned 16-bit words, the minimum low;
        // pbm_setrange32 passes them in full, the minimum in wParam and the maximum in lParam.
        bar->range_min = Msg == pbm_setrange ? int32_t(lParam & 0xFFFF) : int32_t(wParam);
        bar->range_max = Msg == pbm_setrange ? int32_t(lParam >> 16) : int32_t(lParam);
        repaint_bar();
        return previous;
    }
    case pbm_setpos:
        bar->position = bar->clamped(int32_t(wParam));
        repaint_bar();
        return uint32_t(previous_position);
    case pbm_deltapos:
        // Added in 64 bits, so a sum beyond the 32-bit range is clamped to the limit and does not
        // wrap to the other end.
        bar->position = bar->clamped(int64_t(bar->position) + int32_t(wParam));
        return uint32_t(previous_position);
    case pbm_setstep: {
        const int32_t previous = bar->step;
        // Read as signed, so a negative step moves the bar backwards.
        bar->step = int32_t(wParam);
        return uint32_t(previous);
    }
    case pbm_stepit:
        bar->position = bar->clamped(int64_t(bar->position) + bar->step);
        repaint_bar();
        return uint32_t(previous_position);
    case pbm_getrange:
        // The range structure is optional. When given, it receives the minimum and then the
        // maximum.
        if (lParam) {
            const int32_t range[2] = {bar->range_min, bar->range_max};
            write_guest(lParam, range, sizeof range);
        }
        // A nonzero wParam asks for the minimum, zero for the maximum.
        return uint32_t(wParam ? bar->range_min : bar->range_max);
    case pbm_getpos: return uint32_t(bar->position);
    case pbm_setbarcolor: return set_color(bar->bar_color, progress_data_t::default_bar_color, lParam);
    case pbm_setbkcolor: return set_color(bar->bk_color, progress_data_t::default_bk_color, lParam);
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

uint32_t windows_process_t::__AnimateWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<animate_data_t> call = open_control<animate_data_t>(*this, hWnd, Msg, wParam, lParam);
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    animate_data_t* const panel = call.state;
    switch (Msg) {
    case wm_nccreate: return 1;
    case wm_paint:
        // The panel covers the whole client area with the border and bk_color, the only state this
        // control keeps.
        paint_control(hWnd, [&](dc_t& dc) { draw_panel(dc, window->client_area(), panel->bk_color); });
        return 0;
    case wm_getdlgcode: return 0;
    // Messages that open or play a clip have no case of their own and end here with all the
    // others.
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
