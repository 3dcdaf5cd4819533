// The "ComboBox" class: a closed field showing the selected item beside a
// button, whose list drops down as a separate top-most "ComboLBox" window
// made afresh from the items at each opening.

#include "board/system.h"
#include "windows/controls/builtin_images.h"
#include "windows/controls/combobox_data.h"
#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t cb_err = 0xFFFFFFFF;
constexpr uint32_t swp_nosize = 0x1, swp_nomove = 0x2, swp_nozorder = 0x4, swp_noactivate = 0x10,
                   swp_showwindow = 0x40;
constexpr uint32_t hwnd_topmost = 0xFFFFFFFF;

constexpr named_stop_t stops[] = {
    {0x140, "cb_GETEDITSEL %Xh, %Xh\n"},          {0x141, "cb_LIMITTEXT %Xh, %Xh\n"},
    {0x142, "cb_SETEDITSEL %Xh, %Xh\n"},          {0x144, "cb_DELETESTRING %Xh, %Xh\n"},
    {0x145, "cb_DIR %Xh, %Xh\n"},                 {0x148, "cb_GETLBTEXT %Xh, %Xh\n"},
    {0x149, "cb_GETLBTEXTLEN %Xh, %Xh\n"},        {0x14A, "cb_INSERTSTRING %Xh, %Xh\n"},
    {0x14D, "cb_SELECTSTRING %Xh, %Xh\n"},        {0x152, "cb_GETDROPPEDCONTROLRECT %Xh, %Xh\n"},
    {0x153, "cb_SETITEMHEIGHT %Xh, %Xh\n"},       {0x154, "cb_GETITEMHEIGHT %Xh, %Xh\n"},
    {0x155, "cb_SETEXTENDEDUI %Xh, %Xh\n"},       {0x156, "cb_GETEXTENDEDUI %Xh, %Xh\n"},
    {0x157, "cb_GETDROPPEDSTATE %Xh, %Xh\n"},     {0x159, "cb_SETLOCALE %Xh, %Xh\n"},
    {0x15A, "cb_GETLOCALE %Xh, %Xh\n"},           {0x15B, "cb_GETTOPINDEX %Xh, %Xh\n"},
    {0x15C, "cb_SETTOPINDEX %Xh, %Xh\n"},         {0x15D, "cb_GETHORIZONTALEXTENT %Xh, %Xh\n"},
    {0x15E, "cb_SETHORIZONTALEXTENT %Xh, %Xh\n"}, {0x15F, "cb_GETDROPPEDWIDTH %Xh, %Xh\n"},
    {0x160, "cb_SETDROPPEDWIDTH %Xh, %Xh\n"},     {0x161, "cb_INITSTORAGE %Xh, %Xh\n"},
};

using rect_t = wintypes::rect_t;

// Leaves its argument alone, so the caller has to assign the result.
rect_t inset(const rect_t& r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

// The button beside the field, pressed while the list rolls down.
void draw_button(dc_t& dc, const rect_t& button, bool pressed)
{
    rect_t r = button;
    if (pressed) {
        (dc.*dc.ops->frame_rect)(r, control_shadow, control_shadow);
        r = inset(r);
        (dc.*dc.ops->fill_rect)(r, control_face);
    } else {
        (dc.*dc.ops->frame_rect)(r, control_face, control_dark_shadow);
        r = inset(r);
        (dc.*dc.ops->frame_rect)(r, control_white, control_shadow);
        r = inset(r);
        (dc.*dc.ops->fill_rect)(r, control_face);
    }
    const rect_t image{button.left + 2, button.top + 2, button.right - 2, button.bottom - 2};
    // Taking 8 off the middle centres the 16-pixel arrow: a button from 80 to 98 has its middle at
    // 82 + 7 = 89, so the arrow starts at 81.
    dc.draw_nibble_image(image.left + (image.right - image.left) / 2 - 8, image.top + (image.bottom - image.top) / 2 - 8,
                         down_arrow_images.data() + (pressed ? 2 : 0), arrow_image_count, builtin_image_colors.data());
}

} // namespace

