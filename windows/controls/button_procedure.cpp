// The "Button" class: push buttons, check boxes, radio buttons and group
// boxes. Its whole state is the first dword of its extra bytes, read once
// when a message comes in and written once when it is handled, so a change
// a nested message made meanwhile is overwritten.

#include "windows/controls/builtin_images.h"
#include "windows/controls/button_state.h"
#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/core/messages.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

#include <algorithm>

namespace windows {

namespace {

// bs_center and bs_vcenter are the unions of their two neighbours, so each also serves as the mask
// that isolates its alignment field. A masked value of 0 means that no alignment was asked for.
constexpr uint32_t bs_left = 0x100, bs_right = 0x200, bs_center = 0x300, bs_top = 0x400, bs_bottom = 0x800,
                   bs_vcenter = 0xC00, bs_multiline = 0x2000, bs_notify = 0x4000;
constexpr uint32_t ws_group = 0x20000, ws_tabstop = 0x10000;
constexpr uint32_t ltgray_brush = 1;
constexpr uint32_t ht_transparent = 0xFFFFFFFF;

using namespace draw_text_flags;
using rect_t = wintypes::rect_t;

// Works in place, so that successive frames nest by calling it between them. Nothing is clamped: a
// rectangle less than two pixels wide or high comes out inverted.
void shrink(rect_t& r)
{
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
}

bool inside_client(const wnd_t& window, uint32_t lparam)
{
    // Both halves are signed: a captured pointer one pixel left of the client area sends 0xFFFF,
    // which reads as -1 and counts as outside. The right and bottom edges are exclusive.
    const int32_t x = int16_t(lparam & 0xFFFF), y = int16_t(lparam >> 16);
    const rect_t area = window.client_area();
    return 0 <= x && x < area.right && 0 <= y && y < area.bottom;
}

constexpr named_stop_t stops[] = {
    {bm_click, "bm_CLICK"},
    {bm_getimage, "bm_GETIMAGE"},
    {bm_setimage, "bm_SETIMAGE"},
    {bm_setdontclick, "bm_SETDONTCLICK"},
};

} // namespace

// Changes the caller's working copy of the state; the window procedure stores it after its switch.
// The other buttons of a radio group are unchecked through nested bm_setcheck messages, which
// store their own state. For kinds that are not automatic only the push is released, and the check
// is left to the parent.
void windows_process_t::button_click(const live_handle_t<wnd_t>& window, uint32_t kind, uint32_t& state)
{
    if (kind == bs_autoradiobutton) {
        // The group runs back to the nearest WS_GROUP button (itself when
        // it has the bit) and on up to the next one, which is not in it.
        if (!(window->style() & ws_group))
            for (live_handle_t<wnd_t> before = window->previous_sibling(); before && is_radio_button(before);
                 before = before->previous_sibling()) {
                // The message goes out before the ws_group test, because the button that carries
                // the bit on this side is the first of the group and must be unchecked too. The
                // forward walk tests first, as there the bit starts the next group.
                send_message<false>(before.handle(), bm_setcheck, 0, 0);
                if (before->style() & ws_group)
                    break;
            }
        for (live_handle_t<wnd_t> after = lookup_as<wnd_t>(*handles, window->next_sibling);
             after && is_radio_button(after) && !(after->style() & ws_group);
             after = lookup_as<wnd_t>(*handles, after->next_sibling))
            send_message<false>(after.handle(), bm_setcheck, 0, 0);
    }
    // For a bs_auto3state button that is focused, pushed and indeterminate, 0x2C becomes 0x14:
    // checked and focused, with the push released.
    state = button_clicked_state(kind, state);
    // Posted rather than sent, so the parent handles the click after the new state has been stored
    // and can read it back.
    PostMessageAW<false>(window->parent_handle(), wm_command, (window->get_long(gwl_id) & 0xFFFF) | bn_clicked << 16,
                         window.handle());
}

// Handles a message on `state`, a copy of the stored dword, and leaves storing and repainting to
// the code after the switch. The cases therefore end in break: a return from inside the switch
// would lose both the change and the repaint.
uint32_t windows_process_t::__ButtonWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    // The button keeps its state in its window longs.
    const control_call_t<wnd_t> call =
        open_control<wnd_t>(*this, hWnd, Msg, wParam, lParam, stops, [](wnd_t& window) { return &window; });
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    uint32_t style = window->style();
    uint32_t kind = style & 0xF;
    const uint32_t stored = window->get_long(0);
    // The disabled bit is taken afresh from the window style on each message. If the style changed
    // without a wm_enable, the difference from `stored` alone makes the end of the procedure store
    // and repaint.
    uint32_t state = (stored & ~button_disabled) | ((style & ws_disabled) ? button_disabled : 0);
    const bool enabled = !(style & ws_disabled);
    const uint32_t id = window->get_long(gwl_id) & 0xFFFF;
    // The capture taken on wm_lbuttondown marks a mouse press in progress. Moves and releases that
    // arrive without it leave the push alone.
    const auto has_capture = [&] { return owner->thread_capture_window().base() == window.base(); };
    // Sent, so the parent has finished with the notification when this returns, unlike the posted
    // click.
    const auto command = [&](uint32_t code) {
        send_message<false>(window->parent_handle(), wm_command, id | code << 16, hWnd);
    };
    bool force_repaint = false;
    uint32_t result = 0;

