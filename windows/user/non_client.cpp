// The non-client area: the frame, the caption with its icon, text and
// buttons, the menu bar's place, hit testing, and the tracking of a
// pressed caption part. The
// part rectangles are those of the last drawing, in window coordinates.
// Also the etched text of disabled controls.

#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/directdraw.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/icon.h"
#include "windows/user/caption_buttons.h"
#include "windows/user/hit_codes.h"
#include "windows/user/system_colors.h"
#include "windows/user/window.h"

namespace windows {

namespace {

using wintypes::rect_t;

// Draws a window's frame and caption and turns mouse input on them into system commands.
// draw_non_client stores the rectangle of each caption part it draws in nc_buttons, and
// nc_hit_test and track_non_client read them back, so a part can be hit only where it was last
// drawn. press_non_client captures the mouse and marks one part as pressed; track_non_client then
// follows the mouse until the release, which posts the command and clears the mark. Changes of the
// pressed state show through wm_ncpaint. draw_state_text stands apart and shares none of this
// state.
constexpr uint32_t sc_mousemenu = 0xF090;
constexpr uint32_t ws_sysmenu = 0x80000, ws_minimizebox = 0x20000, ws_maximizebox = 0x10000;
constexpr uint32_t dcx_window = 0x1, dcx_cache = 0x2, dcx_intersectrgn = 0x80, dcx_nodeletergn = 0x40000;
constexpr uint32_t dt_singleline = 0x20, transparent = 1;
constexpr uint32_t pressed = 8;
constexpr int32_t caption_height = 19, corner = 16;
constexpr uint32_t black = 0xFF000000, grey = 0xFF808080, face = 0xFFD4D0C8, white = 0xFFFFFFFF;
constexpr uint32_t color_activecaption = 2, color_inactivecaption = 3, color_captiontext = 9,
                   color_inactivecaptiontext = 19;

// The parts by index: 1 system menu, 2 minimize, 3 maximize, 4 close,
// 5 caption, 6 menu bar.
enum : uint32_t { part_sysmenu = 1, part_minimize, part_maximize, part_close, part_caption, part_menu };

void set_rect(wnd_t::nc_button_t& part, const rect_t& r)
{
    part.rect[0] = r.left;
    part.rect[1] = r.top;
    part.rect[2] = r.right;
    part.rect[3] = r.bottom;
}
// The right and bottom edges are outside, so a part from 2 to 20 holds x 19 but not 20, and an
// all-zero rectangle holds no point.
bool holds(const wnd_t::nc_button_t& part, int32_t x, int32_t y)
{
    return part.rect[0] <= x && x < part.rect[2] && part.rect[1] <= y && y < part.rect[3];
}
void shrink(rect_t& r)
{
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
}

// The image of a caption button: button 0 close, 1 maximize, 2
// minimize; a button whose style bit is missing is drawn disabled.
void draw_button(dc_t& dc, const wnd_t::nc_button_t& part, uint32_t button, bool enabled)
{
    // Each button has three images in a row: normal, disabled, pressed. A pressed maximize button
    // takes entry 3 * 1 + 2 = 5; disabled wins over pressed.
    const uint32_t kind = !enabled ? 1 : (part.state & pressed) ? 2 : 0;
    dc.draw_nibble_image(part.rect[0], part.rect[1], caption_button_rows.data() + 3 * button + kind,
                         caption_button_images, caption_button_colors.data());
}

} // namespace

void windows_process_t::paint_non_client(const live_handle_t<wnd_t>& window, uint32_t region)
{
    // The DC covers the whole window, not just its client area, and is clipped to the region.
    // dcx_nodeletergn leaves the region with the caller.
    const uint32_t hdc = GetDCEx(window.handle(), region, dcx_window | dcx_cache | dcx_intersectrgn | dcx_nodeletergn);
    if (const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, hdc))
        draw_non_client(window, dc);
    ReleaseDC(window.handle(), hdc);
}