// Works directly on the combobox_data_t, so nested messages see each change at once. Cases return
// on their own, and one that alters the look has to call repaint itself, as no common code after
// the switch does it.
uint32_t windows_process_t::__ComboboxWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<combobox_data_t> call = open_control<combobox_data_t>(*this, hWnd, Msg, wParam, lParam, stops);
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    combobox_data_t* const combo = call.state;

    const uint32_t style = window->style();
    const auto notify = [&](uint32_t code) {
        send_message<false>(window->parent_handle(), wm_command, (window->get_long(gwl_id) & 0xFFFF) | code << 16, hWnd);
    };
    const auto repaint = [&] { repaint_client_now(window); };
    // 0 when there is no font; drop_bottom raises that to 1 before it divides by the line height.
    const auto line_height = [&] {
        const live_handle_t<font_t> font = control_font(*window.object());
        return font ? font->height() : 0;
    };

    switch (Msg) {
    // Runs the font handler directly so that the window gets its one-line height from the start.
    // Returning 1 lets the creation go on.
    case wm_nccreate: __ComboboxWndProc(hWnd, wm_setfont, 0, 0); return 1;
    case wm_destroy:
        // An open list holds the capture and stays on top: it goes with
        // the combo box, which is past telling its parent.
        if (combo->drop_list) {
            // Moved out first, so that messages sent during the destruction find the list already
            // closed. The local keeps the handle usable for the call.
            const live_handle_t<wnd_t> list = std::move(combo->drop_list);
            DestroyWindow(list.handle());
        }
        return control_default(hWnd, Msg, wParam, lParam);
    case wm_setfocus:
    case wm_killfocus:
    case wm_enable:
        // wm_enable shares the flag update and the repaint but has no notification to send. The
        // focus notifications go out before the flags change.
        if (Msg != wm_enable)
            notify(Msg == wm_setfocus ? cbn_setfocus : cbn_killfocus);
        keep_focus_and_enable(combo->flags, Msg, wParam);
        repaint();
        return 0;
    case wm_setfont: {
        // The default handling runs before the measuring, so the height below follows from the
        // font in force after it.
        const uint32_t result = control_default(hWnd, Msg, wParam, lParam);
        // Insetting an empty rectangle yields the frame's thickness: a frame of 2 pixels gives 2
        // at the top and -2 at the bottom, so insets[1] - insets[3] is 4. With a font 13 high the
        // window becomes 13 + 8 + 4 = 25 high, and its width stays.
        int32_t insets[4] = {0, 0, 0, 0};
        inset_control_frame(window, insets);
        SetWindowPos(hWnd, 0, 0, 0, uint32_t(window->rect[2]), uint32_t(line_height() + 8 + insets[1] - insets[3]),
                     swp_nomove | swp_nozorder);
        repaint();
        return result;
    }
    case wm_nccalcsize: {
        // With wParam set, lParam would point at the larger NCCALCSIZE_PARAMS; this case reads and
        // writes back a single rectangle.
        if (wParam != 0)
            machine->fatal_error("WM_NCCALCSIZE called with wparam != 0");
        window->set_style(style & ~(ws_hscroll | ws_vscroll));
        int32_t rect[4];
        read_guest(lParam, rect, sizeof rect);
        // Taken before the insets shrink the rectangle, so it is the full window height.
        // drop_bottom subtracts the present height from it to get the room for the list.
        combo->window_height = rect[3] - rect[1];
        inset_control_frame(window, rect);
        if (style & ws_border) {
            // Has to match the strip that wm_ncpaint fills, or the client area would overlap it or
            // leave a gap.
            rect[0] += 2;
            rect[1] += 1;
            rect[2] -= 2;
            rect[3] -= 1;
        }
        write_guest(lParam, rect, sizeof rect);
        return 0;
    }
    case wm_ncpaint:
        control_non_client_paint(window, wParam, [&](dc_t& dc, int32_t* rect) {
            draw_control_frame(window, dc, rect);
            if (!(style & ws_border))
                return;
            // The second frame is narrower by one pixel on the left and right only, so together
            // they cover 2 pixels at the sides and 1 at the top and bottom, the strip
            // wm_nccalcsize reserved.
            const uint32_t c = (combo->flags & 1) ? control_face : control_white;
            (dc.*dc.ops->frame_rect)({rect[0], rect[1], rect[2], rect[3]}, c, c);
            (dc.*dc.ops->frame_rect)({rect[0] + 1, rect[1], rect[2] - 1, rect[3]}, c, c);
        });
        return 0;
    case wm_paint:
        paint_control(hWnd, [&](dc_t& dc) {
            const rect_t area = window->client_area();
            const int32_t w = area.right, h = area.bottom;
            // For 16-bit programs a disabled combo box still asks for the edit colours.
            const bool disabled_look = (combo->flags & 1) && !is_16bit;
            const live_handle_t<brush_t> brush =
                control_brush(window, disabled_look ? wm_ctlcolorstatic : wm_ctlcoloredit, dc.handle);
            rect_t r = area;
            (dc.*dc.ops->frame_rect)(r, control_shadow, control_white);
            r = inset(r);
            (dc.*dc.ops->frame_rect)(r, control_dark_shadow, control_face);
            r = inset(r);
            (dc.*dc.ops->frame_rect)(r, control_white, control_white);
            r = inset(r);
            dc.fill_rect(r, brush);
            // The previous font is put back at the end of the paint, so that the dc is not left
            // with the control's font selected.
            const live_handle_t<font_t> previous = dc.swap_font(control_font(*window.object()));
            // The selection is checked against the item count before it is used as an index, since
            // clearing the items does not reset it. Outside the range the field is drawn empty.
            const zul::string_t<char16_t> text =
                combo->selection >= 0 && uint32_t(combo->selection) < combo->count() ? combo->items[size_t(combo->selection)].text
                                                                                     : zul::string_t<char16_t>();
            // In a client area 100 wide and 22 high the field spans 3 to 80 and the button 81 to
            // 98, so the button's width follows the height of the window.
            const rect_t field{3, 3, w - h + 2, h - 3};
            const rect_t moved{field.left + 1, field.top + 1, field.right + 1, field.bottom + 1};
            rect_t bounds;
            if (!(combo->flags & 4))
                dc.draw_text(moved, text, 0x820, bounds);
            else {
                const uint32_t highlight = selection_highlight(owner->display_mode.bits_per_pixel);
                (dc.*dc.ops->fill_rect)(field, highlight);
                // Saved and put back round the highlighted text, so that nothing drawn later on
                // this dc inherits the selection colours.
                const uint32_t text_color = dc.text_color, bk_color = dc.bk_color;
                dc.text_color = control_white;
                dc.bk_color = highlight;
                dc.draw_text(moved, text, 0x820, bounds);
                dc.text_color = text_color;
                dc.bk_color = bk_color;
                if (!(window->ui_state & 1))
                    (dc.*dc.ops->focus_rect)(field);
            }
            draw_button(dc, {w - h + 3, 2, w - 2, h - 2}, combo->drop_start != 0);
            dc.swap_font(previous);
        });
        return 0;
    case wm_getdlgcode: return 1;
    case wm_keydown: {
        // Signed and 64 bits wide, so that count - 1 comes out as -1 for an empty list, which is
        // the value for no selection. Steps stop at either end instead of wrapping round.
        const int64_t count = combo->count(), current = combo->selection;
        if (wParam == 0x27 || wParam == 0x28) {
            if (current == -1)
                combo->selection = 0;
            else if (current + 1 < count)
                combo->selection = int32_t(current + 1);
        } else if (wParam == 0x25 || wParam == 0x26) {
            if (current == -1)
                combo->selection = int32_t(count - 1);
            else if (current > 0)
                combo->selection = int32_t(current - 1);
        } else
            return 0;
        repaint();
        return 0;
    }
    case wm_syskeydown:
        if (wParam == 0x28)
            send_message<false>(hWnd, cb_showdropdown, 1, 0);
        return 0;
    case wm_updateuistate:
        control_default(hWnd, Msg, wParam, lParam);
        repaint();
        return 0;
    // A click toggles the list. Like wm_syskeydown it goes through cb_showdropdown, so that
    // creation, focus and notifications are handled in one place.
    case wm_lbuttondown: send_message<false>(hWnd, cb_showdropdown, combo->drop_list ? 0 : 1, 0); return 0;
    case cb_addstring: {
        zul::string_t<char16_t> text;
        // A text that cannot be fetched within the room gives the same answer as an add that
        // fails.
        if (!get_ustring_within<false>(lParam, string_item_room<combobox_item_t>(), text))
            return no_item_room;
        const uint32_t index = combo->add(text, style & cbs_sort);
        repaint();
        return index;
    }
    case cb_getcount: return combo->count();
    case cb_getcursel: return uint32_t(combo->selection);
    case cb_resetcontent:
        combo->items.clear();
        repaint();
        return 0;
    case cb_findstring:
    case cb_findstringexact:
        return uint32_t(combo->find(wParam, get_ustring<false>(lParam, -1), Msg == cb_findstringexact));
    case cb_setcursel:
        // wParam is unsigned, so a caller's -1 arrives as 0xFFFFFFFF, fails the comparison and
        // clears the selection. The value returned is then equal to cb_err.
        combo->selection = wParam < combo->count() ? int32_t(wParam) : -1;
        repaint();
        return uint32_t(combo->selection);
    case cb_showdropdown:
        if (wParam != 0 && !combo->drop_list) {
            // Sent before the list is measured, so that a parent which fills the combo box in
            // answer to cbn_dropdown gets a list sized for the new items.
            notify(cbn_dropdown);
            const rect_t place = window->screen_rect();
            // For a bottom of 300, a stored height of 125, a present height of 25 and lines of 13,
            // the room of 100 rounds up to 104 + 2 and ends at 406. Three items need only 39 + 2,
            // so the list ends at 341.
            const int32_t bottom =
                combo->drop_bottom(place.bottom, window->rect[3], line_height(), !(style & cbs_nointegralheight));
            char class_name[] = "ComboLBox";
            // create_window takes the class name by guest address, so the block has to outlive
            // that call.
            guest_stack_buffer_t block(*cpu, sizeof class_name, class_name, sizeof class_name, false);
            // The desktop is the parent, so the list is not clipped to the window that holds the
            // combo box. The combo box's own handle goes along as the last argument.
            combo->drop_list = create_window<false>(ws_child | ws_clipsiblings | ws_border, ws_ex_topmost, block.address(),
                                                    {}, place.left, place.bottom, place.right - place.left,
                                                    bottom - place.bottom, handles->desktop_window.handle(), 0, 0, hWnd);
            // If the creation fails, drop_list stays empty and a later request can try again. The
            // local copy keeps the handle usable even if a nested message closes the list
            // meanwhile.
            if (const live_handle_t<wnd_t> list = combo->drop_list) {
                // The list is created without a visible style and appears only here, once it is on
                // top.
                SetWindowPos(list.handle(), hwnd_topmost, 0, 0, 0, 0,
                             swp_nosize | swp_nomove | swp_noactivate | swp_showwindow);
                SetFocus(list.handle());
                // Hands the combo box's hidden-cue state on to the list: low word 1 sets and 2
                // clears the bits named in the high word. Either bit set here hides both kinds of
                // cue there.
                send_message<false>(list.handle(), wm_updateuistate, (window->ui_state & 3) ? 0x30001 : 0x30002, 0);
            }
        } else if (wParam == 0 && combo->drop_list) {
            // Empty before the list goes, so that a close sent while it is
            // destroyed finds nothing to close.
            const live_handle_t<wnd_t> list = std::move(combo->drop_list);
            DestroyWindow(list.handle());
            // When the focus moves back, this procedure's own wm_setfocus runs first, so the
            // parent gets cbn_setfocus before cbn_closeup.
            SetFocus(hWnd);
            notify(cbn_closeup);
        }
        repaint();
        return 0;
    // An item whose data is 0xFFFFFFFF gives the same answer as an index out of range.
    case cb_getitemdata: return wParam < combo->count() ? combo->items[wParam].data : cb_err;
    case cb_setitemdata:
        if (wParam >= combo->count())
            return cb_err;
        combo->items[wParam].data = lParam;
        repaint();
        return 0;
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