    switch (Msg) {
    case wm_setfocus:
        if (style & bs_notify)
            command(bn_setfocus);
        // Stored only after the switch, so a parent that asks for bm_getstate while it handles
        // bn_setfocus still gets the old focus bit.
        state |= button_focused;
        break;
    case wm_killfocus:
        if (style & bs_notify)
            command(bn_killfocus);
        state &= ~button_focused;
        break;
    // The message's own flag overrides the bit derived from the style above, so the result does
    // not depend on whether the style has been changed yet.
    case wm_enable: state = (stored & ~button_disabled) | (wParam == 0 ? button_disabled : 0); break;
    case wm_paint:
        paint_control(hWnd, [&](dc_t& dc) {
            const rect_t c = window->client_area();
            const live_handle_t<font_t> font = control_font(*window.object());
            const int32_t fh = font ? font->height() : 0;
            // Bit 0 of ui_state hides the focus rectangle, even though the button has the focus.
            const bool focus_shown = (state & button_focused) && !(window->ui_state & 1);
            const uint32_t single = (style & bs_multiline) ? 0 : dt_singleline;
            const dc_t::depth_ops_t& ops = *dc.ops;
            rect_t bounds{};
            if (kind == bs_pushbutton || kind == bs_defpushbutton) {
                rect_t f = c;
                if (kind == bs_defpushbutton) {
                    (dc.*ops.frame_rect)(f, control_black, control_black);
                    shrink(f);
                }
                // A raised button gets two nested frames and a pushed one a single flat frame, so
                // the face starts 2 pixels in when raised and 1 when pushed, plus 1 for the black
                // border of the default button.
                if (!(state & button_pushed)) {
                    (dc.*ops.frame_rect)(f, control_white, control_dark_shadow);
                    shrink(f);
                    (dc.*ops.frame_rect)(f, control_face, control_shadow);
                } else
                    (dc.*ops.frame_rect)(f, control_shadow, control_shadow);
                shrink(f);
                (dc.*ops.fill_rect)(f, control_face);
                uint32_t flags = dt_center | dt_vcenter | dt_singleline;
                // Without a style entry the centred single line stands. With one, missing
                // alignment bits still mean centred, while left and top add no flag because
                // DT_LEFT and DT_TOP are zero: style 0x2500 gives flags 0, which is left, top and
                // not single-line.
                if (window->long_entry(gwl_style)) {
                    const uint32_t h = style & bs_center, v = style & bs_vcenter;
                    flags = (h == bs_left ? 0 : h == bs_right ? dt_right : dt_center) |
                            (v == bs_top ? 0 : v == bs_bottom ? dt_bottom : dt_vcenter) | single;
                }
                // Only the text moves with the push; `f` stays put for the focus rectangle below.
                const int32_t push = (state & button_pushed) ? 1 : 0;
                draw_window_text(dc, window, {f.left + push, f.top + push, f.right + push, f.bottom + push}, flags,
                                 bounds);
                if (focus_shown) {
                    shrink(f);
                    (dc.*ops.focus_rect)(f);
                }
            } else if (is_check_kind(kind) || is_radio_kind(kind)) {
                dc.fill_rect(c, control_brush(window, wm_ctlcolorbtn, dc.handle));
                // The text column starts at 20, past the 16-pixel image and a gap of 4. The
                // dt_calcrect pass draws nothing; it fits `t` to the text, so that its size is
                // known before it is placed.
                rect_t t{c.left + 20, c.top, c.right, c.bottom};
                draw_window_text(dc, window, t, dt_calcrect | single, t);
                const int32_t height = t.bottom - t.top, width = t.right - t.left;
                // Whichever of the text line and the image is lower in height moves by half the
                // difference, so that their middles meet at an edge. A font height of 12 gives
                // above = 2 and no inset; a height of 20 gives an inset of 2 and above = 0.
                const int32_t above = std::max(0, (16 - fh) / 2), image_inset = std::max(0, (fh - 16) / 2);
                const uint32_t v = style & bs_vcenter;
                int32_t y;
                if (v == bs_bottom) {
                    t.bottom = c.bottom - above;
                    y = c.bottom - image_inset - 16;
                } else if (v == bs_top) {
                    t.top = c.top + above;
                    y = c.top + image_inset;
                } else {
                    // Also taken when no vertical bits are set. In a client area 30 high, text 13
                    // high starts at 8 and the image at 7.
                    t.top = c.top + (c.bottom - c.top - height) / 2;
                    y = c.top + (c.bottom - c.top - 16) / 2;
                }
                if (v == bs_bottom)
                    t.top = t.bottom - height;
                else
                    t.bottom = t.top + height;
                if (window->long_entry(gwl_style)) {
                    // In a client area 120 wide, text 40 wide starts at 50 when centred and at 80
                    // when right-aligned.
                    const uint32_t h = style & bs_center;
                    // Centred in the column right of the image, never into it.
                    if (h == bs_center)
                        t.left = 20 + std::max(0, (c.right - 20 - width) / 2);
                    else if (h == bs_right)
                        t.left = c.right - width;
                    t.right = t.left + width;
                }
                const uint64_t* images = is_radio_kind(kind) ? radio_button_images.data() : check_box_images.data();
                // State 0x28, pushed and indeterminate, gives index 2 + 3 * 2 = 8, the last of the
                // nine images, whose second row is entry 17.
                dc.draw_nibble_image(0, y, images + button_image_index(state), button_image_count,
                                     builtin_image_colors.data());
                const bool drawn = !window->text().empty();
                // This second pass draws the text and reports in `bounds` where it landed. The
                // focus rectangle is built from that and cut off at the top, right and bottom of
                // the client area.
                draw_window_text(dc, window, t, single, bounds);
                // An empty text has no bounds to put a focus rectangle round.
                if (focus_shown && drawn)
                    (dc.*ops.focus_rect)({bounds.left - 1, std::max(c.top, bounds.top - 2),
                                          std::min(c.right, bounds.right + 2), std::min(c.bottom, bounds.bottom + 2)});
            } else if (kind == bs_groupbox) {
                const live_handle_t<brush_t> brush = control_brush(window, wm_ctlcolorbtn, dc.handle);
                // The frame starts half a line down so that its top edge runs through the middle
                // of the caption. The second frame swaps the colours of the first, which makes the
                // line look like a groove.
                rect_t g{c.left, c.top + fh / 2, c.right, c.bottom};
                (dc.*ops.frame_rect)(g, control_shadow, control_white);
                shrink(g);
                (dc.*ops.frame_rect)(g, control_white, control_shadow);
                if (!window->text().empty()) {
                    // Painting the background first breaks the frame behind the caption. For text
                    // w wide the gap runs from 7 to 11 + w and the text from 9 to 9 + w, which
                    // leaves 2 pixels clear on either side.
                    rect_t x{c.left + 7, c.top, c.left + 11 + font_t::string_width(font.object(), window->text(), 0),
                             fh};
                    dc.fill_rect(x, brush);
                    x.left += 2;
                    x.right -= 2;
                    draw_window_text(dc, window, x, 0, bounds);
                }
            } else if (kind == bs_userbutton)
                command(bn_paint);
            else if (kind == bs_ownerdraw) {
                const uint32_t pushed = (state & button_pushed) ? 1 : 0, focused = (state & button_focused) ? 1 : 0;
                // Laid out as a DRAWITEMSTRUCT. A pushed, focused and enabled button gives an item
                // action of 7 and an item state of 0x11.
                uint32_t item[12] = {4, id, 0, 1 | pushed << 1 | focused << 2,
                                     pushed | ((state & button_disabled) ? 4 : 0) | focused << 4, hWnd, dc.handle,
                                     uint32_t(c.left), uint32_t(c.top), uint32_t(c.right), uint32_t(c.bottom), 0};
                // The parent reads the structure through a guest address, so the block has to stay
                // in scope until the send returns.
                guest_stack_buffer_t block(*cpu, sizeof item, item, sizeof item, false);
                send_message<false>(window->parent_handle(), wm_drawitem, id, block.address());
            } else
                (dc.*ops.frame_rect)({1, 1, c.right - 1, c.bottom - 1}, control_white, control_black);
        });
        break;
    case wm_erasebkgnd:
        // A group box leaves its background alone, so that what is already drawn inside its frame
        // is kept.
        if (kind != bs_groupbox) {
            const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, wParam);
            if (dc && !dc->clip.object()->empty()) {
                // Asks this window itself for the brush, not the parent directly. An answer that
                // is no brush handle falls back to the stock light grey.
                live_handle_t<brush_t> brush = lookup_as<brush_t>(*handles, send_message<false>(hWnd, wm_ctlcolorbtn, wParam, hWnd));
                if (!brush)
                    brush = lookup_as<brush_t>(*handles, handles->stock_object(ltgray_brush).handle());
                dc->fill_rect(window->client_area(), brush);
            }
        }
        break;
    case wm_cancelmode:
        if (has_capture()) {
            // Ends a mouse press without a click. A push made with the space bar takes no capture
            // and is not touched here.
            state &= ~button_pushed;
            ReleaseCapture();
        }
        break;
    // A new style can change the look while the state dword stays the same, so the repaint has to
    // be forced.
    case wm_stylechanged: force_repaint = true; break;
    case wm_nchittest:
        // The transparent answer passes the mouse on to the windows underneath, so that controls
        // inside a group box can be clicked.
        result = kind == bs_groupbox ? ht_transparent : control_default(hWnd, Msg, wParam, lParam);
        break;
    case wm_getdlgcode: result = button_dialog_code(kind); break;
    case bm_getcheck: result = button_check(stored); break;
    // This is also how button_click clears the rest of a radio group; the code after the switch
    // then takes the tab stop from each button it unchecks.
    case bm_setcheck: state = button_with_check(state, wParam); break;
    case bm_getstate: result = button_reported_state(stored); break;
    case bm_setstate: state = wParam ? state | button_pushed : state & ~button_pushed; break;
    case bm_setstyle:
        if ((style & 0xFFFF) != (wParam & 0xFFFF)) {
            // Only the low word is replaced. The window bits above it, such as ws_tabstop,
            // ws_group and ws_disabled, keep their values.
            SetWindowLongAW<false>(hWnd, uint32_t(gwl_style), (style & 0xFFFF0000) | (wParam & 0xFFFF));
            if (lParam)
                force_repaint = true;
            // The tab-stop code after the switch tests `kind`, so it has to see the new one.
            style = window->style();
            kind = style & 0xF;
        }
        break;
    case wm_keydown:
        // Auto-repeat sets a bit that is already set, so a held key causes no further repaints.
        if (wParam == vk_space && enabled)
            state |= button_pushed;
        break;
    case wm_keyup:
        if (wParam == vk_space && enabled)
            button_click(window, kind, state);
        break;
    case wm_updateuistate:
        // The default handling comes first because painting reads ui_state. The state dword does
        // not change here, so the repaint has to be asked for directly.
        control_default(hWnd, Msg, wParam, lParam);
        repaint_client_now(window);
        break;
    case wm_mousemove:
        if (has_capture())
            state = inside_client(*window.object(), lParam) ? state | button_pushed : state & ~button_pushed;
        break;
    case wm_lbuttondown:
        if (enabled) {
            SetFocus(hWnd);
            // With the capture the release arrives here even when the pointer has left the button.
            SetCapture(hWnd);
            state |= button_pushed;
        }
        break;
    case wm_lbuttonup:
        if (has_capture()) {
            state &= ~button_pushed;
            ReleaseCapture();
            // A release outside the button ends the press without a click.
            if (inside_client(*window.object(), lParam))
                button_click(window, kind, state);
        }
        break;
    default: result = control_default(hWnd, Msg, wParam, lParam); break;
    }

    // A radio button is a tab stop while it is checked.
    if (is_radio_kind(kind)) {
        // Read again rather than taken from `style`, since nested messages may have changed it in
        // the meantime.
        const uint32_t now = window->style();
        const uint32_t wanted = (state & button_checked) ? now | ws_tabstop : now & ~ws_tabstop;
        if (wanted != now)
            window->set_style(wanted);
    }
    if (state != stored || force_repaint) {
        // Stored before the repaint, because the nested wm_paint reads the dword again. A window
        // without room for the dword has no entry, and its state is not kept.
        if (uint32_t* entry = window->long_entry(0))
            *entry = state;
        repaint_client_now(window);
    }
    return result;
}

} // namespace windows
