// The user32 queries over the window tree and the geometry calls:
// GetWindow and its kin, EnumChildWindows, FindWindow(Ex), the coordinate
// conversions, the window rectangles and WindowFromPoint.

#include "windows/core/errors.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

#include <vector>

namespace windows {

namespace {

// Answers the guest's questions about the window tree and moves points and rectangles between
// window and screen coordinates. Most calls first turn a guest handle into a live window through
// the handle table; if that fails, they set the last error and return 0. Tree queries then follow
// the parent, first_child and next_sibling links, with a step limit on the loops that could
// otherwise circle forever. The coordinate calls rest on client_origin, and their points and
// rectangles are copied out of guest memory, changed and written back. Handles are compared by
// their low 16 bits, so two values that differ only in the upper half name the same window.
bool same_window(uint32_t a, uint32_t b) { return (a & 0xFFFF) == (b & 0xFFFF); }

} // namespace

// Descends from the desktop, or from the parent of `start`, one level per hit, keeping the point
// in client coordinates of the current parent. With `start` given, the first level is searched
// only from the sibling after it.
live_handle_t<wnd_t> windows_t::window_from_point(int32_t x, int32_t y, const live_handle_t<wnd_t>& start) const
{
    wintypes::point_t point{x, y};
    const live_handle_t<wnd_t> desktop = handle_table->desktop_window;
    if (!desktop)
        return {};
    live_handle_t<wnd_t> parent = desktop;
    uint32_t skip = 0;
    if (start) {
        parent = start->parent();
        if (!parent)
            return desktop;
        // Top-level windows are placed in screen coordinates, so under the desktop the point needs
        // no shift.
        const wintypes::point_t o = parent.object() == desktop.object() ? wintypes::point_t{} : parent->client_origin();
        point.x -= o.x;
        point.y -= o.y;
        skip = start.handle();
    }
    // Each step either passes over one hidden window or goes one level down; the limit ends the
    // walk if the links form a loop.
    for (uint32_t step = 0; step < handle_table_t::slot_count; ++step) {
        const live_handle_t<wnd_t> found = parent->child_from_point(point.x, point.y, skip);
        // child_from_point returns the parent itself when no child holds the point. The parent
        // must not be skipped here: the next search would then go on among the parent's own
        // siblings.
        if (!(found->style() & ws_visible) && found.object() != parent.object()) {
            skip = found.handle();
            continue;
        }
        // A disabled child gives the hit to its parent, without trying siblings beneath it, while
        // a disabled top-level window is still returned itself.
        if (found->style() & ws_disabled)
            return (found->style() & ws_child) ? parent : found;
        if (found.object() == parent.object())
            return found;
        // From the parent's client coordinates to those of the found window: with rect at (10,20)
        // and client edges starting at (2,3), the point (50,60) becomes (38,37).
        point.x -= found->rect[0] + found->client[0];
        point.y -= found->rect[1] + found->client[1];
        parent = found;
        // A new level starts at its first child again.
        skip = 0;
    }
    return parent;
}

uint32_t windows_process_t::GetWindow(uint32_t hWnd, uint32_t uCmd)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    // Null for a window without a parent; the first and last sibling queries then return 0 without
    // setting an error.
    const live_handle_t<wnd_t> up = window->parent();
    switch (uCmd) {
    case 0:
        return up ? up->first_child : 0;
    case 1:
        return up ? up->last_child().handle() : 0;
    case 2:
        return window->next_sibling;
    case 3:
        return window->previous_sibling().handle();
    case 4:
        // The field parent_or_owner holds the parent for a ws_child window, so only other windows
        // have an owner to report.
        return (window->style() & ws_child) ? 0 : window->parent_or_owner;
    case 5:
        return window->first_child;
    case 6:
        return 0;
    }
    return set_last_error(error_invalid_gw_command, 0);
}

uint32_t windows_process_t::GetParent(uint32_t hWnd)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    return window ? window->parent_or_owner : set_last_error(error_invalid_window_handle, 0);
}

// Siblings are linked from front to back, so the first child is the topmost one. A null handle
// asks about the desktop.
uint32_t windows_process_t::GetTopWindow(uint32_t hWnd)
{
    const live_handle_t<wnd_t> window =
        hWnd ? lookup_as<wnd_t>(*handles, hWnd) : live_handle_t<wnd_t>(handles->desktop_window);
    return window ? window->first_child : set_last_error(error_invalid_window_handle, 0);
}

uint32_t windows_process_t::GetDesktopWindow() { return handles->desktop_window.handle(); }

uint32_t windows_process_t::GetLastActivePopup(uint32_t hWnd) { return hWnd; }

