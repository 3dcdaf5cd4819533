// The "Static" class: labels, pictures, filled rectangles and frames. It
// draws its own non-client frame, with a one-pixel sunken border for
// SS_SUNKEN, and sizes itself to its picture when it is made.

#include "windows/controls/control_colors.h"
#include "windows/controls/control_frame.h"
#include "windows/controls/control_state.h"
#include "windows/controls/static_data.h"
#include "windows/core/messages.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/user/window.h"

namespace windows {

namespace {

// The kinds are plain numbers, not bits, so they have to be compared whole. A number not listed
// here still gets its background erased but nothing painted on it.
enum static_kind_t : uint32_t {
    ss_left = 0,
    ss_center = 1,
    ss_right = 2,
    ss_icon = 3,
    ss_blackrect = 4,
    ss_grayrect = 5,
    ss_whiterect = 6,
    ss_blackframe = 7,
    ss_grayframe = 8,
    ss_whiteframe = 9,
    ss_simple = 11,
    ss_leftnowordwrap = 12,
    ss_bitmap = 14,
    ss_etchedhorz = 16,
    ss_etchedvert = 17,
    ss_etchedframe = 18,
};
// All of these lie above the five bits of the kind, so they can be added to any kind without
// changing it.
constexpr uint32_t ss_noprefix = 0x80, ss_notify = 0x100, ss_centerimage = 0x200, ss_rightjust = 0x400,
                   ss_realsizeimage = 0x800, ss_sunken = 0x1000;
constexpr uint32_t image_bitmap = 0, image_icon = 1, image_cursor = 2;
constexpr uint32_t swp_nomove_nozorder = 0x2 | 0x4;
constexpr uint32_t ltgray_brush = 1;
constexpr uint32_t ht_transparent = 0xFFFFFFFF;
constexpr uint32_t srccopy = 0xCC0020;

using namespace draw_text_flags;
using rect_t = wintypes::rect_t;

// The range test covers left, center and right, which are 0 to 2.
bool is_text_kind(uint32_t kind)
{
    return kind <= ss_right || kind == ss_simple || kind == ss_leftnowordwrap;
}
// The etched lines are left out on purpose of the test: they don't paint a ring and they answer
// hit tests in the default way, though the erase case treats them like frames.
bool is_frame_kind(uint32_t kind)
{
    return (kind >= ss_blackframe && kind <= ss_whiteframe) || kind == ss_etchedframe;
}
// The sunken border only stands where no other frame does.
bool sunken(uint32_t style) { return (style & (ws_thickframe | ws_dlgframe | ws_border | ss_sunken)) == ss_sunken; }

} // namespace

// Creation loads the picture and fits the window to it. Drawing is then split over three messages:
// the non-client paint does the border, the erase fills the rectangle kinds and plain backgrounds,
// and the paint does text, pictures and frames. The sunken test is used in sizing, client
// calculation and border painting, and the three must agree on its one pixel.
uint32_t windows_process_t::__StaticWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<static_data_t> call = open_control<static_data_t>(*this, hWnd, Msg, wParam, lParam);
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    static_data_t* const picture = call.state;
    const uint32_t style = window->style();
    // Without a style entry the frame extents and the text flags are skipped, and every kind
    // except the filled rectangles gets the plain background.
    const bool has_style = window->long_entry(gwl_style) != nullptr;
    // The low five bits hold the kind: a style of 0x50000203 gives 3, an icon, with ss_centerimage
    // set beside it.
    const uint32_t kind = style & 0x1F;

