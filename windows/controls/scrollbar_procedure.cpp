// The "ScrollBar" class: stand-alone bars and the standard bars of scrolled
// windows. The bar reports what the user does and leaves its position to
// the parent.

#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/controls/scroll_data.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/user/window.h"

namespace windows {

namespace {

// Each bit names a field of the scroll info structure that a caller wants set or read, and several
// can be combined in one message. SIF_DISABLENOSCROLL is the odd one: it names no field, only a
// behaviour.
constexpr uint32_t sif_range = 1, sif_page = 2, sif_pos = 4, sif_disablenoscroll = 8, sif_trackpos = 0x10;
constexpr uint32_t mk_shift = 4;
constexpr uint32_t dlgc_wantarrows = 1;
constexpr uint32_t swp_nomove_nozorder = 0x2 | 0x4;
constexpr uint32_t repeat_timer = 1, blink_timer = 2;

// Mouse coordinates are signed 16-bit words. While the bar holds the capture the pointer can be
// left of it or above it, so 0xFFFF has to become -1 and not 65535, or the hit tests would place
// it far to the right.
int32_t low_x(uint32_t lparam) { return int16_t(lparam & 0xFFFF); }
int32_t high_y(uint32_t lparam) { return int16_t(lparam >> 16); }

// Steps inward by one pixel after a frame ring is drawn, so that the next ring or the fill doesn't
// cover it.
void inset(wintypes::rect_t& r)
{
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
}

// Draws one part from its record alone, working from the outer ring inwards. The rectangles must
// be up to date, so a change of range, page or position has to go through layout before a repaint.
void draw_part(dc_t& dc, const scroll_data_t& bar, uint32_t part, bool focus_shown)
{
    const scroll_data_t::part_record_t& record = bar.parts[part];
    if (record.state & part_invisible)
        return;
    wintypes::rect_t r{record.rect[0], record.rect[1], record.rect[2], record.rect[3]};
    const bool pressed = record.state & part_pressed;
    const dc_t::depth_ops_t& ops = *dc.ops;
    switch (part) {
    case part_first_arrow:
    case part_second_arrow: {
        // A pressed arrow has one flat ring, a raised one has two, so the face fill below starts
        // one pixel further out while the arrow is held.
        if (pressed) {
            (dc.*ops.frame_rect)(r, control_shadow, control_shadow);
            inset(r);
        } else {
            (dc.*ops.frame_rect)(r, control_face, control_dark_shadow);
            inset(r);
            (dc.*ops.frame_rect)(r, control_white, control_shadow);
            inset(r);
        }
        (dc.*ops.fill_rect)(r, control_face);
        // Unavailable wins over pressed: a locked arrow shows image 1 whatever its pressed bit
        // says.
        const uint32_t image = (record.state & part_unavailable) ? 1 : pressed ? 2 : 0;
        const uint64_t* block = part == part_first_arrow ? bar.first_arrow_images : bar.second_arrow_images;
        // Centred in the rectangle inset by 2 from the part's own.
        const int32_t* p = record.rect;
        // The 8 is half of a 16-pixel image. An arrow 20 wide starting at 0 gives 0 + 2 + 16 / 2 -
        // 8 = 2, which leaves two pixels on either side.
        const int32_t x = p[0] + 2 + (p[2] - p[0] - 4) / 2 - 8, y = p[1] + 2 + (p[3] - p[1] - 4) / 2 - 8;
        dc.draw_nibble_image(x, y, block + image, arrow_image_count, builtin_image_colors.data());
        break;
    }
    case part_first_page:
    case part_second_page:
        // Passing the same colour twice turns the dither into a solid fill, which is how a held
        // page area goes dark.
        if (pressed)
            (dc.*ops.fill_rect_dither)(r, control_dark_shadow, control_dark_shadow, {0, 0});
        else
            (dc.*ops.fill_rect_dither)(r, control_white, control_face, {0, 0});
        break;
    case part_thumb:
        (dc.*ops.frame_rect)(r, control_face, control_dark_shadow);
        inset(r);
        (dc.*ops.frame_rect)(r, control_white, control_shadow);
        inset(r);
        // The thumb is the only part that shows the focus. The caller alternates focus_shown, and
        // that makes the pattern blink.
        if (focus_shown)
            (dc.*ops.fill_rect_dither)(r, control_face, control_black, {r.left, r.top});
        else
            (dc.*ops.fill_rect)(r, control_face);
        break;
    default: break;
    }
}

} // namespace

// Setters change the state, call layout and then repaint if asked. User input takes another way: a
// press picks tracked_part, moves and timer ticks act on that part, and a release or cancel clears
// it. Actions go to the parent as synchronous messages, so the parent can send sbm_setpos back
// into this procedure before notify returns. The press handler also calls the procedure directly
// to reuse the move and timer cases.
uint32_t windows_process_t::__ScrollbarWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<scroll_data_t> call = open_control<scroll_data_t>(*this, hWnd, Msg, wParam, lParam);
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    scroll_data_t* const bar = call.state;
    const uint32_t style = window->style();
    const bool vertical = style & 1;
    const auto layout = [&] {
        const wintypes::rect_t area = window->client_area();
        bar->layout(area.right, area.bottom, style);
    };
    const auto repaint = [&] { repaint_client_now(window); };
    // The parent hears every action; a standard bar names no handle.
    const auto notify = [&](uint32_t code, int32_t position) {
        // The high word has room for only 16 bits of the position: 70000 arrives as 4464. During a
        // drag the parent can read the full value through sbm_getscrollinfo with the track
        // position bit.
        send_message<false>(window->parent_handle(), vertical ? wm_vscroll : wm_hscroll,
                            code | uint32_t(position) << 16, window->nonclient ? 0 : hWnd);
    };
    // A parent that holds the capture keeps it.
    const auto parent_has_capture = [&] { return (GetCapture() & 0xFFFF) == (window->parent_handle() & 0xFFFF); };