uint32_t windows_process_t::IsChild(uint32_t hWndParent, uint32_t hWnd)
{
    live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, hWnd);
    if (!at || !lookup_as<wnd_t>(*handles, hWndParent))
        return set_last_error(error_invalid_window_handle, 0);
    // The walk starts at the parent of hWnd, so a window does not count as its own child.
    for (uint32_t step = 0; at && step < most_tree_steps; ++step) {
        const uint32_t up = at->parent_handle();
        if (up && same_window(up, hWndParent))
            return 1;
        at = lookup_as<wnd_t>(*handles, up);
    }
    return 0;
}

uint32_t windows_process_t::IsWindow(uint32_t hWnd) { return lookup_as<wnd_t>(*handles, hWnd) ? 1 : 0; }

uint32_t windows_process_t::IsIconic(uint32_t) { return 0; }

// Pre-order over the subtree with a stack of the windows whose siblings
// are still to come, rather than recursion: a guest may nest thousands of
// windows. Each window's next sibling is read after its callback and its
// subtree have run.
uint32_t windows_process_t::EnumChildWindows(uint32_t hWndParent, uint32_t lpEnumFunc, uint32_t lParam)
{
    const live_handle_t<wnd_t> parent = lookup_as<wnd_t>(*handles, hWndParent);
    if (!parent)
        return set_last_error(error_invalid_window_handle, 0);
    std::vector<live_handle_t<wnd_t>> path;
    live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, parent->first_child);
    while (at || !path.empty()) {
        if (!at) {
            // The sibling is looked up before the pop, which removes the entry it is read from.
            // For A with child A1, followed by B, the order is A, A1, B.
            at = lookup_as<wnd_t>(*handles, path.back()->next_sibling);
            path.pop_back();
            continue;
        }
        const uint32_t arguments[2] = {at.handle(), lParam};
        // A callback that returns 0 ends the whole enumeration, and the call returns 0 as well.
        if (call_guest32(lpEnumFunc, arguments, 2) == 0)
            return 0;
        if (path.size() >= handle_table_t::slot_count)
            return 1;
        path.push_back(at);
        // Read after the callback, so children it has just added to this window are visited too.
        at = lookup_as<wnd_t>(*handles, at->first_child);
    }
    return 1;
}

// No window's text is longer than all windows' texts hold together: a
// longer name is read no further and names no window, as an empty one.
template <bool wide>
zul::string_t<char16_t> windows_process_t::window_name_to_find(uint32_t address)
{
    zul::string_t<char16_t> name;
    // The limit is in characters, not bytes: 4096 bytes of text allow a name of 2048.
    if (address && !get_ustring_within<wide>(address, size_t(wnd_t::text_bytes() / sizeof(char16_t)), name))
        name.clear();
    return name;
}

template <bool wide>
uint32_t windows_process_t::FindWindowExAW(uint32_t hWndParent, uint32_t hWndChildAfter, uint32_t lpszClass,
                                           uint32_t lpszWindow)
{
    const live_handle_t<windowclass_t> wanted_class = lpszClass ? find_class<wide>(lpszClass) : live_handle_t<windowclass_t>();
    const zul::string_t<char16_t> name = window_name_to_find<wide>(lpszWindow);
    const live_handle_t<wnd_t> parent =
        hWndParent ? lookup_as<wnd_t>(*handles, hWndParent) : live_handle_t<wnd_t>(handles->desktop_window);
    if (!parent)
        return set_last_error(error_invalid_window_handle, 0);
    live_handle_t<wnd_t> at = lookup_as<wnd_t>(*handles, hWndChildAfter ? hWndChildAfter : parent->first_child);
    // The window to start from must be a direct child of the parent; a deeper descendant is
    // refused.
    if (!at || !same_window(at->parent_handle(), parent.handle()))
        return set_last_error(error_invalid_window_handle, 0);
    return find_window_from<wide>(at, wanted_class.handle(), name);
}

template <bool wide>
uint32_t windows_process_t::FindWindowAW(uint32_t lpClassName, uint32_t lpWindowName)
{
    const live_handle_t<windowclass_t> wanted_class =
        lpClassName ? find_class<wide>(lpClassName) : live_handle_t<windowclass_t>();
    const zul::string_t<char16_t> name = window_name_to_find<wide>(lpWindowName);
    const live_handle_t<wnd_t> desktop = handles->desktop_window;
    if (!desktop)
        return 0;
    // Only the desktop's direct children are searched, not the windows inside them.
    return find_window_from<wide>(lookup_as<wnd_t>(*handles, desktop->first_child), wanted_class.handle(), name);
}

// The first window from `at` on that is of the class or carries the name.
template <bool wide>
uint32_t windows_process_t::find_window_from(live_handle_t<wnd_t> at, uint32_t class_handle,
                                             const zul::string_t<char16_t>& name)
{
    for (uint32_t step = 0; at && step < handle_table_t::slot_count; ++step) {
        if (class_handle && at->class_handle == class_handle)
            return at.handle();
        // An empty name is left out of the comparison, or it would match the first window without
        // text.
        if (!name.empty() && get_window_text<wide>(at) == name)
            return at.handle();
        at = lookup_as<wnd_t>(*handles, at->next_sibling);
    }
    return 0;
}