void windows_process_t::draw_non_client(const live_handle_t<wnd_t>& window, const live_handle_t<dc_t>& dc)
{
    dc_t& d = *dc.object();
    const dc_t::depth_ops_t& ops = *d.ops;
    const uint32_t style = window->style();
    rect_t r{0, 0, window->rect[2], window->rect[3]};
    // The left edge of the client area doubles as the frame's thickness. Each ring is drawn one
    // pixel further in, and for thickness 1, 3 or 4 the last shrink leaves r exactly inside the
    // frame.
    const int32_t b = window->client[0];
    if (b == 1) {
        (d.*ops.frame_rect)(r, black, black);
    } else if (b >= 3) {
        (d.*ops.frame_rect)(r, face, black);
        shrink(r);
        (d.*ops.frame_rect)(r, white, grey);
        shrink(r);
        (d.*ops.frame_rect)(r, face, face);
        if (b == 4) {
            shrink(r);
            (d.*ops.frame_rect)(r, face, face);
        }
    }
    shrink(r);

    std::array<wnd_t::nc_button_t, 7>& parts = window->nc_buttons;
    // Emptied first so that a caption or menu bar that is no longer drawn cannot be hit at its old
    // place.
    set_rect(parts[part_caption], {});
    set_rect(parts[part_menu], {});
    const bool active = owner->thread_active_window().handle() == window.handle();
    // ws_caption is made of two bits that also stand for plain borders, so both have to be set.
    if ((style & ws_caption) == ws_caption) {
        const rect_t caption{r.left, r.top, r.right, r.top + caption_height};
        set_rect(parts[part_caption], caption);
        // Below 9 bits per pixel the caption is one flat system colour. The gradients have fixed
        // end colours and do not follow system_colors, though the caption text does in both cases.
        if (owner->display_mode.bits_per_pixel < 9)
            (d.*ops.fill_rect)(caption, system_colors[active ? color_activecaption : color_inactivecaption]);
        else if (active)
            (d.*ops.fill_rect_gradient)(caption, 0xFF0A246A, 0xFFA6CAF0);
        else
            (d.*ops.fill_rect_gradient)(caption, 0xFF808080, 0xFFC0C0C0);

        // The text starts 2 pixels in, or 20 when an icon is drawn before it.
        int32_t x = r.left + 2;
        const uint32_t icon_handle = window->small_icon ? window->small_icon : window->icon;
        const live_handle_t<icon_t> icon = lookup_as<icon_t>(*handles, icon_handle);
        if ((style & ws_sysmenu) && icon) {
            const rect_t box{r.left + 1, r.top + 1, r.left + 17, r.top + 17};
            set_rect(parts[part_sysmenu], box);
            d.draw_icon(box, icon);
            x = r.left + 20;
        }
        // The buttons are laid out from the right and the text gets what remains. With r.right at
        // 200, close spans 181 to 198, maximize 163 to 181 and minimize 147 to 165, and the text
        // ends at 147; with close alone it ends at 179.
        rect_t area{x, r.top + 2, r.right - 2, r.top + 17};
        if (style & ws_sysmenu) {
            set_rect(parts[part_close], {area.right - 17, area.top, area.right, area.bottom});
            draw_button(d, parts[part_close], 0, true);
            area.right = parts[part_close].rect[0] - 2;
            // One of the two style bits is enough to show both buttons; the one whose bit is
            // missing is drawn disabled.
            if (style & (ws_maximizebox | ws_minimizebox)) {
                const int32_t left = parts[part_close].rect[0];
                set_rect(parts[part_maximize], {left - 18, area.top, left, area.bottom});
                draw_button(d, parts[part_maximize], 1, style & ws_maximizebox);
                set_rect(parts[part_minimize], {left - 34, area.top, left - 16, area.bottom});
                draw_button(d, parts[part_minimize], 2, style & ws_minimizebox);
                area.right = parts[part_minimize].rect[0];
            }
        }
        // Font, background mode and text colour are put back after the text, because the DC
        // belongs to the caller.
        const live_handle_t<font_t> previous = d.swap_font(handles->ui_font_bold);
        const uint32_t saved_mode = d.bk_mode, saved_color = d.text_color;
        d.bk_mode = transparent;
        d.text_color = 0xFF000000 | system_colors[active ? color_captiontext : color_inactivecaptiontext];
        rect_t bounds;
        d.draw_text(area, get_window_text<false>(window), dt_singleline, bounds);
        d.bk_mode = saved_mode;
        d.text_color = saved_color;
        d.swap_font(previous);
        // What is left of r below the caption goes to the menu bar.
        r.top += caption_height;
    }
    draw_menu_bar(window, d, r, active);
    // The scroll bars are windows of their own, so they are repainted separately after the frame.
    if ((style & ws_hscroll) && window->hscroll.object())
        repaint_client_now(window->hscroll.holder());
    if ((style & ws_vscroll) && window->vscroll.object())
        repaint_client_now(window->vscroll.holder());
}

