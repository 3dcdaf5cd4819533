// The window tree's geometry: where a window stands on the screen, where
// it may draw (the cached visible region) and the small walks the
// positioning code needs.

#include "windows/gdi/bitmap.h"
#include "windows/user/window.h"

#include <vector>

namespace windows {

using wintypes::point_t;
using wintypes::rect_t;

point_t wnd_t::parent_client_origin() const
{
    point_t origin;
    if (!(style() & ws_child))
        return origin;
    live_handle_t<wnd_t> up = parent();
    for (uint32_t step = 0; up && step < most_tree_steps; ++step) {
        origin.x = wrap_add(origin.x, wrap_add(up->rect[0], up->client[0]));
        origin.y = wrap_add(origin.y, wrap_add(up->rect[1], up->client[1]));
        if (!(up->style() & ws_child))
            break;
        up = up->parent();
    }
    return origin;
}

point_t wnd_t::client_origin() const
{
    const point_t o = parent_client_origin();
    return {wrap_add(wrap_add(o.x, rect[0]), client[0]), wrap_add(wrap_add(o.y, rect[1]), client[1])};
}

rect_t wnd_t::screen_rect() const
{
    return outer_edges(rect, parent_client_origin());
}

void wnd_t::move_to(int32_t x, int32_t y)
{
    rect[0] = x;
    rect[1] = y;
    invalidate_visible_regions(false);
}

// The client edges follow the size in 32-bit wrap-around, as the guest's
// own arithmetic would: a program may ask for any size, 80000000h
// included.
void wnd_t::set_size(int32_t cx, int32_t cy)
{
    client[2] = int32_t(uint32_t(client[2]) + uint32_t(cx) - uint32_t(rect[2]));
    client[3] = int32_t(uint32_t(client[3]) + uint32_t(cy) - uint32_t(rect[3]));
    rect[2] = cx;
    rect[3] = cy;
    invalidate_visible_regions(false);
}

void wnd_t::set_style(uint32_t style)
{
    uint32_t* const entry = long_entry(gwl_style);
    if (!entry)
        return;
    const bool shown_changed = ((*entry ^ style) & ws_visible) != 0;
    *entry = style;
    invalidate_visible_regions(shown_changed);
}

// The parents whose regions are stale are brought up to date from the top
// down with a list, not recursion: API calls run on small cothread stacks.
// The table holds fewer windows than the chain may have steps, so a chain
// that runs past them has closed into a cycle (a handle reused by a later
// window) and never reaches the desktop: nothing of it is on the screen.
static_assert(most_tree_steps >= handle_table_t::slot_count);

const rgn_t& wnd_t::visible_region()
{
    if (!visrgn_stale)
        return visrgn;
    std::vector<wnd_t*> chain{this};
    for (wnd_t* at = this; at->style() & ws_child;) {
        const live_handle_t<wnd_t> up = at->parent();
        if (!up || !up->visrgn_stale)
            break;
        if (chain.size() == most_tree_steps) {
            for (wnd_t* window : chain) {
                window->visrgn.clear();
                window->visrgn_stale = 0;
            }
            return visrgn;
        }
        chain.push_back(up.object());
        at = up.object();
    }
    for (auto window = chain.rbegin(); window != chain.rend(); ++window) {
        (*window)->compute_visible_region((*window)->visrgn);
        (*window)->visrgn_stale = 0;
    }
    return visrgn;
}

void wnd_t::compute_visible_region(rgn_t& out)
{
    out.clear();
    if (!(style() & ws_visible))
        return;
    const point_t o = parent_client_origin();
    const rect_t area = screen_rect();
    const bitmap_t* screen = table->desktop_bitmap.object();
    out.set_rect(area);
    intersect_rect_in_place(out, screen ? rect_t{0, 0, int32_t(screen->width()), int32_t(screen->height())} : rect_t{});
    if (style() & ws_child) {
        if (const live_handle_t<wnd_t> up = parent()) {
            out.intersect_rgn(up->visible_region());
            if (!out.empty() && !nonclient)
                intersect_rect_in_place(out, {o.x, o.y, o.x + up->client[2] - up->client[0],
                                              o.y + up->client[3] - up->client[1]});
        }
    }
    if (!(style() & ws_clipsiblings))
        return;
    const live_handle_t<wnd_t> up = parent();
    if (!up)
        return;
    uint32_t step = 0;
    for (live_handle_t<wnd_t> above = lookup_as<wnd_t>(*table, up->first_child);
         above && above.object() != this && !out.empty() && step < most_tree_steps;
         above = lookup_as<wnd_t>(*table, above->next_sibling), ++step)
        if (above->style() & ws_visible)
            out.subtract_rect(outer_edges(above->rect, o));
}

live_handle_t<wnd_t> wnd_t::top_level_window() const
{
    live_handle_t<wnd_t> at = lookup_as<wnd_t>(*table, handle);
    for (uint32_t step = 0; at && (at->style() & ws_child) && step < most_tree_steps; ++step)
        at = at->parent();
    return at && !(at->style() & ws_child) ? at : live_handle_t<wnd_t>();
}

void wnd_t::clip_to_update_region(rgn_t& clip) const
{
    rgn_t update = update_rgn;
    const point_t o = client_origin();
    update.offset(o.x, o.y);
    clip.intersect_rgn(update);
}

bool wnd_t::is_descendant_of(uint32_t ancestor) const
{
    uint32_t up = parent_handle();
    for (uint32_t step = 0; up && step < most_tree_steps; ++step) {
        if ((up & 0xFFFF) == (ancestor & 0xFFFF))
            return true;
        const live_handle_t<wnd_t> next = lookup_as<wnd_t>(*table, up);
        if (!next)
            return false;
        up = next->parent_handle();
    }
    return false;
}

live_handle_t<wnd_t> wnd_t::last_child() const
{
    live_handle_t<wnd_t> last;
    uint32_t step = 0;
    for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*table, first_child); at && step < handle_table_t::slot_count;
         at = lookup_as<wnd_t>(*table, at->next_sibling), ++step)
        last = at;
    return last;
}

live_handle_t<wnd_t> wnd_t::child_from_point(int32_t x, int32_t y, uint32_t start) const
{
    live_handle_t<wnd_t> at = lookup_as<wnd_t>(*table, first_child);
    if (const live_handle_t<wnd_t> after = lookup_as<wnd_t>(*table, start))
        at = lookup_as<wnd_t>(*table, after->next_sibling);
    for (uint32_t step = 0; at && step < handle_table_t::slot_count;
         at = lookup_as<wnd_t>(*table, at->next_sibling), ++step) {
        const rect_t edges = outer_edges(at->rect);
        if (x >= edges.left && x < edges.right && y >= edges.top && y < edges.bottom)
            return at;
    }
    return lookup_as<wnd_t>(*table, handle);
}

} // namespace windows
