// The "msctls_trackbar32" class: a thumb dragged, paged or stepped by keys
// along a channel with ticks, telling its parent of every move.

#include "windows/controls/builtin_images.h"
#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/controls/trackbar_data.h"
#include "windows/controls/trackbar_images.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/pen.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

namespace {

// The reason for a move, sent to the parent in the low word of the scroll message and again in the
// wm_notify block.
constexpr uint32_t tb_lineup = 0, tb_linedown = 1, tb_pageup = 2, tb_pagedown = 3, tb_thumbposition = 4,
                   tb_thumbtrack = 5, tb_top = 6, tb_bottom = 7;
constexpr uint32_t black_pen = 7;

constexpr named_stop_t stops[] = {
    {0x403, "tbm_GETTIC %Xh,%Xh"},        {0x404, "tbm_SETTIC %Xh,%Xh"},
    {0x409, "tbm_CLEARTICS %Xh,%Xh"},     {0x40A, "tbm_SETSEL %Xh,%Xh"},
    {0x40B, "tbm_SETSELSTART %Xh,%Xh"},   {0x40C, "tbm_SETSELEND %Xh,%Xh"},
    {0x40E, "tbm_GETPTICS %Xh,%Xh"},      {0x40F, "tbm_GETTICPOS %Xh,%Xh"},
    {0x410, "tbm_GETNUMTICS %Xh,%Xh"},    {0x411, "tbm_GETSELSTART %Xh,%Xh"},
    {0x412, "tbm_GETSELEND %Xh,%Xh"},     {0x413, "tbm_CLEARSEL %Xh,%Xh"},
    {0x419, "tbm_GETTHUMBRECT %Xh,%Xh"},  {0x41A, "tbm_GETCHANNELRECT %Xh,%Xh"},
    {0x41B, "tbm_SETTHUMBLENGTH %Xh,%Xh"}, {0x41C, "tbm_GETTHUMBLENGTH %Xh,%Xh"},
    {0x41D, "tbm_SETTOOLTIPS %Xh,%Xh"},   {0x41E, "tbm_GETTOOLTIPS %Xh,%Xh"},
    {0x41F, "tbm_SETTIPSIDE %Xh,%Xh"},
};

using rect_t = wintypes::rect_t;

// The right and bottom edges are outside, so rectangles that touch share no point.
bool contains(const rect_t& r, int32_t x, int32_t y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

// The thumb's body, its frames and fill; the tip is drawn over it.
void draw_thumb(dc_t& dc, const track_data_t& bar, const tick_sides_t& sides, bool shaded)
{
    // A copy, since a pointed thumb's body stops 5 pixels short on the tip's side. The tip is 7
    // deep and so covers the body's two frame lines there: with a thumb from y = 1 to 22 pointing
    // down, the body ends at 17 and the tip starts at 15.
    rect_t r = bar.thumb_rect;
    if (sides.pointed()) {
        if (sides.vertical)
            (sides.far ? r.right : r.left) += sides.far ? -5 : 5;
        else
            (sides.far ? r.bottom : r.top) += sides.far ? -5 : 5;
    }
    (dc.*dc.ops->frame_rect)(r, control_white, control_dark_shadow);
    (dc.*dc.ops->frame_rect)({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, control_face, control_shadow);
    const rect_t inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    if (shaded)
        (dc.*dc.ops->fill_rect_dither)(inside, control_face, control_white, {inside.left, inside.top});
    else
        (dc.*dc.ops->fill_rect)(inside, control_face);
    if (!sides.pointed())
        return;
    const rect_t& t = bar.thumb_rect;
    // A pointed thumb has exactly one tick side, so `far` alone tells which way it points.
    const tip_direction_t direction = sides.vertical ? (sides.far ? tip_right : tip_left) : (sides.far ? tip_down : tip_up);
    // The art sits in its image's top-left corner, so a tip at the right or bottom starts 7
    // pixels, its depth, before that edge.
    const int32_t x = direction == tip_right ? t.right - 7 : t.left;
    const int32_t y = direction == tip_down ? t.bottom - 7 : t.top;
    // The two images alternate row by row: the start picks one and the stride skips the other.
    dc.draw_nibble_image(x, y, trackbar_tip_images[direction].data() + (shaded ? 1 : 0), tip_image_count,
                         builtin_image_colors.data());
}

// The end ticks at the track's ends and the inner ones between, each with
// its near tick before its far one.
void draw_ticks(dc_t& dc, const track_data_t& bar, uint32_t style, const tick_sides_t& sides,
                const dc_t::pen_handle_t& pen)
{
    const bool v = sides.vertical;
    // The limits across the travel axis; near ticks grow inward from `a`, far ones lie at `b`.
    const int32_t a = v ? bar.hit_rect.left : bar.hit_rect.top, b = v ? bar.hit_rect.right : bar.hit_rect.bottom;
    const auto line = [&](int32_t along, int32_t across0, int32_t across1) {
        if (v)
            dc.draw_line(across0, along, across1, along, pen);
        else
            dc.draw_line(along, across0, along, across1, pen);
    };
    // End ticks span 4 pixels and inner ones 3; on the far side the extra pixel lies beyond `b`.
    const auto tick = [&](int32_t along, int32_t near_length, int32_t far_end) {
        if (sides.near)
            line(along, a, a + near_length);
        if (sides.far)
            line(along, b - 3, b + far_end);
    };
    // The track's ends are where the thumb's middle stands at the minimum and the maximum: at
    // offset 0 its edge is at 7 and the track starts at 12.
    tick(v ? bar.track_rect.top : bar.track_rect.left, 4, 1);
    for (const int32_t along : bar.inner_ticks(style))
        tick(along, 3, 0);
    tick(v ? bar.track_rect.bottom : bar.track_rect.right, 4, 1);
}

} // namespace

// Handles one message on the state that open_control finds. The part rectangles are kept in that
// state and serve both painting and hit tests, so a change of position or range must run relayout
// before the repaint.
uint32_t windows_process_t::__TrackbarWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<track_data_t> call = open_control<track_data_t>(*this, hWnd, Msg, wParam, lParam, stops);
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    track_data_t* const bar = call.state;

    const uint32_t style = window->style();
    const bool vertical = style & tbs_vert;
    const auto relayout = [&] { __TrackbarWndProc(hWnd, wm_windowposchanged, 0, 0); };
    const auto repaint = [&] { repaint_client_now(window); };
    // Tells the parent of a position already stored, first by a scroll message and then by
    // wm_notify, and only then lays out and repaints.
    const auto notify = [&](uint32_t code) {
        const uint32_t parent = window->parent_handle();
        send_message<false>(parent, vertical ? wm_vscroll : wm_hscroll, code, hWnd);
        // Filled after the scroll message returns, so it carries the position as the parent's
        // handler left it. The mask drops the position that drag codes hold in their high word.
        uint32_t changing[5] = {hWnd, window->get_long(gwl_id), trbn_thumbposchanging, uint32_t(bar->position),
                                code & 0xFFFF};
        // Puts the block on the guest's stack, where the parent can read it; it has to live until
        // the send returns.
        guest_stack_buffer_t block(*cpu, sizeof changing, changing, sizeof changing, false);
        send_message<false>(parent, wm_notify, 0, block.address());
        relayout();
        repaint();
    };
    const auto move_to = [&](int64_t value, uint32_t code) {
        // The 64-bit value lets a caller add a page or a line without overflow before the clamp.
        // The parent is notified even when the clamp leaves the position unchanged.
        bar->position = bar->clamped(value);
        notify(code);
    };
    // The range messages' common end.
    const auto range_changed = [&](bool redraw) {
        // A position outside the new range moves to its nearer end without notifying the parent.
        bar->position = bar->clamped(bar->position);
        relayout();
        if (redraw)
            repaint();
        return 0u;
    };

    switch (Msg) {
    case wm_nccreate:
        // Without this style the frequency stays 0, which draws the end ticks only until
        // tbm_setticfreq sets one.
        if (style & tbs_autoticks)
            bar->tic_freq = 1;
        return control_default(hWnd, Msg, wParam, lParam);
    // Paging may still have its timer running.
    case wm_destroy: KillTimer(hWnd, 1); return 0;
    case wm_setfocus:
    case wm_killfocus:
    case wm_enable:
        keep_focus_and_enable(bar->flags, Msg, wParam);
        repaint();
        return 0;
    case wm_paint:
        paint_control(hWnd, [&](dc_t& dc) {
            const rect_t area = window->client_area();
            const tick_sides_t sides(style);
            dc.fill_rect(area, control_brush(window, wm_ctlcolorstatic, dc.handle));
            const rect_t& c = bar->channel_rect;
            (dc.*dc.ops->frame_rect)(c, control_shadow, control_white);
            (dc.*dc.ops->frame_rect)({c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, control_dark_shadow,
                                     control_face);
            // Bit 0 is also set by the layout for an empty range, so such a thumb is shaded too.
            draw_thumb(dc, *bar, sides, (bar->flags & 1) || (bar->pressed_flags & 8));
            if (sides.count() > 0)
                draw_ticks(dc, *bar, style, sides, lookup_as<pen_t>(*handles, handles->stock_object(black_pen).handle()));
            if ((bar->flags & 4) && !(window->ui_state & 1))
                (dc.*dc.ops->focus_rect)(area);
        });
        return 0;
    case wm_windowposchanged: {
        const rect_t area = window->client_area();
        // A client area starts at 0, 0, so its right and bottom are its width and height.
        bar->layout(style, area.right, area.bottom);
        return 0;
    }
    case wm_getdlgcode: return 1;
    case wm_keydown:
        switch (wParam) {
        // With a range of 0 to 100 and a page size of 0, a page is 20; from position 10 this asks
        // for -10 and the clamp gives 0.
        case 0x21: move_to(int64_t(bar->position) - bar->page(), tb_pageup); break;
        case 0x22: move_to(int64_t(bar->position) + bar->page(), tb_pagedown); break;
        case 0x23: move_to(bar->range_max, tb_bottom); break;
        case 0x24: move_to(bar->range_min, tb_top); break;
        case 0x25:
        // Left and Up both lower the position, whichever way the bar lies.
        case 0x26: move_to(int64_t(bar->position) - bar->line_size, tb_lineup); break;
        case 0x27:
        case 0x28: move_to(int64_t(bar->position) + bar->line_size, tb_linedown); break;
        default: break;
        }
        return 0;
    case wm_timer:
        if (wParam != 1)
            return 0;
        if (bar->drag_state == 2 || bar->drag_state == 3) {
            const bool up = bar->drag_state == 2;
            bar->position = bar->clamped(int64_t(bar->position) + (up ? -int64_t(bar->page()) : bar->page()));
            // Armed before the parent is notified, so that a wm_cancelmode arriving during its
            // handler can still stop the timer.
            SetTimer(hWnd, 1, 1000, 0);
            notify(up ? tb_pageup : tb_pagedown);
        } else
            SetTimer(hWnd, 1, 1000, 0);
        return 0;
    case wm_updateuistate:
        control_default(hWnd, Msg, wParam, lParam);
        repaint();
        return 0;
    case wm_lbuttondown: {
        const int32_t x = int16_t(lParam & 0xFFFF), y = int16_t(lParam >> 16);
        SetFocus(hWnd);
        bar->drag_state = 0;
        if (!contains(bar->hit_rect, x, y))
            return 0;
        const rect_t& thumb = bar->thumb_rect;
        // Tested before the track, which the thumb overlaps.
        if (contains(thumb, x, y)) {
            SetCapture(hWnd);
            bar->drag_state = 1;
            // Measured from the thumb's middle, 5 pixels in, so that the thumb doesn't jump when
            // grabbed. With its left at 57 and a press at x = 60 the offset is -2; drag_position
            // takes 60 - (-2 + 12) = 50, just the 50 pixels the thumb stands from its start at 7.
            bar->drag_offset = {x - thumb.left - 5, y - thumb.top - 5};
            bar->pressed_flags |= 8;
            repaint();
        } else if (contains(bar->track_rect, x, y)) {
            SetCapture(hWnd);
            // The direction is fixed at the press: before the thumb is toward the minimum.
            bar->drag_state = (vertical ? y < thumb.top : x < thumb.left) ? 2 : 3;
            // Runs the timer's step directly, so the first page moves at once and the next ones
            // follow a second apart.
            __TrackbarWndProc(hWnd, wm_timer, 1, 0);
        }
        return 0;
    }
    case wm_mousemove: {
        if (bar->drag_state != 1)
            return 0;
        const int32_t along = vertical ? int16_t(lParam >> 16) : int16_t(lParam & 0xFFFF);
        const int32_t next = bar->drag_position(style, along);
        // Moves within the same position send the parent nothing.
        if (next != bar->position) {
            bar->position = next;
            // The high word has room for 16 bits only: 70000 arrives there as 4464, while the
            // wm_notify block carries the whole position.
            notify(tb_thumbtrack | uint32_t(next) << 16);
        }
        return 0;
    }
    case wm_lbuttonup:
    case wm_cancelmode:
        // A release or cancel with nothing under way must not touch the capture or the timer.
        if (bar->drag_state == 0)
            return 0;
        KillTimer(hWnd, 1);
        ReleaseCapture();
        if (bar->drag_state == 1) {
            // The held bit and the drag state are cleared before notify, so its repaint draws the
            // thumb unshaded and mouse moves during the parent's handler no longer drag.
            bar->pressed_flags &= ~8u;
            bar->drag_state = 0;
            notify(tb_thumbposition | uint32_t(bar->position) << 16);
        } else {
            bar->drag_state = 0;
            relayout();
            repaint();
        }
        return 0;
    case tbm_getpos: return uint32_t(bar->position);
    case tbm_getrangemin: return uint32_t(bar->range_min);
    case tbm_getrangemax: return uint32_t(bar->range_max);
    case tbm_setpos:
        // A position set by the program is clamped and stored without notifying the parent.
        bar->position = bar->clamped(int32_t(lParam));
        relayout();
        if (wParam)
            repaint();
        return 0;
    case tbm_setrange:
        bar->range_min = int32_t(lParam & 0xFFFF);
        // Both ends are unsigned 16-bit halves. A maximum not above the minimum becomes the
        // minimum: 20 and 10 give the empty range 20 to 20, which the layout marks as disabled.
        bar->range_max = (lParam >> 16) > (lParam & 0xFFFF) ? int32_t(lParam >> 16) : bar->range_min;
        return range_changed(wParam);
    case tbm_setrangemin:
        // A full signed 32-bit value; the other end stays as it is, so the range may become empty
        // or inverted.
        bar->range_min = int32_t(lParam);
        return range_changed(wParam);
    case tbm_setrangemax:
        bar->range_max = int32_t(lParam);
        return range_changed(wParam);
    case tbm_setticfreq:
        bar->tic_freq = int32_t(wParam);
        relayout();
        repaint();
        return 0;
    // Returns the former stored size; a 0 comes back as 0, not as the fifth of the range that
    // page() works out.
    case tbm_setpagesize: return uint32_t(std::exchange(bar->page_size, int32_t(lParam)));
    case tbm_getpagesize: return uint32_t(bar->page_size);
    case tbm_setlinesize: return uint32_t(std::exchange(bar->line_size, int32_t(lParam)));
    case tbm_getlinesize: return uint32_t(bar->line_size);
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