uint32_t windows_process_t::AdjustWindowRectEx(uint32_t lpRect, uint32_t dwStyle, uint32_t bMenu, uint32_t dwExStyle)
{
    int32_t rect[4];
    read_guest(lpRect, rect, sizeof rect);
    adjust_rect_for_style(rect, dwStyle, dwExStyle, bMenu != 0, is_16bit != 0);
    write_guest(lpRect, rect, sizeof rect);
    return 1;
}

uint32_t windows_process_t::ClientToScreen(uint32_t hWnd, uint32_t lpPoint)
{
    return move_points(hWnd, lpPoint, 1);
}

uint32_t windows_process_t::ScreenToClient(uint32_t hWnd, uint32_t lpPoint)
{
    return move_points(hWnd, lpPoint, -1);
}

// Shared by both directions: sign 1 adds the client origin, -1 takes it away. With the origin at
// (104,123), client point (5,5) becomes screen point (109,128), and back.
uint32_t windows_process_t::move_points(uint32_t hwnd, uint32_t address, int32_t sign)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hwnd);
    if (!window)
        return set_last_error(error_invalid_window_handle, 0);
    const wintypes::point_t o = window->client_origin();
    int32_t point[2];
    read_guest(address, point, sizeof point);
    point[0] += sign * o.x;
    point[1] += sign * o.y;
    write_guest(address, point, sizeof point);
    return 1;
}

// Each point goes from one client area to the other by the same offset, the difference of the two
// client origins. A null handle stands for the desktop, so its side is in screen coordinates.
uint32_t windows_process_t::MapWindowPoints(uint32_t hWndFrom, uint32_t hWndTo, uint32_t lpPoints, uint32_t cPoints)
{
    const live_handle_t<wnd_t> from =
        hWndFrom ? lookup_as<wnd_t>(*handles, hWndFrom) : live_handle_t<wnd_t>(handles->desktop_window);
    const live_handle_t<wnd_t> to =
        hWndTo ? lookup_as<wnd_t>(*handles, hWndTo) : live_handle_t<wnd_t>(handles->desktop_window);
    if (!from || !to)
        return set_last_error(error_invalid_window_handle, 0);
    const wintypes::point_t a = from->client_origin(), b = to->client_origin();
    const int32_t dx = a.x - b.x, dy = a.y - b.y;
    for (uint32_t i = 0; i < cPoints; ++i) {
        int32_t point[2];
        // A point is two 32-bit integers, hence the stride of 8 bytes.
        read_guest(lpPoints + 8 * i, point, sizeof point);
        point[0] += dx;
        point[1] += dy;
        write_guest(lpPoints + 8 * i, point, sizeof point);
    }
    // Packs dy into the high word and dx into the low one. Origins (100,50) and (130,20) give dx
    // -30 and dy 30, so 001EFFE2h; without the mask the sign bits of dx would overwrite dy.
    // Windows with equal origins give 0, the same value as a failure.
    return uint32_t(dy) << 16 | (uint32_t(dx) & 0xFFFF);
}

uint32_t windows_process_t::GetClientRect(uint32_t hWnd, uint32_t lpRect)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    return window ? put_rect_reply(lpRect, window->client_area()) : set_last_error(error_invalid_window_handle, 0);
}

uint32_t windows_process_t::GetWindowRect(uint32_t hWnd, uint32_t lpRect)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    return window ? put_rect_reply(lpRect, window->screen_rect()) : set_last_error(error_invalid_window_handle, 0);
}

uint32_t windows_process_t::put_rect_reply(uint32_t address, const wintypes::rect_t& r)
{
    // The rectangle is copied as it lies in memory, so the layout of rect_t must stay the one the
    // guest expects.
    write_guest(address, &r, sizeof r);
    log(log_api, "   Returned (%d,%d)-(%d,%d)\n", r.left, r.top, r.right, r.bottom);
    return 1;
}

uint32_t windows_process_t::WindowFromPoint(uint32_t x, uint32_t y)
{
    // The coordinates arrive unsigned but may be negative, hence the casts. The empty start makes
    // the search begin at the desktop.
    return owner->window_from_point(int32_t(x), int32_t(y), {}).handle();
}

uint32_t windows_process_t::ShowOwnedPopups(uint32_t hWnd, uint32_t)
{
    return lookup_as<wnd_t>(*handles, hWnd) ? 1 : set_last_error(error_invalid_window_handle, 0);
}

// The template bodies are in this source file, so callers elsewhere can link only to the forms
// instantiated here.
template uint32_t windows_process_t::FindWindowAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::FindWindowAW<true>(uint32_t, uint32_t);
template uint32_t windows_process_t::FindWindowExAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::FindWindowExAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
