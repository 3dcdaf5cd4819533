// Showing, positioning and z-order: ShowWindow's core, SetWindowPos and
// the re-linking of a window among its siblings, each announced to guest
// code with WM_WINDOWPOSCHANGING/CHANGED in the order Windows sends them.

#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

#include <set>
#include <utility>
#include <vector>

namespace windows {

namespace {

constexpr int32_t wh_cbt = 5;
constexpr uint32_t hcbt_movesize = 0;
constexpr uint32_t hcbt_minmax = 1;
constexpr uint32_t swp_nosize = 0x1;
constexpr uint32_t swp_nomove = 0x2;
constexpr uint32_t swp_nozorder = 0x4;
constexpr uint32_t swp_noredraw = 0x8;
constexpr uint32_t swp_noactivate = 0x10;
constexpr uint32_t swp_framechanged = 0x20;
constexpr uint32_t swp_showwindow = 0x40;
constexpr uint32_t swp_hidewindow = 0x80;
constexpr uint32_t swp_nosendchanging = 0x400;
// After resolve_insert_after, 0 means the front of the sibling list; before it, the same 0 is
// hwnd_top, which can still resolve to a place behind the topmost windows.
constexpr uint32_t hwnd_top = 0;
constexpr uint32_t hwnd_bottom = 1;
constexpr uint32_t hwnd_topmost = 0xFFFFFFFF;
constexpr uint32_t hwnd_notopmost = 0xFFFFFFFE;

// Two 16-bit halves as a message parameter: low -1 and high 2 give 0x0002FFFF. The mask keeps the
// sign bits of a negative low half out of the high one.
uint32_t pack(int32_t low, int32_t high) { return uint32_t(high) << 16 | (uint32_t(low) & 0xFFFF); }
// Only the low 16 bits identify a window here, so handles that differ in their upper half still
// match.
bool same_window(uint32_t a, uint32_t b) { return (a & 0xFFFF) == (b & 0xFFFF); }

// This is copied byte for byte to and from guest memory, so the field order and the 4-byte fields
// are part of the message format.
struct window_pos_t {
    uint32_t hwnd, insert_after;
    int32_t x, y, cx, cy;
    uint32_t flags;
};
static_assert(sizeof(window_pos_t) == 28);

// The new style and the activation of each SW_ code below 12.
struct show_rule_t {
    // The clear bits are removed before the set bits are added.
    uint32_t set, clear;
    bool activate;
};
// Indexed directly by the command, so show_window_core must refuse 12 and above first. Command 3
// on a hidden, minimized window drops ws_minimize and adds ws_visible and ws_maximize.
constexpr show_rule_t show_rules[12] = {
    {0, ws_visible, false},
    {ws_visible, ws_minimize | ws_maximize, true},
    {ws_visible | ws_minimize, ws_maximize, true},
    {ws_visible | ws_maximize, ws_minimize, true},
    {ws_visible, ws_minimize | ws_maximize, false},
    {ws_visible, 0, true},
    {ws_minimize, ws_maximize | ws_visible, false},
    {ws_visible | ws_minimize, ws_maximize, false},
    {ws_visible, 0, false},
    {ws_visible, ws_minimize | ws_maximize, true},
    {ws_visible, ws_minimize | ws_maximize, true},
    {ws_minimize, ws_maximize | ws_visible, false},
};

} // namespace

// Turns an insert-after value into the handle of the sibling to stand behind, 0 for the front. It
// changes nothing, so it serves both to fill in messages and to do the re-linking.
uint32_t windows_process_t::resolve_insert_after(const live_handle_t<wnd_t>& window, uint32_t value)
{
    const live_handle_t<wnd_t> up = window->parent();
    if (!up)
        return 0;
    if (value == hwnd_bottom)
        return up->last_child().handle();
    if (value == hwnd_topmost)
        return 0;
    // A plain handle passes through unchecked; relink_window tests whether it really names a
    // sibling.
    if (value != hwnd_top && value != hwnd_notopmost)
        return value;
    if (value == hwnd_top && (window->exstyle() & ws_ex_topmost))
        return 0;
    // Counts on the topmost windows standing together at the front. With topmost A and B before an
    // ordinary C, the answer is B, so the window lands between B and C.
    uint32_t last_topmost = 0;
    uint32_t step = 0;
    for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, up->first_child);
         at && (at->exstyle() & ws_ex_topmost) && step < handle_table_t::slot_count;
         at = lookup_as<wnd_t>(*handles, at->next_sibling), ++step)
        last_topmost = at.handle();
    return last_topmost;
}