    switch (Msg) {
    case wm_enable: repaint_client_now(window); return 0;
    case wm_nccreate: {
        // CREATESTRUCT: lpCreateParams, hInstance, hMenu, hwndParent, cy, cx,
        // y, x, style, lpszName, ...
        uint32_t record[12];
        read_guest(lParam, record, sizeof record);
        // A 16-bit program's instance is a word the instance map turns into
        // the module its pictures load from.
        const uint32_t instance =
            is_16bit && record[1] < 0x10000 ? module_of_instance_entered(uint16_t(record[1])) : record[1];
        // For icon and bitmap statics the window's name is not a caption but names the picture to
        // load.
        const uint32_t name = record[9];
        // The size an icon static takes unless its style asks for the picture's real size.
        int32_t width = 32, height = 32;
        const auto icon_size = [&](const icon_t& icon) {
            width = int32_t(icon.width());
            height = int32_t(icon.height());
        };
        if (kind == ss_icon) {
            // The name is tried as an icon, then as a cursor, then as a bitmap, each only when the
            // one before found nothing. An icon static can therefore end up holding a bitmap,
            // which is why later code looks at the holders and not at the kind.
            picture->icon = lookup_as<icon_t>(*handles, LoadImageAW<false>(instance, name, image_icon, 32, 32, 0));
            if (!picture->icon)
                picture->icon = lookup_as<icon_t>(*handles, LoadImageAW<false>(instance, name, image_cursor, 32, 32, 0));
            if (!picture->icon)
                picture->bitmap = lookup_as<bitmap_t>(*handles, LoadImageAW<false>(instance, name, image_bitmap, 0, 0, 0));
            picture->icon_value = picture->icon.handle();
            // A picture that can't be found doesn't stop the creation: 1 lets the window be made,
            // with the size it was given.
            if (!picture->icon && !picture->bitmap)
                return 1;
            // With the flag, a bitmap of 48 x 20 gives a client area of 48 x 20; without it the
            // same static becomes 32 x 32.
            if (style & ss_realsizeimage) {
                if (picture->icon)
                    icon_size(*picture->icon.object());
                else {
                    width = int32_t(picture->bitmap->width());
                    height = int32_t(picture->bitmap->height());
                    if (width == 0)
                        return 1;
                }
            }
        } else if (kind == ss_bitmap) {
            picture->bitmap = lookup_as<bitmap_t>(*handles, LoadImageAW<false>(instance, name, image_bitmap, 0, 0, 0));
            // A bitmap without width would shrink the window to its frame, so the size is left
            // alone.
            if (!picture->bitmap || picture->bitmap->width() == 0)
                return 1;
            width = int32_t(picture->bitmap->width());
            height = int32_t(picture->bitmap->height());
        } else if (kind == ss_etchedvert) {
            // Only the width: the height stays as the window was made.
            width = 2;
            // Takes the client height, not the window height, because the frame's share is added
            // again below.
            height = window->client_area().bottom;
        } else
            return 1;
        // Left and top count up from 0, right and bottom count down, so subtracting the latter
        // adds them. When the sunken border is the only inset they end as 1, 1, -1, -1, and a
        // picture 32 wide needs 32 + 1 + 1 = 34.
        int32_t extents[4] = {0, 0, 0, 0};
        if (has_style) {
            inset_frame_for_style(style, extents);
            if (sunken(style)) {
                ++extents[0];
                ++extents[1];
                --extents[2];
                --extents[3];
            }
        }
        SetWindowPos(hWnd, 0, 0, 0, uint32_t(width + extents[0] - extents[2]),
                     uint32_t(height + extents[1] - extents[3]), swp_nomove_nozorder);
        return 1;
    }
    // Takes one more pixel off each side for the sunken border, the same pixel that wm_ncpaint
    // draws into. Otherwise the client area would cover the ring.
    case wm_nccalcsize: control_calc_size(window, wParam, lParam, sunken(style) ? 1 : 0); return 0;
    // Frames are usually drawn around other controls. Answering transparent hands the mouse to
    // what lies beneath, so a frame gets no clicks and sends no wm_command for them.
    case wm_nchittest: return is_frame_kind(kind) ? ht_transparent : control_default(hWnd, Msg, wParam, lParam);
    case wm_ncpaint:
        control_non_client_paint(window, wParam, [&](dc_t& dc, int32_t* rect) {
            // The sunken ring is the outermost. The rectangle is shrunk in place so that the
            // ordinary frame is drawn inside it.
            if (sunken(style)) {
                (dc.*dc.ops->frame_rect)({rect[0], rect[1], rect[2], rect[3]}, control_shadow, control_white);
                ++rect[0];
                ++rect[1];
                --rect[2];
                --rect[3];
            }
            draw_control_frame(window, dc, rect);
        });
        return 0;
    case wm_getdlgcode: return 0x100;
    case stm_seticon: {
        // Must be read before the new value replaces it, as the sender expects the old icon back.
        const uint32_t previous = picture->icon_value;
        picture->icon = lookup_as<icon_t>(*handles, wParam);
        // Keeps the value as it was passed, even when the lookup finds no icon, so that
        // stm_geticon returns just what was set.
        picture->icon_value = wParam;
        return previous;
    }
    case stm_geticon: return picture->icon_value;
    case wm_lbuttondown:
        // The id is cut to 16 bits to leave the high word 0, the code for a click. An id of -1
        // becomes 0xFFFF and doesn't spill into that code.
        if (style & ss_notify)
            send_message<false>(window->parent_handle(), wm_command, window->get_long(gwl_id) & 0xFFFF, hWnd);
        return 0;
    case wm_erasebkgnd: {
        const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, wParam);
        if (!dc)
            return 0;
        const rect_t c = window->client_area();
        // The filled rectangles are finished here; the paint case has no branch for them.
        if (kind == ss_blackrect || kind == ss_grayrect || kind == ss_whiterect) {
            const uint32_t color = kind == ss_blackrect ? control_black : kind == ss_grayrect ? control_shadow : control_white;
            (dc.object()->*dc->ops->fill_rect)(c, color);
        } else if (!has_style || !(is_frame_kind(kind) || kind == ss_etchedhorz || kind == ss_etchedvert)) {
            // The control sends the message to itself, so a subclass of it can supply the brush.
            // When no brush comes back, the light gray stock brush stands in. With a style entry,
            // frames and etched lines don't get here, and what is behind them stays visible.
            live_handle_t<brush_t> brush = lookup_as<brush_t>(*handles, send_message<false>(hWnd, wm_ctlcolordlg, wParam, hWnd));
            if (!brush)
                brush = lookup_as<brush_t>(*handles, handles->stock_object(ltgray_brush).handle());
            dc->fill_rect(c, brush);
        }
        return 0;
    }
    case wm_paint:
        // The frame kinds draw on the edge of the client area. An etched frame is two rings, the
        // second one pixel further in with the colours swapped, which looks like a groove.
        paint_control(hWnd, [&](dc_t& dc) {
            rect_t c = window->client_area();
            const dc_t::depth_ops_t& ops = *dc.ops;
            if (is_text_kind(kind)) {
                dc.fill_rect(c, control_brush(window, wm_ctlcolorstatic, dc.handle));
                // Left and simple text need no flag, so they share the final 0 and may wrap unless
                // something below changes that.
                uint32_t format = kind == ss_center ? dt_center : kind == ss_right ? dt_right
                                                             : kind == ss_leftnowordwrap ? dt_singleline
                                                                                         : 0;
                // Right justification replaces the format instead of adding to it, so centring or
                // a single line is dropped. It has to come before dt_noprefix is added, which it
                // would wipe out as well.
                if (has_style && (style & ss_rightjust))
                    format = dt_right;
                if (has_style && (style & ss_noprefix))
                    format |= dt_noprefix;
                // Copied before the centring moves c.top, so it still spans the full client area.
                rect_t bounds = c;
                if (has_style && (style & ss_centerimage)) {
                    rect_t measured = c;
                    draw_window_text(dc, window, c, format | dt_calcrect, measured);
                    // Moves the top down by half the spare height: text 16 high in a client area
                    // of 40 starts at 12. Text taller than the area gives a negative value and
                    // loses about as much above as below.
                    c.top += (c.bottom - c.top - (measured.bottom - measured.top)) / 2;
                }
                draw_window_text(dc, window, c, format, bounds);
            } else if (kind == ss_icon || kind == ss_bitmap) {
                dc.fill_rect(c, control_brush(window, wm_ctlcolorstatic, dc.handle));
                // The icon wins when both holders are filled, as after stm_seticon on a bitmap
                // static. Either picture is drawn from the top left corner in its own size.
                if (picture->icon.object())
                    dc.draw_icon({0, 0, int32_t(picture->icon->width()), int32_t(picture->icon->height())},
                                 picture->icon);
                else if (picture->bitmap.object())
                    dc.draw_bitmap({0, 0, int32_t(picture->bitmap->width()), int32_t(picture->bitmap->height())},
                                   picture->bitmap, nullptr, srccopy);
            } else if (kind == ss_blackframe)
                (dc.*ops.frame_rect)(c, control_black, control_black);
            else if (kind == ss_grayframe)
                (dc.*ops.frame_rect)(c, control_shadow, control_shadow);
            else if (kind == ss_whiteframe)
                (dc.*ops.frame_rect)(c, control_white, control_white);
            else if (kind == ss_etchedframe) {
                (dc.*ops.frame_rect)(c, control_shadow, control_white);
                (dc.*ops.frame_rect)({c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, control_white, control_shadow);
            }
        });
        return 0;
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

} // namespace windows