uint32_t windows_process_t::nc_hit_test(const live_handle_t<wnd_t>& window, int32_t x, int32_t y)
{
    // An exclusive full-screen program owns the whole screen: no frame to hit.
    if (window->directdraw && window->directdraw->shows_exclusive_screen())
        return htclient;
    const wintypes::point_t origin = window->parent_client_origin();
    // Screen coordinates become window coordinates, the system of nc_buttons and client: with the
    // parent's client origin at 100 and the window at 20, x 125 gives px 5.
    const int32_t px = x - origin.x - window->rect[0], py = y - origin.y - window->rect[1];
    const int32_t l = window->client[0], t = window->client[1], r = window->client[2], bottom = window->client[3];
    const int32_t w = window->rect[2], h = window->rect[3];
    // The point is expected to lie in the window, as anything left of the frame's inner edge
    // counts as left border. Corners reach 16 pixels past the frame: with l 4 and h 100, py below
    // 20 is the top corner, above 80 the bottom one, and 20 to 80 the plain edge.
    if (px < l)
        return py < l + corner ? httopleft : py > h - l - corner ? htbottomleft : htleft;
    if (px < r && t <= py && py < bottom)
        return htclient;
    if (px >= w - l)
        return py < l + corner ? httopright : py > h - l - corner ? htbottomright : htright;
    if (py < l)
        return px < l + corner ? httopleft : px > w - l - corner ? httopright : httop;
    if (py >= h - l)
        return px < l + corner ? htbottomleft : px > w - l - corner ? htbottomright : htbottom;
    const uint32_t style = window->style();
    if ((style & ws_caption) == ws_caption) {
        // The order settles overlaps. The caption spans all the buttons and has to come last;
        // maximize and minimize share two columns, which go to maximize.
        static constexpr std::pair<uint32_t, uint32_t> order[] = {{part_sysmenu, htsysmenu},
                                                                  {part_close, htclose},
                                                                  {part_maximize, htmaxbutton},
                                                                  {part_minimize, htminbutton},
                                                                  {part_caption, htcaption}};
        for (const auto& [part, code] : order)
            if (holds(window->nc_buttons[part], px, py))
                return code;
    }
    if (window->menu && holds(window->nc_buttons[part_menu], px, py))
        return htmenu;
    // The frame is ruled out by now, so px at or past r is the strip between client area and
    // frame. Where both bars meet, the vertical one wins.
    if ((style & ws_vscroll) && px >= r)
        return htvscroll;
    if ((style & ws_hscroll) && py >= bottom)
        return hthscroll;
    return htnowhere;
}

