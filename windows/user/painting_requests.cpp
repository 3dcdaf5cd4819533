// The painting requests of user32: RedrawWindow and UpdateWindow over it,
// InvalidateRgn and GetUpdateRect.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/gdirgn.h"
#include "windows/user/window.h"

#include <vector>

namespace windows {

namespace {

// Turns a painting request into changed update regions and paint messages for a window and, where
// flags or style say so, its descendants. RedrawWindow settles on one region in client coordinates
// and walks down the tree, shifting it for each child, while redraw_one applies the flags to one
// window at a time. UpdateWindow is a fixed choice of flags. InvalidateRgn and GetUpdateRect do
// without the walk: the first goes to the invalidation code directly, the second measures the clip
// of a DC.
constexpr uint32_t rdw_invalidate = 0x1;
constexpr uint32_t rdw_internalpaint = 0x2;
constexpr uint32_t rdw_erase = 0x4;
constexpr uint32_t rdw_validate = 0x8;
constexpr uint32_t rdw_nochildren = 0x40;
constexpr uint32_t rdw_allchildren = 0x80;
constexpr uint32_t rdw_updatenow = 0x100;
constexpr uint32_t rdw_erasenow = 0x200;
constexpr uint32_t rdw_frame = 0x400;

} // namespace

uint32_t windows_process_t::RedrawWindow(uint32_t hWnd, uint32_t lprcUpdate, uint32_t hrgnUpdate, uint32_t flags)
{
    const live_handle_t<wnd_t> root =
        hWnd ? lookup_as<wnd_t>(*handles, hWnd) : live_handle_t<wnd_t>(handles->desktop_window);
    // A bad handle leaves the visibility test's error.
    if (!IsWindowVisible(root.handle()))
        return 1;
    // A region handle wins over a rectangle, and with neither the whole client area is meant. The
    // guest's region is copied, so messages handled during the walk cannot change it.
    rgn_t region;
    if (hrgnUpdate) {
        const live_handle_t<gdirgn_t> given = lookup_as<gdirgn_t>(*handles, hrgnUpdate);
        if (!given)
            return set_last_error(error_invalid_parameter, 0);
        region = *given.object();
    } else if (lprcUpdate) {
        wintypes::rect_t rect;
        read_guest(lprcUpdate, &rect, sizeof rect);
        if (!rect.empty())
            region.set_rect(rect);
    } else {
        region.set_rect(root->client_area());
    }
    // The children are served from a list, not by recursion, since a guest
    // may nest thousands of windows.
    struct pending_t {
        live_handle_t<wnd_t> window;
        rgn_t region;
    };
    std::vector<pending_t> pending;
    pending.push_back({root, std::move(region)});
    while (!pending.empty()) {
        pending_t item = std::move(pending.back());
        pending.pop_back();
        const live_handle_t<wnd_t>& window = item.window;
        if (item.window.object() != root.object() && !IsWindowVisible(window.handle()))
            continue;
        redraw_one(window, item.region, flags);
        // rdw_nochildren wins over rdw_allchildren; with neither, the walk goes below a window
        // only if it has ws_clipchildren.
        if ((flags & rdw_nochildren) || (!(flags & rdw_allchildren) && !(window->style() & ws_clipchildren)))
            continue;
        // Gathered after redraw_one, whose messages may have created, moved or destroyed children.
        // Pending windows are taken from the back, so a child's descendants are served before its
        // next sibling.
        std::vector<pending_t> children;
        uint32_t step = 0;
        for (live_handle_t<wnd_t> child = lookup_as<wnd_t>(*handles, window->first_child);
             child && step < handle_table_t::slot_count; child = lookup_as<wnd_t>(*handles, child->next_sibling), ++step) {
            rgn_t part = item.region;
            // With the child at (30, 20) and its client area 2 further in both ways, the parent's
            // point (40, 40) becomes (8, 18).
            part.offset(-(child->rect[0] + child->client[0]), -(child->rect[1] + child->client[1]));
            children.push_back({child, std::move(part)});
        }
        // First child first.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(std::move(*child));
    }
    return 1;
}

// Invalidation comes before validation, so with both flags the region ends up taken out of this
// window's update region.
void windows_process_t::redraw_one(const live_handle_t<wnd_t>& window, const rgn_t& region, uint32_t flags)
{
    if (flags & rdw_invalidate)
        invalidate_window_region(window, region, false);
    if (flags & rdw_validate)
        window->update_rgn.subtract_rgn(region);
    const uint32_t now = flags & (rdw_updatenow | rdw_erasenow);
    if ((flags & (rdw_frame | rdw_erase)) && !(window->style() & ws_child)) {
        if (calling_thread && (!window->thread || window->thread.base() != calling_thread.base())) {
            // The window's own thread does the painting, and the caller waits for it only if one
            // of the two "now" flags is set.
            send_message<false>(window.handle(), wm_syncpaint, 0, 0, now ? 0xFFFFFFFF : 0);
        } else {
            if (flags & rdw_frame) {
                // Without a "now" flag the frame message is left in the thread's mailbox and the
                // call goes on. A window with no thread has no mailbox and gets the message
                // directly.
                if (!now && window->thread)
                    window->thread->push_mailbox<false>(window.handle(), wm_ncpaint, 1, 0, 0, 0, 0, true);
                else
                    send_message<false>(window.handle(), wm_ncpaint, 1, 0);
            }
            if ((flags & rdw_erase) && now) {
                if (const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, GetDC(window.handle()))) {
                    window->clip_to_update_region(*dc->clip.object());
                    send_message<false>(window.handle(), wm_erasebkgnd, dc.handle(), 0);
                    ReleaseDC(0, dc.handle());
                }
            }
        }
    }
    // rdw_updatenow waits until WM_PAINT has been handled and wins over rdw_internalpaint, whose
    // zero timeout means no waiting.
    if (flags & rdw_updatenow)
        send_message<false>(window.handle(), wm_paint, 0, 0);
    else if (flags & rdw_internalpaint)
        send_message<false>(window.handle(), wm_paint, 0, 0, 0);
}

