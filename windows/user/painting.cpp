// Invalidation and painting: update regions grow here, frames and
// backgrounds are painted at once when windows are shown, moved or
// uncovered, and BeginPaint hands the region to the program in a DC.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/gdirgn.h"
#include "windows/user/window.h"

#include <cstring>
#include <vector>

namespace windows {

namespace {

// Turns damage to windows into update regions and then into paint messages. An update region is
// kept in its window's client coordinates; invalidate_window_region adds to it, cuts it to what is
// visible and hands parts to the children. BeginPaint shifts it to the screen, makes it the clip
// of a DC and clears it, and EndPaint gives that DC back. redraw_frame paints frame and background
// without waiting for WM_PAINT. The sends run guest code that may rearrange windows, so the
// sibling walks stop after slot_count steps.
struct paint_struct_t {
    uint32_t hdc, erase;
    wintypes::rect_t paint;
    uint32_t restore, inc_update, reserved[8];
};
// The record is copied byte for byte to and from guest memory, so the layout is fixed: two words,
// a 16-byte rectangle and ten more words make 8 + 16 + 40 = 64.
static_assert(sizeof(paint_struct_t) == 64);

wintypes::rect_t window_rect(const wnd_t& w) { return outer_edges(w.rect); }

} // namespace

// Every top-level window at once: another thread's repaints its frame on
// its own thread, unawaited, since that thread may be waiting for this one.
uint32_t windows_process_t::InvalidateRect(uint32_t hWnd, uint32_t lpRect, uint32_t bErase)
{
    if (hWnd == 0) {
        if (const live_handle_t<wnd_t> desktop = handles->desktop_window) {
            uint32_t step = 0;
            for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, desktop->first_child);
                 at && step < handle_table_t::slot_count; ++step) {
                // Read before the repaint, whose messages may destroy this window or move it among
                // its siblings.
                const live_handle_t<wnd_t> next = lookup_as<wnd_t>(*handles, at->next_sibling);
                if (IsWindowVisible(at.handle())) {
                    invalidate_window(at, bErase != 0);
                    // The region has to be marked first, since redraw_frame erases only inside it.
                    redraw_frame(at, true);
                }
                at = next;
            }
        }
        return 1;
    }
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    if (!IsWindowVisible(hWnd))
        return 1;
    if (!lpRect)
        return invalidate_window(window, bErase != 0);
    wintypes::rect_t rect;
    read_guest(lpRect, &rect, sizeof rect);
    rgn_t region;
    // An empty rectangle leaves the region empty, and the call then succeeds without marking
    // anything, not even the erase flag.
    if (!rect.empty())
        region.set_rect(rect);
    return invalidate_window_region(window, region, bErase != 0);
}

uint32_t windows_process_t::ValidateRect(uint32_t hWnd, uint32_t lpRect)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    if (!IsWindowVisible(hWnd))
        return 1;
    // A null pointer validates the whole window; either way the children's own regions stay as
    // they are.
    if (!lpRect) {
        window->update_rgn.clear();
        return 1;
    }
    wintypes::rect_t rect;
    read_guest(lpRect, &rect, sizeof rect);
    window->update_rgn.subtract_rect(rect);
    return 1;
}

uint32_t windows_process_t::invalidate_window(const live_handle_t<wnd_t>& window, bool erase)
{
    if (!window)
        return 0;
    return invalidate_window_region(window, rgn_t(window->client_area()), erase);
}