// The topmost bit of a window and the top-level windows it owns.
void windows_process_t::set_topmost(const live_handle_t<wnd_t>& window, bool topmost)
{
    const auto apply = [topmost](wnd_t& w) {
        // The style bit is written straight into the window's long, so no WM_STYLECHANGING or
        // WM_STYLECHANGED is sent for it.
        if (uint32_t* entry = w.long_entry(gwl_exstyle))
            *entry = topmost ? *entry | ws_ex_topmost : *entry & ~ws_ex_topmost;
        w.invalidate_visible_regions(false);
    };
    apply(*window.object());
    const live_handle_t<wnd_t> desktop = handles->desktop_window;
    if (!desktop)
        return;
    // Only windows owned directly by this one are changed; those owned by them in turn keep their
    // bit.
    uint32_t step = 0;
    for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, desktop->first_child);
         at && step < handle_table_t::slot_count; at = lookup_as<wnd_t>(*handles, at->next_sibling), ++step)
        if (!(at->style() & ws_child) && at->parent_or_owner && same_window(at->parent_or_owner, window.handle()))
            apply(*at.object());
}

// Steps the window into its new place among its siblings; the sibling it
// went after, empty for the front. False when it has no parent to stand
// under.
bool windows_process_t::relink_window(const live_handle_t<wnd_t>& window, uint32_t value,
                                      live_handle_t<wnd_t>& anchor)
{
    const live_handle_t<wnd_t> up = window->parent();
    if (!up)
        return false;
    // The old place is noted before unlinking, because it is the fallback when the requested place
    // turns out to be unusable.
    const live_handle_t<wnd_t> before = window->previous_sibling();
    // An empty previous sibling can mean either first in the list or not in it at all; the
    // first-child test tells the two apart.
    const bool listed = before || same_window(up->first_child, window.handle());
    // Unlinking comes before the place is resolved, so that hwnd_bottom or the end of the topmost
    // run cannot name the window itself.
    window->unlink_window();
    const bool top_level = !(window->style() & ws_child);
    // The topmost bit must be settled before resolve_insert_after, which reads it for hwnd_top.
    // Going to the bottom also gives up the topmost state.
    if (top_level && (value == hwnd_notopmost || value == hwnd_bottom))
        set_topmost(window, false);
    else if (top_level && value == hwnd_topmost)
        set_topmost(window, true);
    uint32_t after = resolve_insert_after(window, value);
    // An owned window may not go behind its owner. With siblings A, owner O, B and a request to
    // stand behind B, the walk meets O first and the place becomes behind A; a request for A
    // itself stops the walk earlier and stands. If the owner is first, the result is 0, the front.
    if (top_level && window->parent_or_owner && after) {
        uint32_t previous = 0;
        uint32_t step = 0;
        for (live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, up->first_child);
             at && step < handle_table_t::slot_count; at = lookup_as<wnd_t>(*handles, at->next_sibling), ++step) {
            if (same_window(at.handle(), window->parent_or_owner)) {
                after = previous;
                break;
            }
            if (same_window(at.handle(), after))
                break;
            previous = at.handle();
        }
    }
    // A value that names the window itself or no sibling under the same
    // parent leaves the window where it stood.
    anchor = lookup_as<wnd_t>(*handles, after);
    // An anchor with no previous sibling that is not the first child either is not linked in the
    // list, and a window hung behind it would be lost from the parent.
    if (after && (!anchor || anchor.object() == window.object() || anchor->parent().object() != up.object() ||
                  (!anchor->previous_sibling() && !same_window(up->first_child, anchor.handle()))))
        anchor = listed ? before : live_handle_t<wnd_t>();
    if (anchor) {
        // The window takes over the anchor's old link before that link is overwritten, or the
        // siblings behind it would drop out of the list.
        window->next_sibling = anchor->next_sibling;
        anchor->next_sibling = window.handle();
    } else {
        window->next_sibling = up->first_child;
        up->first_child = window.handle();
    }
    return true;
}

