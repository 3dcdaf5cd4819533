// Window device contexts: which DC a window gets and the clip region and
// origin it is given. Cache DCs cycle through the process's `dc_cache`,
// last released first out, and are never destroyed while the process runs.

#include "windows/core/windows_process.h"
#include "windows/gdi/gdirgn.h"
#include "windows/user/window.h"


namespace windows {

namespace {

constexpr uint32_t dcx_window = 0x1;
constexpr uint32_t dcx_cache = 0x2;
constexpr uint32_t dcx_clipchildren = 0x8;
constexpr uint32_t dcx_parentclip = 0x20;
constexpr uint32_t dcx_excludergn = 0x40;
constexpr uint32_t dcx_intersectrgn = 0x80;
constexpr uint32_t dcx_usestyle = 0x10000;
constexpr uint32_t dcx_nodeletergn = 0x40000;

} // namespace

// The clip region is built in a fixed order: visible region, cut to the client area, the caller's
// region, then the children. The steps work in screen coordinates, and only the origin stored at
// the end ties the DC to the window.
uint32_t windows_process_t::GetDCEx(uint32_t hWnd, uint32_t hrgnClip, uint32_t flags)
{
    const live_handle_t<wnd_t> window =
        hWnd ? lookup_as<wnd_t>(*handles, hWnd) : live_handle_t<wnd_t>(handles->desktop_window);
    if (!window)
        return 0;
    live_handle_t<dc_t> dc;
    // A window's own DC is handed out without a reset, unlike a cache DC; its clip and origin are
    // still computed anew on each call.
    if (!(flags & dcx_cache) && window->dc) {
        dc = window->dc;
    } else {
        if (!dc_cache.empty()) {
            // The DC leaves the cache while it is in use, so a second call before ReleaseDC gets a
            // different one.
            dc = std::move(dc_cache.back());
            dc_cache.pop_back();
        } else {
            dc = handles->create<dc_t>(window.handle(), false);
            if (!dc)
                return 0;
            // The table's reference keeps a cache DC for the process's life.
        }
        dc->reset();
    }
    rgn_t& clip = *dc->clip.object();
    if (flags & dcx_parentclip) {
        if (const live_handle_t<wnd_t> up = window->parent())
            clip = up->visible_region();
    } else {
        clip = window->visible_region();
    }
    const wintypes::point_t client = window->client_origin();
    // With the client origin at (10, 30) and a client area of 200 by 100, the clip is cut to the
    // edges 10, 30, 210, 130.
    if (!(flags & (dcx_window | dcx_parentclip))) {
        const wintypes::rect_t area = window->client_area();
        intersect_rect_in_place(clip, {client.x, client.y, wrap_add(client.x, area.right), wrap_add(client.y, area.bottom)});
    }
    if (hrgnClip != 1 && (flags & (dcx_excludergn | dcx_intersectrgn))) {
        if (const live_handle_t<gdirgn_t> given = lookup_as<gdirgn_t>(*handles, hrgnClip)) {
            // The caller's region is relative to the client origin, so a copy is shifted to the
            // screen and the caller's own object keeps its coordinates.
            rgn_t moved = *given.object();
            moved.offset(client.x, client.y);
            if (flags & dcx_intersectrgn)
                clip.intersect_rgn(moved);
            else
                clip.subtract_rgn(moved);
            // Unless dcx_nodeletergn is set, the call takes over the region handle and releases it
            // once used.
            if (!(flags & dcx_nodeletergn))
                given->release(given.handle());
        }
    }
    if ((flags & dcx_clipchildren) || (window->style() & ws_clipchildren)) {
        uint32_t step = 0;
        // The walk ends early once nothing is left to clip; the step limit ends it if the sibling
        // links form a cycle.
        for (live_handle_t<wnd_t> child = lookup_as<wnd_t>(*handles, window->first_child);
             child && !clip.empty() && step < handle_table_t::slot_count;
             child = lookup_as<wnd_t>(*handles, child->next_sibling), ++step)
            if (child->style() & ws_visible)
                clip.subtract_rect(outer_edges(child->rect, client));
    }
    if (flags & (dcx_window | dcx_parentclip)) {
        const wintypes::rect_t area = window->screen_rect();
        dc->origin = {area.left, area.top};
    } else {
        dc->origin = client;
    }
    return dc.handle();
}

uint32_t windows_process_t::GetDC(uint32_t hWnd)
{
    return hWnd ? GetDCEx(hWnd, 0, dcx_usestyle) : GetDCEx(0, 0, dcx_window | dcx_cache);
}

uint32_t windows_process_t::GetWindowDC(uint32_t hWnd) { return GetDCEx(hWnd, 0, dcx_window | dcx_cache); }

uint32_t windows_process_t::ReleaseDC(uint32_t, uint32_t hDC)
{
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, hDC);
    if (!dc)
        return 0;
    // Memory DCs and owned DCs still answer 1 but never enter the cache, where GetDCEx could give
    // them to another window.
    if (!dc->memory && !dc->owned) {
        dc->reset();
        dc_cache.push_back(dc);
    }
    return 1;
}

} // namespace windows