// The region goes down to the children it touches with a list of pending
// windows rather than recursion, since guests may nest thousands deep.
uint32_t windows_process_t::invalidate_window_region(const live_handle_t<wnd_t>& window, const rgn_t& region,
                                                     bool erase)
{
    // Each region is in the client coordinates of its own window, so it is shifted whenever it
    // passes to a child.
    struct pending_t {
        live_handle_t<wnd_t> window;
        rgn_t region;
        bool erase;
    };
    std::vector<pending_t> pending;
    pending.push_back({window, region, erase});
    while (!pending.empty()) {
        pending_t item = std::move(pending.back());
        pending.pop_back();
        wnd_t* const w = item.window.object();
        if (!w || item.region.empty() || !IsWindowVisible(item.window.handle()))
            continue;
        const rgn_t& visible = w->visible_region();
        if (visible.empty())
            continue;
        if (item.erase)
            w->erase_pending = 1;
        w->update_rgn.union_rgn(item.region).intersect_rect(w->client_area());
        if (w->update_rgn.empty())
            continue;
        // The visible region is in screen coordinates: with the client origin at (100, 50), the
        // screen point (130, 70) becomes (30, 20) before the two are intersected.
        rgn_t local = visible;
        const wintypes::point_t o = w->client_origin();
        local.offset(-o.x, -o.y);
        w->update_rgn.intersect_rgn(local);
        if (w->update_rgn.empty())
            continue;
        const wintypes::rect_t b = w->update_rgn.bounds();
        uint32_t step = 0;
        for (live_handle_t<wnd_t> child = lookup_as<wnd_t>(*handles, w->first_child);
             child && step < handle_table_t::slot_count; child = lookup_as<wnd_t>(*handles, child->next_sibling), ++step) {
            const wintypes::rect_t r = window_rect(*child.object());
            // Touching edges do not overlap: bounds that end at x = 50 miss a child that starts
            // there, since 50 > 50 is false.
            if (b.left < r.right && b.right > r.left && b.top < r.bottom && b.bottom > r.top) {
                rgn_t part = w->update_rgn;
                // From the parent's client coordinates to the child's: with the child's left edge
                // at 20 and its client area 3 further in, x = 30 becomes 30 - 23 = 7.
                part.offset(-(r.left + child->client[0]), -(r.top + child->client[1]));
                pending.push_back({child, std::move(part), false});
            }
        }
        // This must follow the loop above, because the children's parts are copied from this
        // region; taken out earlier, the area under them would not reach them.
        if (w->style() & ws_clipchildren) {
            step = 0;
            for (live_handle_t<wnd_t> child = lookup_as<wnd_t>(*handles, w->first_child);
                 child && !w->update_rgn.empty() && step < handle_table_t::slot_count;
                 child = lookup_as<wnd_t>(*handles, child->next_sibling), ++step)
                if (child->style() & ws_visible)
                    w->update_rgn.subtract_rect(window_rect(*child.object()));
        }
        wake_window_thread(*w);
    }
    return 1;
}

// The rectangle joins the region as it is, since BeginPaint's DC clips to
// what is visible anyway; the children keep their own regions, and the
// thread needs no wake-up for a WM_PAINT sent now.
uint32_t windows_process_t::paint_window_now(const live_handle_t<wnd_t>& window, const wintypes::rect_t& rect)
{
    if (!window || !IsWindowVisible(window.handle()))
        return 0;
    window->erase_pending = 1;
    window->update_rgn.union_rect(rect);
    return send_message<false>(window.handle(), wm_paint, 0, 0);
}

// Setting the event ends a wait such as WaitMessage's, so that the thread looks at its queue
// again. A window without a thread has nothing to wake.
void windows_process_t::wake_window_thread(const wnd_t& window)
{
    if (window.thread)
        SetEvent(window.thread->queue_event.handle());
}

// Only the window's own thread paints it: from another thread this sends WM_SYNCPAINT, with a zero
// timeout for no_wait and an endless one otherwise. With no calling thread the messages are sent
// directly.
void windows_process_t::redraw_frame(const live_handle_t<wnd_t>& window, bool no_wait)
{
    if (!window || !IsWindowVisible(window.handle()))
        return;
    if (calling_thread && (!window->thread || window->thread.base() != calling_thread.base())) {
        send_message<false>(window.handle(), wm_syncpaint, 0, 0, no_wait ? 0 : 0xFFFFFFFF);
        return;
    }
    send_message<false>(window.handle(), wm_ncpaint, 1, 0);
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, GetDC(window.handle()));
    if (!dc)
        return;
    window->clip_to_update_region(*dc->clip.object());
    const uint32_t erased = send_message<false>(window.handle(), wm_erasebkgnd, dc.handle(), 0);
    ReleaseDC(0, dc.handle());
    // If the handler returned 0 the mark stays, and BeginPaint sends WM_ERASEBKGND again.
    if (erased)
        window->erase_pending = 0;
}

// A window of another thread that the area uncovers repaints its frame on
// its own thread when it next looks; nothing waits for it, since that
// thread may be waiting for this one (whose window went away, say).
void windows_process_t::invalidate_screen_region(const rgn_t& region, uint32_t skip)
{
    const live_handle_t<wnd_t> desktop = handles->desktop_window;
    if (region.empty() || !desktop)
        return;
    // Each window takes its part out of what remains. If the region spans x 0 to 100, the first
    // window 0 to 40 and the second 20 to 70, the second gets 40 to 70 and the desktop 70 to 100.
    rgn_t remaining = region;
    uint32_t step = 0;
    for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, desktop->first_child);
         at && !remaining.empty() && step < handle_table_t::slot_count; ++step) {
        const live_handle_t<wnd_t> next = lookup_as<wnd_t>(*handles, at->next_sibling);
        // Handles are compared by their low 16 bits. The skipped window takes nothing out, so its
        // area goes on to the windows after it.
        if ((at->style() & ws_visible) && (at.handle() & 0xFFFF) != (skip & 0xFFFF)) {
            rgn_t part = remaining;
            part.intersect_rect(at->screen_rect());
            if (!part.empty()) {
                remaining.subtract_rgn(part);
                const wintypes::point_t o = at->client_origin();
                part.offset(-o.x, -o.y);
                invalidate_window_region(at, part, false);
                redraw_frame(at, true);
            }
        }
        at = next;
    }
    if (!remaining.empty()) {
        invalidate_window_region(desktop, remaining, true);
        redraw_frame(desktop, true);
    }
}