// A top-level window brings the windows it owns in front of itself, each of
// them its own, and so on down the owner chain, which a game may make as
// long as it has windows: a list of frames stands in for recursion, since
// calls run on small cothread stacks. Each window is re-linked once: only
// an owner chain closed into a cycle (a handle reused by a later window)
// would meet one again.
void windows_process_t::set_z_order(const live_handle_t<wnd_t>& window, uint32_t value)
{
    struct frame_t {
        live_handle_t<wnd_t> window;
        // The sibling the window was placed behind, 0 for the front. Owned windows are placed
        // behind the same one, which puts them in front of their owner.
        uint32_t anchor;
        // The next sibling behind the window to look at.
        live_handle_t<wnd_t> at;
        // Limits the walk to the number of handle slots, in case the sibling links never end.
        uint32_t step = 0;
    };
    std::vector<frame_t> frames;
    // Keyed by the low 16 bits, the same part of the handle that same_window compares.
    std::set<uint32_t> moved;
    // Re-links one window and opens its frame; a window that cannot be re-linked gets none. A
    // child window's frame has no sibling to look at, so it closes on the next round.
    const auto enter = [&](const live_handle_t<wnd_t>& target, uint32_t insert_after) {
        live_handle_t<wnd_t> anchor;
        if (!relink_window(target, insert_after, anchor))
            return;
        moved.insert(target.handle() & 0xFFFF);
        const bool top_level = !(target->style() & ws_child);
        frames.push_back({target, anchor.handle(),
                          top_level ? lookup_as<wnd_t>(*handles, target->next_sibling) : live_handle_t<wnd_t>()});
    };
    enter(window, value);
    while (!frames.empty()) {
        // This reference is good only until enter is called, since a new frame may move the
        // vector's storage.
        frame_t& top = frames.back();
        if (!top.at || top.step == handle_table_t::slot_count) {
            // Regions are invalidated as the frame closes, after all the windows it owns have
            // taken their places.
            top.window->invalidate_visible_regions(true);
            frames.pop_back();
            continue;
        }
        // The next sibling is fetched before the window is re-linked, because re-linking
        // overwrites its next_sibling and the walk would go on from its new place.
        const live_handle_t<wnd_t> at = std::exchange(top.at, lookup_as<wnd_t>(*handles, top.at->next_sibling));
        ++top.step;
        // With anchor A, window W and an owned P further back, W first goes behind A, then P goes
        // behind A too, which gives A, P, W.
        if (!(at->style() & ws_child) && at->parent_or_owner && same_window(at->parent_or_owner, top.window.handle()) &&
            !moved.contains(at.handle() & 0xFFFF))
            enter(at, top.anchor);
    }
}

uint32_t windows_process_t::ShowWindow(uint32_t hWnd, uint32_t nCmdShow)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    return window ? show_window_core(window, nCmdShow) : 0;
}