    switch (Msg) {
    case wm_nccreate:
        // An aligned bar is made thick enough for 16 client pixels plus its frame. With a
        // one-pixel frame on each side the insets are 1, 1, -1, -1, so 16 + 1 - (-1) = 18 are
        // needed. It only ever grows here, and its length along the scrolling direction stays.
        if (style & 6) {
            int32_t insets[4] = {0, 0, 0, 0};
            inset_control_frame(window, insets);
            const int32_t width = window->rect[2], height = window->rect[3];
            const int32_t needed_width = 16 + insets[0] - insets[2], needed_height = 16 + insets[1] - insets[3];
            if (vertical && needed_width > width)
                SetWindowPos(hWnd, 0, 0, 0, needed_width, height, swp_nomove_nozorder);
            if (!vertical && needed_height > height)
                SetWindowPos(hWnd, 0, 0, 0, window->rect[2], needed_height, swp_nomove_nozorder);
        }
        return 1;
    case wm_destroy:
        KillTimer(hWnd, repeat_timer);
        KillTimer(hWnd, blink_timer);
        return 0;
    case wm_setfocus:
        bar->parts[0].state |= part_focused;
        // This timer only forces a repaint every 100 ms. Whether the pattern shows is decided from
        // the clock while painting.
        SetTimer(hWnd, blink_timer, 100, 0);
        repaint();
        return 0;
    case wm_killfocus:
        bar->parts[0].state &= ~part_focused;
        repaint();
        return 0;
    case wm_enable:
        bar->parts[0].state = (bar->parts[0].state & ~part_unavailable) | (wParam == 0 ? part_unavailable : 0);
        repaint();
        return 0;
    case wm_paint:
        paint_control(hWnd, [&](dc_t& dc) {
            // Asked for, held to the end, never used: the bar has fixed
            // colours.
            const live_handle_t<brush_t> brush = control_brush(window, wm_ctlcolorscrollbar, dc.handle);
            // The pattern needs the focus, a clear bit 0 in ui_state and an even half second: tick
            // 1200 gives 2 and shows it, tick 1700 gives 3 and hides it.
            const bool focus_shown = (bar->parts[0].state & part_focused) && !(window->ui_state & 1) &&
                                     (GetTickCount() / 500) % 2 == 0;
            // Starts at 1 because record 0 stands for the whole bar and has nothing of its own to
            // draw.
            for (uint32_t part = 1; part < 6; ++part)
                draw_part(dc, *bar, part, focus_shown);
        });
        return 0;
    case wm_windowposchanged: layout(); return 0;
    // Tells a dialog to leave the arrow keys to the bar; otherwise they would move the focus and
    // not reach wm_keydown.
    case wm_getdlgcode: return dlgc_wantarrows;
    case sbm_setpos:
        bar->set_position(int32_t(wParam));
        // The layout runs even when no redraw is asked for, because hit tests and
        // sbm_getscrollbarinfo read the part rectangles.
        layout();
        if (lParam)
            repaint();
        return 0;
    case sbm_getpos: return uint32_t(bar->position);
    case sbm_setrange:
    case sbm_setrangeredraw:
        bar->set_range(int32_t(wParam), int32_t(lParam));
        layout();
        if (Msg == sbm_setrangeredraw)
            repaint();
        return 0;
    case sbm_getrange:
        write_guest(wParam, &bar->minimum, 4);
        write_guest(lParam, &bar->maximum, 4);
        return 0;
    case sbm_enable_arrows:
        bar->arrow_lock = wParam;
        layout();
        repaint();
        return 0;
    case sbm_setscrollinfo: {
        uint32_t info[7];
        read_guest(lParam, info, sizeof info);
        const uint32_t mask = info[1];
        // The range goes in before the position, since set_position clamps to the range in force.
        // Going from 0...10 to 0...200 with position 150 in one call keeps 150; in the other order
        // it would end at 10.
        if (mask & sif_range) {
            bar->minimum = int32_t(info[2]);
            bar->maximum = int32_t(info[3]);
        }
        if (mask & sif_page)
            bar->page = info[4];
        if (mask & sif_pos)
            bar->set_position(int32_t(info[5]));
        if (mask & sif_disablenoscroll)
            bar->keep_when_empty = 1;
        layout();
        if (wParam)
            repaint();
        // The answer is the position after clamping, which may differ from the one passed in.
        return uint32_t(bar->position);
    }
    case sbm_getscrollinfo: {
        // Only the size and the mask are read. The fields are then written one by one, so those
        // not asked for keep what the caller had in them.
        uint32_t head[2];
        read_guest(lParam, head, sizeof head);
        const uint32_t mask = head[1];
        if (mask & sif_page)
            write_guest(lParam + 16, &bar->page, 4);
        if (mask & sif_pos)
            write_guest(lParam + 20, &bar->position, 4);
        if (mask & sif_trackpos)
            write_guest(lParam + 24, &bar->track_position, 4);
        if (mask & sif_range) {
            write_guest(lParam + 8, &bar->minimum, 4);
            write_guest(lParam + 12, &bar->maximum, 4);
        }
        return 1;
    }
    case sbm_getscrollbarinfo: {
        // SCROLLBARINFO: cbSize, rcScrollBar, dxyLineButton, xyThumbTop,
        // xyThumbBottom, reserved, rgstate[6].
        uint32_t info[15] = {60};
        for (int i = 0; i < 4; ++i)
            info[1 + i] = uint32_t(bar->parts[0].rect[i]);
        const int32_t thumb_start = bar->start_of(part_thumb, vertical), thumb_end = bar->end_of(part_thumb, vertical);
        // A thumb from 40 to 56 reports 16, 40 and 56, measured along the bar. The reserved word
        // info[8] stays 0 from the initialiser.
        info[5] = uint32_t(thumb_end - thumb_start);
        info[6] = uint32_t(thumb_start);
        info[7] = uint32_t(thumb_end);
        // The whole bar's state comes first, then the five parts. For a horizontal bar i = 1 reads
        // part 5 and i = 5 reads part 1; the thumb is in the middle either way.
        info[9] = bar->parts[0].state;
        // Top to bottom, or right to left for a horizontal bar.
        for (uint32_t i = 1; i < 6; ++i)
            info[9 + i] = bar->parts[vertical ? i : 6 - i].state;
        write_guest(lParam, info, sizeof info);
        return 0;
    }
    case wm_keydown:
        if (const auto notice = bar->key_notice(wParam))
            notify(notice->code, notice->position);
        return 0;
    case wm_timer:
        if (wParam == blink_timer)
            repaint();
        else if (wParam == repeat_timer) {
            // Sliding off the held part clears its pressed bit, so the notices pause while the
            // timer keeps running, and they resume when the pointer returns.
            if (bar->parts[bar->tracked_part].state & part_pressed)
                notify(bar->repeat_code(), 0);
            // The count sets the pace. The press itself delivers tick 0, which notifies at once
            // and waits 400 ms; tick 1 shortens the interval to 25 ms, and later ticks leave the
            // timer alone. Setting a timer with the same id replaces it.
            const uint32_t count = bar->repeat_count++;
            if (count == 0)
                SetTimer(hWnd, repeat_timer, 400, 0);
            else if (count == 1)
                SetTimer(hWnd, repeat_timer, 25, 0);
        }
        return 0;
    case wm_updateuistate:
        // The default handling goes first so that the repaint sees the ui_state it leaves behind.
        control_default(hWnd, Msg, wParam, lParam);
        repaint();
        return 0;
    case wm_lbuttondown: {
        const int32_t x = low_x(lParam), y = high_y(lParam);
        bar->tracked_part = bar->part_at(x, y, wParam & mk_shift);
        const uint32_t part = bar->tracked_part;
        if (part == part_none || (bar->parts[part].state & part_unavailable))
            return 0;
        // Compares the low words of the handles. The release makes the same test, so a capture
        // that belongs to the parent is neither taken nor given up here.
        if (!parent_has_capture())
            SetCapture(hWnd);
        scroll_data_t::part_record_t& record = bar->parts[part];
        record.state |= part_pressed;
        if (rect_holds(record.rect, x, y)) {
            // Remembers where inside the part the pointer took hold: a thumb starting at 40 and
            // pressed at 47 gives 7.
            bar->grab[0] = x - record.rect[0];
            bar->grab[1] = y - record.rect[1];
            repaint();
        } else {
            // A shift-click on a page area: the thumb comes to the pointer.
            bar->grab[0] = (record.rect[2] - record.rect[0]) / 2;
            bar->grab[1] = (record.rect[3] - record.rect[1]) / 2;
            // With the grab point set to the thumb's middle, this runs a move at the press
            // position, so the parent hears sb_thumbtrack without waiting for the mouse to move.
            __ScrollbarWndProc(hWnd, wm_mousemove, wParam, lParam);
        }
        // Arrows and page areas act on the press itself: the tick delivered by hand sends the
        // first notice and starts the repeat timer.
        if (part != part_thumb) {
            bar->repeat_count = 0;
            __ScrollbarWndProc(hWnd, wm_timer, repeat_timer, 0);
        }
        return 0;
    }
    case wm_mousemove: {
        const uint32_t part = bar->tracked_part;
        if (part == part_none)
            return 0;
        const int32_t x = low_x(lParam), y = high_y(lParam);
        scroll_data_t::part_record_t& record = bar->parts[part];
        const bool inside = rect_holds(record.rect, x, y);
        if (part != part_thumb) {
            // Flips the bit only when the pointer crosses the part's edge, so moves within it cost
            // no repaint.
            if (inside != bool(record.state & part_pressed)) {
                record.state ^= part_pressed;
                repaint();
            }
            return 0;
        }
        // Assumes first that the pointer is outside the tracking zone. If it is, the parent is
        // told the bar's unchanged position, which undoes the drag for as long as the pointer
        // stays away.
        bar->drag_offset = -1;
        bar->track_position = bar->position;
        if (bar->in_tracking_zone(x, y, vertical))
            bar->drag_thumb(vertical ? y : x, vertical);
        // Comes before the layout because the parent may set a new position while handling it.
        notify(sb_thumbtrack, bar->track_position);
        bar->parts[part_thumb].state = (bar->parts[part_thumb].state & ~part_pressed) | (inside ? part_pressed : 0);
        layout();
        repaint();
        return 0;
    }
    case wm_lbuttonup:
    case wm_cancelmode: {
        const uint32_t part = bar->tracked_part;
        if (part == part_none)
            return 0;
        KillTimer(hWnd, repeat_timer);
        if (!parent_has_capture())
            ReleaseCapture();
        // Sent while the drag state still stands, so a parent that asks for the track position in
        // reply gets the dragged one. A release outside the tracking zone leaves drag_offset at -1
        // and sends nothing.
        if (part == part_thumb && bar->drag_offset != -1)
            notify(sb_thumbposition, bar->track_position);
        // Tracking must end before the layout, which otherwise would still find the thumb marked
        // as dragged.
        bar->tracked_part = part_none;
        bar->drag_offset = -1;
        bar->parts[part].state &= ~part_pressed;
        layout();
        repaint();
        return 0;
    }
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