// Taking the DC's origin off the clip's bounds gives client coordinates: (110, 60, 150, 90) with
// origin (100, 50) becomes (10, 10, 50, 40).
wintypes::rect_t windows_process_t::paint_box(const dc_t& dc)
{
    const rgn_t& clip = *dc.clip.object();
    if (clip.empty())
        return {};
    const wintypes::rect_t b = clip.bounds();
    return {b.left - dc.origin.x, b.top - dc.origin.y, b.right - dc.origin.x, b.bottom - dc.origin.y};
}

uint32_t windows_process_t::BeginPaint(uint32_t hWnd, uint32_t lpPaint)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, GetDC(hWnd));
    if (!dc)
        return 0;
    // Taken before the sends below, which run guest code that may change the mark.
    const uint8_t erase = window->erase_pending;
    rgn_t& clip = *dc->clip.object();
    const wintypes::point_t o = window->client_origin();
    // Shifted in place to match the clip's screen coordinates; no shift back is needed, as the
    // region is cleared next. Clearing it before the sends keeps damage that arrives during them
    // for a later WM_PAINT.
    window->update_rgn.offset(o.x, o.y);
    clip.intersect_rgn(window->update_rgn);
    window->update_rgn.clear();
    paint_struct_t record{};
    record.hdc = dc.handle();
    record.erase = erase;
    record.paint = paint_box(*dc.object());
    write_guest(lpPaint, &record, sizeof record);
    if (window->style() & ws_child) {
        if (const live_handle_t<wnd_t> up = window->parent()) {
            const wintypes::rect_t r = window_rect(*window.object());
            if (!up->update_rgn.empty()) {
                // paint_window is the parent whose WM_PAINT was sent from here. If handling that
                // message makes this child paint, a second WM_PAINT to the parent could recurse
                // without end, so at most the background behind the child is erased.
                if (paint_window.base() == up.base()) {
                    if (up->erase_pending)
                        erase_parent_behind(window, up);
                } else {
                    live_handle_t<wnd_t> saved = std::exchange(paint_window, up);
                    send_message<false>(up.handle(), wm_paint, 0, 0);
                    paint_window = std::move(saved);
                }
            }
            up->update_rgn.subtract_rect(r);
            send_message<false>(hWnd, wm_ncpaint, 1, 0);
        }
    }
    // This comes after the parent has painted, which could otherwise cover the child's fresh
    // background.
    if (erase)
        send_message<false>(hWnd, wm_erasebkgnd, dc.handle(), 0);
    return dc.handle();
}

// While the parent paints itself first, a child's BeginPaint erases the
// parent's background under the child only.
void windows_process_t::erase_parent_behind(const live_handle_t<wnd_t>& child, const live_handle_t<wnd_t>& parent)
{
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, GetDC(parent.handle()));
    if (!dc)
        return;
    const wintypes::point_t o = parent->client_origin();
    const wintypes::rect_t r = window_rect(*child.object());
    dc->clip.object()->intersect_rect({r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y});
    parent->clip_to_update_region(*dc->clip.object());
    // The result is ignored and the parent's erase mark stays, since only the part under the child
    // was erased.
    send_message<false>(parent.handle(), wm_erasebkgnd, dc.handle(), 0);
    ReleaseDC(0, dc.handle());
}

// BeginPaint has already cleared the update region, so only the DC is left to release. It is found
// through the guest's record, which must be the one BeginPaint filled.
uint32_t windows_process_t::EndPaint(uint32_t hWnd, uint32_t lpPaint)
{
    if (!lookup_as<wnd_t>(*handles, hWnd))
        return set_last_error(error_invalid_window_handle, 0);
    paint_struct_t record;
    read_guest(lpPaint, &record, sizeof record);
    ReleaseDC(0, record.hdc);
    return 1;
}

} // namespace windows