// Works out the new style, lets the window procedure amend the visibility through
// WM_WINDOWPOSCHANGING, and only then stores it; focus, painting and the closing messages follow
// from the stored style. Returns 1 if the window was visible before, 0 if not.
uint32_t windows_process_t::show_window_core(const live_handle_t<wnd_t>& window, uint32_t cmd)
{
    const uint32_t old_style = window->style();
    const uint32_t was_visible = (old_style & ws_visible) ? 1 : 0;
    if (cmd >= 12)
        return set_last_error(error_invalid_showwin_command, was_visible);
    const show_rule_t& rule = show_rules[cmd];
    uint32_t style = (old_style & ~rule.clear) | rule.set;
    const bool child = (old_style & ws_child) != 0;
    const bool activate = rule.activate && !child;
    const live_handle_t<wnd_t> up = window->parent();
    // A child under a hidden parent gets no position messages, since nothing changes on the
    // screen.
    const bool announce = !child || (up && IsWindowVisible(up.handle()));
    if ((style & ws_visible) == (old_style & ws_visible))
        return was_visible;
    // The hook is told of the change, but its answer does not stop it.
    if ((style ^ old_style) & (ws_minimize | ws_maximize))
        call_hook(wh_cbt, hcbt_minmax, window.handle(), cmd);
    const bool showing = (style & ws_visible) != 0;
    send_message<false>(window.handle(), wm_showwindow, showing ? 1 : 0, 0);
    // A window to be activated is announced as going to the front, any other as keeping its
    // present place.
    const uint32_t insert_after =
        activate ? 0 : resolve_insert_after(window, window->previous_sibling().handle());
    uint32_t flags = swp_nosize | swp_nomove | (child ? swp_nozorder : 0);
    flags |= showing ? swp_showwindow | (activate ? 0 : swp_noactivate) : swp_hidewindow;
    if (announce) {
        window_pos_t position{window.handle(), insert_after, 0, 0, 0, 0, flags};
        {
            // The inner scope matters: the edited record is copied back into position when the
            // block ends, and the flags are read right after.
            guest_stack_buffer_t block(*cpu, sizeof position, &position, sizeof position, true);
            send_message<false>(window.handle(), wm_windowposchanging, 0, block.address());
        }
        flags = position.flags;
        // The procedure may turn a show into a hide or the reverse; if both flags are set, showing
        // wins. If visibility then ends up as it was, the call stops with no style stored.
        if (flags & swp_showwindow)
            style |= ws_visible;
        else if (flags & swp_hidewindow)
            style &= ~ws_visible;
        if ((style & ws_visible) == (old_style & ws_visible))
            return was_visible;
    }
    window->set_style(style);
    // Taken before the hiding steps below, which may clear the active window; the later test needs
    // to know who was active before them.
    const live_handle_t<wnd_t> active_before = owner->thread_active_window();
    if (!showing) {
        // A hidden window may not keep the mouse capture, the focus or the active state of its
        // thread.
        if (const live_handle_t<thread_t> thread = window->thread) {
            if (thread->capture_window.base() == window.base())
                ReleaseCapture();
            if (thread->focus_window.base() == window.base())
                SetFocus(0);
            if (thread->active_window.base() == window.base()) {
                // Only the running thread goes through the full activation change; for another
                // thread the reference is simply dropped.
                if (thread.base() == owner->current_thread.base()) {
                    live_handle_t<wnd_t> none;
                    set_active_window(none, 0);
                } else {
                    thread->active_window.reset();
                }
            }
        }
    }
    // The closing message reports the real sibling and rectangle, where the first one carried
    // zeros under swp_nosize and swp_nomove.
    window_pos_t position{window.handle(), window->previous_sibling().handle(), window->rect[0], window->rect[1],
                          window->rect[2], window->rect[3], flags | 0x1800};
    if (!child || window->is_desktop_child()) {
        if (!showing) {
            invalidate_screen_region(rgn_t(window->screen_rect()), window.handle());
            if (active_before && active_before.base() == window.base()) {
                live_handle_t<wnd_t> none;
                set_active_window(none, 1);
            }
        } else {
            invalidate_window(window, false);
            // The flags are tested again because the procedure may have added swp_noactivate to
            // them.
            if (activate && !(flags & swp_noactivate)) {
                live_handle_t<wnd_t> target = window;
                set_active_window(target, 0);
                // Activation can change the z-order, so the sibling read earlier may be out of
                // date.
                position.insert_after = window->previous_sibling().handle();
            }
            redraw_frame(window, false);
        }
    } else if (!showing) {
        if (up)
            invalidate_window(up, true);
    } else {
        invalidate_window(window, true);
        if (up && IsWindowVisible(up.handle()))
            erase_parent_under(window, up);
    }
    if (announce) {
        guest_stack_buffer_t block(*cpu, sizeof position, &position, sizeof position, false);
        send_message<false>(window.handle(), wm_windowposchanged, 0, block.address());
    }
    if (!child) {
        // The size sent is that of the whole window rectangle: 640 by 480 packs to 0x01E00280.
        send_message<false>(window.handle(), wm_size, 0, pack(window->rect[2], window->rect[3]));
        send_message<false>(window.handle(), wm_move, 0, pack(window->rect[0], window->rect[1]));
    }
    return was_visible;
}

