#pragma once

#include "lib/shared_budget.h"
#include "lib/string.h"
#include "windows/core/handle_base.h"
#include "windows/core/handle_table.h"
#include "windows/core/thread.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/region.h"
#include "windows/gdi/wrap_add.h"
#include "windows/user/property_list.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace windows {

class menu_t;
class directdraw_t;
class di_device_t;

// Window styles the window manager itself looks at.
constexpr uint32_t ws_popup = 0x80000000;
constexpr uint32_t ws_child = 0x40000000;
constexpr uint32_t ws_minimize = 0x20000000;
constexpr uint32_t ws_visible = 0x10000000;
constexpr uint32_t ws_disabled = 0x08000000;
constexpr uint32_t ws_clipsiblings = 0x04000000;
constexpr uint32_t ws_caption = 0x00C00000;
constexpr uint32_t ws_maximize = 0x01000000;
constexpr uint32_t ws_clipchildren = 0x02000000;
constexpr uint32_t ws_border = 0x00800000;
constexpr uint32_t ws_dlgframe = 0x00400000;
constexpr uint32_t ws_vscroll = 0x00200000;
constexpr uint32_t ws_hscroll = 0x00100000;
constexpr uint32_t ws_thickframe = 0x00040000;
constexpr uint32_t ws_ex_topmost = 0x8;
constexpr uint32_t ws_ex_noparentnotify = 0x4;

// The window-long indexes with a name of their own.
constexpr int32_t gwl_userdata = -21;
constexpr int32_t gwl_exstyle = -20;
constexpr int32_t gwl_style = -16;
constexpr int32_t gwl_id = -12;
constexpr int32_t gwl_hinstance = -6;
constexpr int32_t gwl_wndproc = -4;

// Upward walks (parents, owners) give up after this many steps: an owned
// popup made WS_CHILD keeps its owner's handle as its parent, and a handle
// reused by a later window can close the chain into a cycle.
constexpr uint32_t most_tree_steps = 4096;

// The frame thickness of a style: 0 without border bits, 1 for WS_BORDER
// alone; a 16-bit window without WS_THICKFRAME keeps only WS_BORDER's
// pixel, every other gets 4 for a thick frame paired with exactly one of
// the border bits and 3 otherwise.
constexpr int32_t frame_width(uint32_t style, bool sixteen_bit)
{
    const uint32_t s = style & (ws_border | ws_dlgframe | ws_thickframe);
    if (s == 0)
        return 0;
    if (s == ws_border)
        return 1;
    if ((style & ws_thickframe) || !sixteen_bit)
        return s == (ws_dlgframe | ws_thickframe) || s == (ws_border | ws_thickframe) ? 4 : 3;
    return (style & ws_border) ? 1 : 0;
}

// A client rectangle (left, top, right, bottom) grown to the window
// rectangle of the style: the frame on every side, the caption and the
// menu bar (19 pixels each) above.
constexpr void adjust_rect_for_style(int32_t* rect, uint32_t style, uint32_t, bool has_menu, bool sixteen_bit)
{
    const int32_t b = frame_width(style, sixteen_bit);
    const int32_t caption = (style & ws_caption) == ws_caption ? 19 : 0;
    rect[0] -= b;
    rect[1] -= b + caption + (has_menu ? 19 : 0);
    rect[2] += b;
    rect[3] += b;
}

// The edges of a window rectangle (x, y, cx, cy) on an origin, summed as
// the guest's own arithmetic sums them: a program may place and size a
// window anywhere.
inline wintypes::rect_t outer_edges(const int32_t (&rect)[4], wintypes::point_t origin = {})
{
    const int32_t left = wrap_add(origin.x, rect[0]), top = wrap_add(origin.y, rect[1]);
    return {left, top, wrap_add(left, rect[2]), wrap_add(top, rect[3])};
}