void windows_process_t::press_non_client(const live_handle_t<wnd_t>& window, uint32_t hit, uint32_t lparam)
{
    if (hit == hthscroll || hit == htvscroll) {
        const handle_allocation_t<wnd_t>& bar = hit == hthscroll ? window->hscroll : window->vscroll;
        if (!bar.object())
            return;
        // The press is passed on to the bar as a client click. Each half is masked after its
        // subtraction, so a negative x cannot borrow from y: point (100, 50) with the bar's origin
        // at (90, 40) becomes 0x000A000A.
        const wintypes::point_t origin = bar.object()->client_origin();
        const uint32_t point = (((lparam >> 16) - uint32_t(origin.y)) & 0xFFFF) << 16 |
                               ((lparam - uint32_t(origin.x)) & 0xFFFF);
        send_message<false>(bar.handle(), wm_lbuttondown, 0, point);
        return;
    }
    uint32_t part = 0;
    switch (hit) {
    case htcaption: part = part_caption; break;
    case htminbutton: part = part_minimize; break;
    case htmaxbutton: part = part_maximize; break;
    case htclose: part = part_close; break;
    case htmenu: part = part_menu; break;
    default: return;
    }
    // With the capture set, route_mouse_record treats later records as client messages for this
    // window, even outside it, until track_non_client releases it. The state is set before
    // wm_ncpaint so that the repaint shows the part pressed.
    SetCapture(window.handle());
    window->pressed_button = part;
    window->nc_buttons[part].state |= pressed;
    send_message<false>(window.handle(), wm_ncpaint, 1, 0);
    // The menu command is sent at once on the press, while the caption buttons wait for the
    // release.
    if (part == part_menu)
        send_message<false>(window.handle(), wm_syscommand, sc_mousemenu, lparam);
}

void windows_process_t::track_non_client(const live_handle_t<wnd_t>& window, uint32_t msg, uint32_t lparam)
{
    const uint32_t part = window->pressed_button;
    // Part 0 means that nothing is pressed, as the parts count from 1; then all there is to do is
    // to clear a leftover hot part.
    if (part == 0) {
        if (window->hot_button != -1) {
            window->hot_button = -1;
            send_message<false>(window.handle(), wm_ncpaint, 1, 0);
        }
        return;
    }
    wnd_t::nc_button_t& tracked = window->nc_buttons[part];
    // lparam holds client coordinates, and the caption lies above the client area, so the sign
    // matters: y -15 with client[1] at 23 is window row 8.
    bool inside = holds(tracked, int16_t(lparam) + window->client[0], int16_t(lparam >> 16) + window->client[1]);
    if (msg == wm_lbuttonup) {
        ReleaseCapture();
        // Indexed by part, so the first two entries are fillers for 0 and the system menu. The
        // command is posted, not sent, so this method clears the pressed state before the command
        // is handled. A release outside the part posts nothing.
        static constexpr uint32_t commands[] = {0, 0, 0xF020, 0xF030, 0xF060};
        if (inside && part >= part_minimize && part <= part_close)
            PostMessageAW<false>(window.handle(), wm_syscommand, commands[part], lparam);
        window->pressed_button = 0;
        // Forces the test below to lift a part that is still drawn pressed.
        inside = false;
    }
    // Repaints just when the state flips, as the mouse crosses the part's edge or lets go over it,
    // not on each move.
    if (((tracked.state & pressed) != 0) != inside) {
        tracked.state ^= pressed;
        send_message<false>(window.handle(), wm_ncpaint, 1, 0);
    }
}

void windows_process_t::draw_state_text(dc_t& dc, const rect_t& rect, const zul::string_t<char16_t>& text,
                                        bool disabled, uint32_t format, rect_t& out)
{
    if (!disabled) {
        dc.draw_text(rect, text, format, out);
        return;
    }
    const uint32_t saved_color = dc.text_color, saved_mode = dc.bk_mode;
    // Etched text is a white copy one pixel right and down with the grey text over it. The first
    // pass keeps the caller's background mode; the second has to be transparent, or an opaque
    // background would wipe out the white copy.
    dc.text_color = white;
    dc.draw_text({rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1}, text, format, out);
    dc.bk_mode = transparent;
    dc.text_color = grey;
    dc.draw_text(rect, text, format, out);
    // A saved mode other than 1 or 2 comes back as transparent, and the colour comes back with its
    // top byte set to FF.
    dc.bk_mode = saved_mode == 1 || saved_mode == 2 ? saved_mode : transparent;
    dc.text_color = saved_color | 0xFF000000;
}

} // namespace windows