// The parent's background under a child just shown is erased at once and
// is no longer the parent's to paint.
void windows_process_t::erase_parent_under(const live_handle_t<wnd_t>& child, const live_handle_t<wnd_t>& parent)
{
    const live_handle_t<dc_t> dc = lookup_as<dc_t>(*handles, GetDC(parent.handle()));
    if (!dc)
        return;
    // The DC's clip is in screen coordinates, so the child's rectangle is shifted by the parent's
    // client origin; the erase then touches only the area under the child.
    dc->clip.object()->intersect_rect(outer_edges(child->rect, parent->client_origin()));
    send_message<false>(parent.handle(), wm_erasebkgnd, dc.handle(), 0);
    // The update region is relative to the parent's client area, as the child's rectangle is, so
    // no shift is applied here.
    parent->update_rgn.subtract_rect(outer_edges(child->rect));
    ReleaseDC(0, dc.handle());
}

// The request passes through the window procedure and then the hook, either of which may change
// it, before the window is touched. After that come style, z-order, size and place, then painting
// and activation, and last WM_WINDOWPOSCHANGED. Returns 0 for a handle that is no window or when
// the hook refuses.
uint32_t windows_process_t::SetWindowPos(uint32_t hWnd, uint32_t hWndInsertAfter, uint32_t X, uint32_t Y,
                                         uint32_t cx, uint32_t cy, uint32_t uFlags)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return 0;
    // A copy from before any message is sent; the change tests and the uncovered area at the end
    // are both measured against it.
    const int32_t old_rect[4] = {window->rect[0], window->rect[1], window->rect[2], window->rect[3]};
    const uint32_t p0 = window->previous_sibling().handle();
    const live_handle_t<wnd_t> active = calling_thread ? calling_thread->active_window : live_handle_t<wnd_t>();
    const bool is_active = active && active.base() == window.base();
    const uint32_t old_style = window->style();
    const bool was_visible = (old_style & ws_visible) != 0;
    const uint32_t insert = (uFlags & swp_noactivate)                  ? hWndInsertAfter
                            : is_active && (uFlags & swp_nozorder) ? hWndInsertAfter
                                                                   : hwnd_top;
    const uint32_t resolved = resolve_insert_after(window, insert);
    window_pos_t position{window.handle(), resolved, int32_t(X), int32_t(Y), int32_t(cx), int32_t(cy), uFlags};
    if (!(uFlags & swp_nosendchanging)) {
        guest_stack_buffer_t block(*cpu, sizeof position, &position, sizeof position, true);
        send_message<false>(window.handle(), wm_windowposchanging, 0, block.address());
    }
    // Both tests read position by reference, so calling them again after a procedure or hook has
    // edited it gives the new answer.
    const auto moved_now = [&] {
        return !(position.flags & swp_nomove) && (position.x != old_rect[0] || position.y != old_rect[1]);
    };
    const auto sized_now = [&] {
        return !(position.flags & swp_nosize) && (position.cx != old_rect[2] || position.cy != old_rect[3]);
    };
    const bool z_requested = !(position.flags & swp_nozorder);
    // The hook is asked only about a real move or resize, and receives edges, not a size. A 100 by
    // 50 window moved to (30, 40) is offered as 30, 40, 130, 90; if the hook makes the right edge
    // 150, the width becomes 120. Parts ruled out by swp_nomove or swp_nosize stay ruled out.
    if ((moved_now() || sized_now()) && calling_thread && !calling_thread->hook_chain(wh_cbt)->empty()) {
        int32_t r[4] = {moved_now() ? position.x : old_rect[0], moved_now() ? position.y : old_rect[1], 0, 0};
        r[2] = r[0] + (sized_now() ? position.cx : old_rect[2]);
        r[3] = r[1] + (sized_now() ? position.cy : old_rect[3]);
        guest_stack_buffer_t block(*cpu, sizeof r, r, sizeof r, true);
        if (call_hook(wh_cbt, hcbt_movesize, window.handle(), block.address()))
            return 0;
        // The block is still alive here and has not yet been copied back, so the edited edges are
        // read from guest memory directly.
        read_guest(block.address(), r, sizeof r);
        position.x = r[0];
        position.y = r[1];
        position.cx = r[2] - r[0];
        position.cy = r[3] - r[1];
    }
    const bool activate = !(position.flags & swp_noactivate) && !(old_style & ws_child);
    // A window about to become active goes to the front, whatever place the procedure chose.
    if (activate && !is_active)
        position.insert_after = 0;
    const bool moved = moved_now(), sized = sized_now();
    // The flags are corrected to what really happens, so that WM_WINDOWPOSCHANGED does not report
    // a move or resize to the same values.
    if (!moved)
        position.flags |= swp_nomove;
    if (!sized)
        position.flags |= swp_nosize;
    const bool show = (position.flags & swp_showwindow) && !was_visible;
    const bool hide = (position.flags & swp_hidewindow) && was_visible;
    if (show)
        window->set_style(old_style | ws_visible);
    else if (hide)
        window->set_style(old_style & ~ws_visible);
    // The band values reach the re-linking as given, so that it can set or
    // clear the topmost state; a procedure's own choice replaces them.
    // A band change re-links even a window that keeps its place.
    const bool band_change = position.insert_after == resolved && (insert == hwnd_topmost || insert == hwnd_notopmost);
    // An untouched record passes on the original value, not the resolved one: hwnd_topmost
    // resolves to 0, and a 0 would be read as hwnd_top and leave the topmost bit unset. A window
    // already behind the wanted sibling is not re-linked.
    if (z_requested && (position.insert_after != p0 || band_change))
        set_z_order(window, position.insert_after == resolved ? insert : position.insert_after);
    if (sized)
        window->set_size(position.cx, position.cy);
    if (moved)
        window->move_to(position.x, position.y);
    const bool changed = moved || sized || (position.flags & swp_framechanged) || show;
    // Taken from the caller's flags, so a window procedure cannot switch redrawing on or off.
    const bool redraw = !(uFlags & swp_noredraw);
    if (changed && redraw)
        invalidate_window(window, true);
    if (activate) {
        live_handle_t<wnd_t> target = window;
        set_active_window(target, 0);
    } else if (is_active && hide) {
        live_handle_t<wnd_t> none;
        set_active_window(none, 1);
    }
    // The client rectangle is derived from the new window rectangle, so this must follow set_size
    // and move_to.
    if (sized || (position.flags & swp_framechanged))
        calc_client_rect(window, outer_edges(window->rect));
    // A child that moved or changed size is told so only when its top-level window is the active
    // one.
    if ((old_style & ws_child) && (moved || sized)) {
        const live_handle_t<wnd_t> top = window->top_level_window();
        const live_handle_t<wnd_t> foreground_active = owner->thread_active_window();
        if (top && foreground_active && top.base() == foreground_active.base())
            send_message<false>(window.handle(), wm_childactivate, 0, 0);
    }
    if (redraw && was_visible) {
        // What the window no longer covers must be repainted by what lies behind. Moving a 100
        // wide window 20 to the right leaves a strip 20 wide at its old left edge; a window now
        // hidden leaves its whole old rectangle.
        rgn_t uncovered(outer_edges(old_rect));
        if (window->style() & ws_visible)
            uncovered.subtract_rect(outer_edges(window->rect));
        const bool top_level = !(old_style & ws_child) || window->is_desktop_child();
        if (top_level) {
            // The rectangles are relative to the parent's client area, so a top-level window's
            // region is shifted to the screen, while a child's goes to its parent unshifted.
            const wintypes::point_t o = window->parent_client_origin();
            uncovered.offset(o.x, o.y);
            invalidate_screen_region(uncovered, window.handle());
        } else if (const live_handle_t<wnd_t> up = window->parent()) {
            invalidate_window_region(up, uncovered, true);
        }
    }
    if (changed && redraw && !(old_style & ws_child))
        redraw_frame(window, false);
    if (changed || hide) {
        guest_stack_buffer_t block(*cpu, sizeof position, &position, sizeof position, false);
        send_message<false>(window.handle(), wm_windowposchanged, 0, block.address());
    }
    return 1;
}

uint32_t windows_process_t::MoveWindow(uint32_t hWnd, uint32_t X, uint32_t Y, uint32_t nWidth, uint32_t nHeight,
                                       uint32_t bRepaint)
{
    // The insert-after value of 0 has no effect on the order here, because swp_nozorder keeps the
    // window in place.
    return SetWindowPos(hWnd, 0, X, Y, nWidth, nHeight, swp_nozorder | swp_noactivate | (bRepaint ? 0 : swp_noredraw));
}

uint32_t windows_process_t::BringWindowToTop(uint32_t hWnd)
{
    // Without swp_noactivate, this also activates a window that is not a child.
    return SetWindowPos(hWnd, hwnd_top, 0, 0, 0, 0, swp_nomove | swp_nosize);
}

} // namespace windows