// A region meets a rectangle; a one-rectangle region, what most windows
// have on the screen, without building a new band list.
inline void intersect_rect_in_place(rgn_t& region, const wintypes::rect_t& rect)
{
    if (region.bands.size() != rgn_t::simple_size) {
        region.intersect_rect(rect);
        return;
    }
    const wintypes::rect_t own = region.bounds();
    const wintypes::rect_t both{own.left > rect.left ? own.left : rect.left, own.top > rect.top ? own.top : rect.top,
                                own.right < rect.right ? own.right : rect.right,
                                own.bottom < rect.bottom ? own.bottom : rect.bottom};
    if (both.empty())
        region.clear();
    else
        region.set_rect(both);
}

// The style rule of SetWindowLong(GWL_STYLE): a child is never a popup or
// minimised, a top-level window never minimised and never has bit 17; an
// overlapped window gets a caption, and every window that is not a child
// clips its siblings.
constexpr uint32_t normalize_style(uint32_t style)
{
    style &= (style & ws_child) ? 0x5FFFFFFF : 0xDFFDFFFF;
    if (style < ws_child)
        style |= ws_caption;
    if (!(style & ws_child))
        style |= ws_clipsiblings;
    return style;
}

// A window (handle type 13): its class's copied values, its place in the
// window tree, its longs, texts and properties, and the state of its frame.
//
// The tree: a WS_CHILD window stands in its parent's child list, any other
// in the desktop window's. Lists are singly linked through `first_child`
// and `next_sibling`, topmost first. `rect` is relative to the parent's
// client origin (the screen for a window without WS_CHILD); `client` is
// relative to the window's own corner.
//
// The longs: six standard entries (user data, extended style, style, id,
// instance, procedure), then one per started group of four extra bytes. An
// index i picks entry (i + 24) / 4 truncated toward zero, so -27 ... -21
// all reach the user data.
class wnd_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 13;
    static constexpr size_t standard_longs = 6;

    // Private state of a built-in class (dialogs, menus, controls).
    struct extra_t {
        virtual ~extra_t() = default;
    };
    // A non-client part drawn by the frame: bit 3 of `state` is pressed.
    struct nc_button_t {
        uint32_t state = 0;
        int32_t rect[4] = {0, 0, 0, 0};
    };

    // The host bytes the texts of all windows of every machine of the
    // process may hold: room for long documents in edit controls (one of
    // Windows 95 held 64 KiB), while windows given texts without end hold a
    // bounded size. The strings of list and combo boxes draw on the same
    // bytes. A creation's own text counts but is never refused, save the
    // name CreateWindowEx reserves first.
    static constexpr uint64_t text_budget = uint64_t(64) << 20;
    static zul::shared_budget_t held_texts;
    // What a text of `characters` costs a window just made.
    static constexpr uint64_t new_text_bytes(size_t characters) { return uint64_t(characters) * sizeof(char16_t); }

    // Unlinked, 100 x 100 at (0, 0), with the class's values and procedure;
    // creation gives it its style, place and parent. The text's bytes come
    // from `reserved` when given, the hold then being the window's.
    wnd_t(handle_table_t& owner, uint32_t instance, const live_handle_t<thread_t>& owner_thread,
          uint32_t window_class, const zul::string_t<char16_t>& initial_text,
          zul::shared_budget_t::hold_t* reserved = nullptr);
    ~wnd_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;
    // The last open reference went: out of the tree and off its thread.
    void close(uint32_t handle_value) override;

    const zul::string_t<char16_t>& text() const { return window_text; }
    // Replaces the text; false, the text as it was, when the texts would
    // then hold more than text_budget.
    bool set_text(zul::string_t<char16_t> new_text);
    // The host bytes each character of the text costs: its own two, and
    // more for a control that keeps a copy and a layout of it. The text
    // counts again at the new cost; false, the cost as it was, when it then
    // takes the texts past text_budget.
    bool set_text_cost(uint32_t bytes_per_character);
    // The most characters the text may have: what the budget leaves the
    // window, its own text given back, and never fewer than it has.
    size_t text_room() const;
    // The same for a window not yet made.
    static size_t new_text_room();
    // The bytes the texts of every machine of the process hold now.
    static uint64_t text_bytes();

    // The entry an index selects; null outside the longs.
    uint32_t* long_entry(int64_t index)
    {
        const int64_t entry = (index + 24) / 4;
        return entry >= 0 && entry < int64_t(longs.size()) ? &longs[size_t(entry)] : nullptr;
    }
    uint32_t get_long(int64_t index) const
    {
        const int64_t entry = (index + 24) / 4;
        return entry >= 0 && entry < int64_t(longs.size()) ? longs[size_t(entry)] : 0;
    }
    uint32_t style() const { return get_long(gwl_style); }
    uint32_t exstyle() const { return get_long(gwl_exstyle); }
    uint32_t wndproc() const { return get_long(gwl_wndproc); }

    // The tree parent: the stored parent of a WS_CHILD window, else the
    // desktop window; 0 for the desktop itself.
    uint32_t parent_handle() const
    {
        if (style() & ws_child)
            return parent_or_owner;
        return table->desktop_window.base() == this ? 0 : table->desktop_window.handle();
    }
    // The tree parent when it is a window.
    live_handle_t<wnd_t> parent() const { return lookup_as<wnd_t>(*table, parent_handle()); }
    // The window before this one in its parent's list; empty when it is
    // first or not listed.
    live_handle_t<wnd_t> previous_sibling() const;
    // Takes the window out of its parent's child list, its regions and those
    // of the siblings it clipped marked stale first. Its own links stay.
    void unlink_window();
    // Off its owner thread's window list, with no owner thread from now on.
    void detach_from_thread()
    {
        if (thread) {
            const live_handle_t<thread_t> owner_thread = thread;
            thread.reset();
            thread_t::remove_window(owner_thread->thread_windows, {handle, this});
        }
    }
    // Marks the cached visible regions stale: this window's subtree and the
    // subtrees of the lower siblings that clip it. Without `force` a window
    // already stale ends the walk there; WS_VISIBLE changes force it.
    void invalidate_visible_regions(bool force);

    // The screen position of the parent's client area; (0, 0) for a window
    // without WS_CHILD.
    wintypes::point_t parent_client_origin() const;
    // The screen position of the window's own client area.
    wintypes::point_t client_origin() const;
    // The window rectangle on the screen.
    wintypes::rect_t screen_rect() const;
    // A rectangle in the coordinates of the parent's client area, on the
    // screen.
    wintypes::rect_t parent_rect_to_screen(const wintypes::rect_t& rect) const
    {
        const wintypes::point_t o = parent_client_origin();
        return {rect.left + o.x, rect.top + o.y, rect.right + o.x, rect.bottom + o.y};
    }
    // (0, 0, client width, client height).
    wintypes::rect_t client_area() const { return {0, 0, client[2] - client[0], client[3] - client[1]}; }
    // Where the window may draw now, recomputed first when stale; the
    // stale parents are brought up to date top down.
    const rgn_t& visible_region();
    // A clip region in screen coordinates cut to the update region.
    void clip_to_update_region(rgn_t& clip) const;
    // The visible region computed afresh (a stale parent's first).
    void compute_visible_region(rgn_t& out);
    // x, y, cx, cy; the client rectangle keeps its offsets from the edges.
    void move_to(int32_t x, int32_t y);
    void set_size(int32_t cx, int32_t cy);
    void set_style(uint32_t style);
    // What turns the window rectangle into the client one, added to its
    // left, top, right and bottom: the frame on every side, the caption
    // and the menu bar (19 pixels each) above.
    std::array<int32_t, 4> nonclient_insets() const
    {
        const uint32_t s = style();
        const int32_t b = frame_width(s, (wndproc() & 0x80000000) != 0);
        return {b, b + ((s & ws_caption) == ws_caption ? 19 : 0) + (menu ? 19 : 0), -b, -b};
    }
    // The window itself without WS_CHILD, else its first ancestor without;
    // empty when the chain breaks.
    live_handle_t<wnd_t> top_level_window() const;
    live_handle_t<wnd_t> last_child() const;
    // Whether a parent up the chain has the handle's low 16 bits; every
    // top-level window descends from the desktop.
    bool is_descendant_of(uint32_t ancestor) const;
    // The first child after `start` (from the first for 0) whose rectangle
    // holds the point of this window's client coordinates; this window
    // when none does.
    live_handle_t<wnd_t> child_from_point(int32_t x, int32_t y, uint32_t start) const;
    // Whether the window stands below a WS_CHILD-less chain up to the
    // desktop: a child of the desktop itself.
    bool is_desktop_child() const
    {
        return (style() & ws_child) && parent_or_owner && table->desktop_window &&
               (parent_or_owner & 0xFFFF) == (table->desktop_window.handle() & 0xFFFF);
    }

    uint32_t class_handle;
    uint32_t class_style = 0;
    live_handle_t<thread_t> thread;
    // Its own DC (CS_OWNDC) or the class's (CS_CLASSDC); empty otherwise.
    live_handle_t<dc_t> dc;
    uint8_t wide = 0;
    live_handle_t<menu_t> menu;
    // Holds the menu (nothing for a handle that is no menu) and lays its
    // bar out.
    void set_menu(uint32_t handle);
    // The DirectDraw object whose cooperative window this is.
    live_handle_t<directdraw_t> directdraw;
    // The DirectInput keyboard and mouse whose cooperative window this is;
    // the mouse link goes first.
    live_handle_t<di_device_t> di_keyboard;
    live_handle_t<di_device_t> di_mouse;
    // 0 is the stock SYSTEM_FONT.
    uint32_t font = 0;
    // A WS_CHILD window's parent, any other window's owner.
    uint32_t parent_or_owner = 0;
    uint32_t first_child = 0;
    uint32_t next_sibling = 0;
    uint32_t icon = 0;
    uint32_t small_icon = 0;
    uint32_t cursor = 0;
    uint32_t background = 0;
    // UISF_HIDEFOCUS (1) and UISF_HIDEACCEL (2).
    uint8_t ui_state = 0;
    // A standard scroll bar in its parent's non-client area.
    uint8_t nonclient = 0;
    // Set once DestroyWindow takes the window: it is sent WM_DESTROY once,
    // and a second DestroyWindow fails as on a window gone.
    uint8_t destroying = 0;
    handle_allocation_t<wnd_t> hscroll;
    handle_allocation_t<wnd_t> vscroll;
    std::vector<uint32_t> longs;
    property_list_t props;
    std::unique_ptr<extra_t> extra;
    // x, y, cx, cy.
    int32_t rect[4] = {0, 0, 100, 100};
    // left, top, right, bottom.
    int32_t client[4] = {0, 0, 100, 100};
    uint8_t erase_pending = 1;
    // Client coordinates.
    rgn_t update_rgn;
    uint8_t visrgn_stale = 1;
    // Where the window may draw, client and frame, in screen coordinates;
    // recomputed on use while `visrgn_stale` is set.
    rgn_t visrgn;
    // 1-6 while a press tracks that part, 0 for none.
    uint32_t pressed_button = 0;
    // 1 system menu, 2 minimize, 3 maximize, 4 close, 5 caption, 6 menu bar.
    std::array<nc_button_t, 7> nc_buttons{};
    // The highlighted menu-bar item, -1 for none.
    int32_t hot_button = -1;
    // The last press delivered here, for double clicks.
    int32_t click_point[2] = {0, 0};
    uint32_t click_hit = 0;
    uint32_t click_time = 0;
    uint32_t click_message = 0;

private:
    zul::string_t<char16_t> window_text;
    uint32_t text_cost = sizeof(char16_t);
    // window_text's characters at text_cost each.
    zul::shared_budget_t::hold_t text_hold{held_texts};
};

} // namespace windows