// With neither rdw_invalidate nor rdw_validate, the request itself alters no update region; it
// only sends messages, also to the children of ws_clipchildren windows.
uint32_t windows_process_t::UpdateWindow(uint32_t hWnd) { return RedrawWindow(hWnd, 0, 0, rdw_updatenow | rdw_erase); }

// A bad window handle counts as success here, while InvalidateRect reports an error for it; a bad
// region handle does fail.
uint32_t windows_process_t::InvalidateRgn(uint32_t hWnd, uint32_t hRgn, uint32_t bErase)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window || !IsWindowVisible(hWnd))
        return 1;
    if (!hRgn)
        return invalidate_window(window, bErase != 0);
    const live_handle_t<gdirgn_t> given = lookup_as<gdirgn_t>(*handles, hRgn);
    if (!given)
        return set_last_error(error_invalid_parameter, 0);
    return invalidate_window_region(window, *given.object(), bErase != 0);
}

// The rectangle is in client coordinates, as BeginPaint's rcPaint: the
// clip bounds less the DC's origin.
uint32_t windows_process_t::GetUpdateRect(uint32_t hWnd, uint32_t lpRect, uint32_t bErase)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, GetDC(hWnd));
    if (!dc)
        return 0;
    rgn_t& clip = *dc->clip.object();
    window->clip_to_update_region(clip);
    // An update region that lies wholly outside the DC's clip counts as nothing to update. The
    // clip is narrowed here, not the window's own region, so asking does not validate anything.
    const bool something = !clip.empty();
    if (lpRect) {
        const wintypes::rect_t r = paint_box(*dc.object());
        write_guest(lpRect, &r, sizeof r);
    }
    if (bErase && something)
        send_message<false>(hWnd, wm_erasebkgnd, dc.handle(), 0);
    ReleaseDC(0, dc.handle());
    return something ? 1 : 0;
}

} // namespace windows
