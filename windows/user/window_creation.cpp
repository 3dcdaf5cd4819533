// Window creation and destruction: the message sequences of
// CreateWindowEx and DestroyWindow, the size exchanges creation makes
// (WM_GETMINMAXINFO, WM_NCCALCSIZE) and the standard scroll bars.

#include "board/system.h"
#include "windows/core/cp1252.h"
#include "windows/core/errors.h"
#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

#include <algorithm>
#include <vector>

namespace windows {

namespace {

// Compared as unsigned, hence the casts of x and width in create_window.
constexpr uint32_t cw_usedefault = 0x80000000;
constexpr int32_t wh_cbt = 5;
constexpr uint32_t hcbt_createwnd = 3;
constexpr uint32_t hcbt_destroywnd = 4;
constexpr uint32_t sbs_vert = 1;
constexpr uint32_t bar_thickness = 16;

// Builds an lParam or wParam of two 16-bit halves. The mask keeps a negative low half from
// spilling into the high one: pack(-1, 2) is 0x0002FFFF.
uint32_t pack(int32_t low, int32_t high) { return uint32_t(high) << 16 | (uint32_t(low) & 0xFFFF); }

// CREATESTRUCT as the guest sees it: twelve 32-bit fields, with height before width and y before
// x. The order matters, since the struct is copied to guest memory byte for byte and read back
// after the hook.
struct create_struct_t {
    uint32_t params, instance, menu, parent;
    int32_t cy, cx, y, x;
    uint32_t style, name, class_name, exstyle;
};
static_assert(sizeof(create_struct_t) == 48);

// MINMAXINFO: five points of two 32-bit values, each x or width first.
struct minmax_info_t {
    int32_t reserved[2], max_size[2], max_position[2], min_track[2], max_track[2];
};
static_assert(sizeof(minmax_info_t) == 40);

} // namespace

// Checks the arguments, makes the window hidden, then lets the guest take part in a fixed order:
// the CBT hook, WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, and showing last. An
// empty handle means failure. Failures up to WM_NCCREATE remove the window without destroy
// messages; a refused WM_CREATE goes through DestroyWindow.
template <bool wide>
live_handle_t<wnd_t> windows_process_t::create_window(uint32_t style, uint32_t exstyle, uint32_t class_name,
                                                      const zul::string_t<char16_t>& name, int32_t x, int32_t y,
                                                      int32_t width, int32_t height, uint32_t parent_handle,
                                                      uint32_t menu, uint32_t instance, uint32_t parameter,
                                                      zul::shared_budget_t::hold_t* name_hold)
{
    const live_handle_t<windowclass_t> window_class = find_class<wide>(class_name);
    if (!window_class) {
        set_last_error(error_cannot_find_wnd_class, 0);
        return {};
    }
    style = normalize_style(style);
    // The first window after the desktop never starts minimised or
    // maximised.
    if (handles->find_next(wnd_t::handle_type, handles->find_next(wnd_t::handle_type, 0, true), true) == 0)
        style &= ~(ws_maximize | ws_minimize);
    const bool child = (style & ws_child) != 0;
    // A default x decides y too: x = CW_USEDEFAULT with y = 50 gives 100, 100 for a top-level
    // window and 0, 0 for a child.
    if (uint32_t(x) == cw_usedefault)
        x = y = child ? 0 : 100;
    // Must follow the position, which it uses: on a display 640 wide, a child at x = 40 gets a
    // width of 600. A top-level window gets 0 by 0, which apply_min_max_info later raises if the
    // style has a caption or thick frame. The height passed is ignored here.
    if (uint32_t(width) == cw_usedefault) {
        width = child ? int32_t(owner->display_mode.width) - x : 0;
        height = child ? int32_t(owner->display_mode.height) - y : 0;
    }
    const live_handle_t<wnd_t> parent = lookup_as<wnd_t>(*handles, parent_handle);
    // A parent of 0 is fine for a top-level window, but a handle that names no window fails for
    // either kind. These checks precede the creation, so there is nothing to undo.
    if (parent_handle && !parent) {
        set_last_error(error_invalid_window_handle, 0);
        return {};
    }
    if (child && !parent) {
        set_last_error(error_tlw_with_wschild, 0);
        return {};
    }

    const live_handle_t<wnd_t> window =
        handles->create<wnd_t>(instance, calling_thread, window_class.handle(), name, name_hold);
    if (!window)
        return {};
    // Without a calling thread the window goes on no thread's list.
    if (calling_thread)
        calling_thread->thread_windows.push_back(window);
    window->move_to(x, y);
    window->set_size(width, height);
    // WS_VISIBLE is held back so that the window counts as hidden during the creation messages;
    // the local style keeps the bit for the show at the end.
    window->set_style(style & ~ws_visible);
    if (uint32_t* entry = window->long_entry(gwl_exstyle))
        *entry = exstyle;
    window->invalidate_visible_regions(false);
    // For a child the menu argument is its control id and goes to the GWL_ID entry, not to
    // set_menu.
    if (child) {
        window->parent_or_owner = parent.handle();
        if (uint32_t* entry = window->long_entry(gwl_id))
            *entry = menu;
        set_z_order(window, 1);
    } else {
        // The owner is always a top-level window: given a button inside a dialog as parent, the
        // new window is owned by the dialog. DestroyWindow finds owned windows by this field.
        const live_handle_t<wnd_t> top = parent ? parent->top_level_window() : live_handle_t<wnd_t>();
        window->parent_or_owner = top.handle();
        // Without a menu of its own the window shows a fresh copy of its
        // class's.
        const uint32_t class_menu =
            menu || !window_class->menu_name
                ? 0
                : (window_class->unicode ? LoadMenuAW<true>(window_class->instance, window_class->menu_name)
                                         : LoadMenuAW<false>(window_class->instance, window_class->menu_name));
        // A menu passed by the caller wins; class_menu is loaded only when there is none, so no
        // copy is left unused.
        window->set_menu(menu ? menu : class_menu);
        set_z_order(window, 0);
    }

    // The creation messages go out in their ANSI form for both widths, so the title is converted
    // to code page 1252, with '?' for what it lacks. The extra element is the terminator.
    std::vector<char> ansi_name(name.size() + 1, 0);
    for (size_t i = 0; i < name.size(); ++i)
        ansi_name[i] = char(unicode_to_cp1252(name[i], '?'));
    // Both guest blocks live until the function returns, which keeps the pointers in CREATESTRUCT
    // valid through WM_CREATE.
    guest_stack_buffer_t name_block(*cpu, uint32_t(ansi_name.size()), ansi_name.data(), uint32_t(ansi_name.size()),
                                    false);
    create_struct_t record{parameter, window->get_long(gwl_hinstance), child ? 0u : menu, window->parent_handle(),
                           height, width, y, x, window->style(), name_block.address(), class_name, exstyle};
    guest_stack_buffer_t record_block(*cpu, sizeof record, &record, sizeof record, false);
    if (calling_thread && !calling_thread->hook_chain(wh_cbt)->empty()) {
        const live_handle_t<wnd_t> above = window->previous_sibling();
        // CBT_CREATEWND: the CREATESTRUCT pointer and the window to be placed after. The hook may
        // change both.
        uint32_t cbt[2] = {record_block.address(), above.handle()};
        guest_stack_buffer_t cbt_block(*cpu, sizeof cbt, cbt, sizeof cbt, true);
        const uint32_t answer = call_hook(wh_cbt, hcbt_createwnd, window.handle(), cbt_block.address());
        read_guest(cbt_block.address(), cbt, sizeof cbt);
        // Only position and size are taken from the hook's edits below. The guest block itself is
        // not rewritten, so WM_NCCREATE and WM_CREATE see whatever the hook left there.
        read_guest(record_block.address(), &record, sizeof record);
        // A nonzero answer forbids the window. No message of its own has been sent yet, so it is
        // removed directly, leaving its thread's list before the handle closes.
        if (answer) {
            window->detach_from_thread();
            handles->close(window.handle(), wnd_t::handle_type);
            return {};
        }
        // Compares the low 16 bits only, since the guest may hand back a handle without its
        // process bits; an unchanged answer leaves the order alone.
        if ((cbt[1] & 0xFFFF) != (above.handle() & 0xFFFF))
            set_z_order(window, cbt[1]);
        window->move_to(record.x, record.y);
        window->set_size(record.cx, record.cy);
    }
    apply_min_max_info(window);
    // Zero cancels the creation. The scroll bars are not made until calc_client_rect, so there are
    // none to drop here.
    if (send_message<false>(window.handle(), wm_nccreate, 0, record_block.address()) == 0) {
        window->detach_from_thread();
        handles->close(window.handle(), wnd_t::handle_type);
        return {};
    }
    calc_client_rect(window, outer_edges(window->rect));
    // An answer of -1 refuses the window, but it has seen WM_NCCREATE by now, so it gets the full
    // destroy sequence.
    if (send_message<false>(window.handle(), wm_create, 0, record_block.address()) == 0xFFFFFFFF) {
        DestroyWindow(window.handle());
        return {};
    }
    if (child) {
        // Entries 2 and 3 of rect are width and height, not edges; entries 0 and 1 are the
        // position.
        send_message<false>(window.handle(), wm_size, 0, pack(window->rect[2], window->rect[3]));
        send_message<false>(window.handle(), wm_move, 0, pack(window->rect[0], window->rect[1]));
        // The low word names the event and the high word the child's id: id 5 gives 0x00050001 for
        // WM_CREATE.
        notify_parents(window, menu << 16 | wm_create, window.handle());
    }
    // Tests the style asked for, as the window's own still lacks the bit.
    if (style & ws_visible)
        show_window_core(window, 1);
    return window;
}

template <bool wide>
uint32_t windows_process_t::CreateWindowExAW(uint32_t dwExStyle, uint32_t lpClassName, uint32_t lpWindowName,
                                             uint32_t dwStyle, uint32_t X, uint32_t Y, uint32_t nWidth,
                                             uint32_t nHeight, uint32_t hWndParent, uint32_t hMenu,
                                             uint32_t hInstance, uint32_t lpParam)
{
    // A name the window texts have no room for fails the creation as memory
    // running out would. Its bytes are taken before the window is made, so
    // that creations of other machines at once cannot pass the bound with it.
    zul::string_t<char16_t> name;
    // A null title skips the budget and leaves the name empty. Otherwise the text is read within
    // the room left and then its bytes are reserved; either step failing ends the call before a
    // window exists.
    zul::shared_budget_t::hold_t name_hold(wnd_t::held_texts);
    if (lpWindowName && !(get_ustring_within<wide>(lpWindowName, wnd_t::new_text_room(), name) &&
                          name_hold.resize(wnd_t::new_text_bytes(name.size()))))
        return set_last_error(error_not_enough_memory, 0);
    return create_window<wide>(dwStyle, dwExStyle, lpClassName, name, int32_t(X), int32_t(Y), int32_t(nWidth),
                               int32_t(nHeight), hWndParent, hMenu, hInstance, lpParam, &name_hold)
        .handle();
}

int32_t windows_process_t::window_frame_width(const wnd_t& window)
{
    return frame_width(window.style(), (window.wndproc() & 0x80000000) != 0);
}

// Fills in the defaults, lets the window change them through WM_GETMINMAXINFO, and returns the
// message's result. The caller's info must have room for ten values.
uint32_t windows_process_t::get_min_max_info(const live_handle_t<wnd_t>& window, int32_t* info)
{
    const int32_t b = window_frame_width(*window.object());
    const int32_t w = int32_t(owner->display_mode.width), h = int32_t(owner->display_mode.height);
    // With a 640x480 display and a frame of 4, the maximised size is 648x488 at -4, -4, so the
    // frame lies just off screen; tracking runs from 112x27 to 652x492.
    minmax_info_t record{{0, 0}, {w + 2 * b, h + 2 * b}, {-b, -b}, {112, 27}, {w + 12, h + 12}};
    uint32_t result;
    {
        // The inner scope matters: the guest's changes are back in record once the block ends,
        // before the copy below.
        guest_stack_buffer_t block(*cpu, sizeof record, &record, sizeof record, true);
        result = send_message<false>(window.handle(), wm_getminmaxinfo, 0, block.address());
    }
    std::memcpy(info, &record, sizeof record);
    return result;
}

void windows_process_t::apply_min_max_info(const live_handle_t<wnd_t>& window)
{
    const uint32_t style = window->style();
    // WS_CAPTION is two bits, so it is compared whole: a plain border has one of them and does not
    // count. Windows with neither a caption nor a thick frame keep the size they asked for and get
    // no message.
    if ((style & ws_caption) != ws_caption && !(style & ws_thickframe))
        return;
    minmax_info_t info;
    get_min_max_info(window, &info.reserved[0]);
    if (style & ws_maximize) {
        window->move_to(info.max_position[0], info.max_position[1]);
        window->set_size(info.max_size[0], info.max_size[1]);
    } else {
        // On a 640 wide display with default limits, a width of 50 becomes 112 and 2000 becomes
        // 652. The maximum is applied last, so it wins if the guest sets it below the minimum.
        window->set_size(std::min(std::max(window->rect[2], info.min_track[0]), info.max_track[0]),
                         std::min(std::max(window->rect[3], info.min_track[1]), info.max_track[1]));
    }
    window->invalidate_visible_regions(false);
}

// Asks the window for its client area through WM_NCCALCSIZE; with wParam 0 the block is a single
// rectangle that the handler shrinks in place. Outer edges 100, 100, 300, 250 answered by 104,
// 123, 296, 246 store client edges 4, 23, 196, 146, all relative to the outer top left corner.
void windows_process_t::calc_client_rect(const live_handle_t<wnd_t>& window, const wintypes::rect_t& area)
{
    int32_t rect[4] = {area.left, area.top, area.right, area.bottom};
    {
        guest_stack_buffer_t block(*cpu, sizeof rect, rect, sizeof rect, true);
        send_message<false>(window.handle(), wm_nccalcsize, 0, block.address());
    }
    // The edges may have wrapped around: the client edges are their
    // differences in the same 32-bit arithmetic.
    const auto from = [](int32_t edge, int32_t origin) { return int32_t(uint32_t(edge) - uint32_t(origin)); };
    window->client[0] = from(rect[0], area.left);
    window->client[1] = from(rect[1], area.top);
    window->client[2] = from(rect[2], area.left);
    window->client[3] = from(rect[3], area.top);
    window->invalidate_visible_regions(false);
    // The bars lie along the client edges, so they are placed only after these are stored.
    update_scroll_bars(window);
}

// Brings the two standard bars in line with the style: a bar is made when first needed, moved when
// the client area changes, and hidden when its style bit goes.
void windows_process_t::update_scroll_bars(const live_handle_t<wnd_t>& window)
{
    const uint32_t style = window->style();
    const wintypes::rect_t area = window->client_area();
    const int32_t cw = area.right, ch = area.bottom;
    struct bar_t {
        handle_allocation_t<wnd_t>& slot;
        uint32_t bit, create_style;
        int32_t place[4];
    };
    // The bars sit just outside the client area, and with both present each stops 16 short of the
    // corner. A 200x100 client gives the horizontal bar 0, 100 with size 184x16 and the vertical
    // one 200, 0 with size 16x84.
    const bar_t bars[2] = {
        {window->hscroll, ws_hscroll, ws_child, {0, ch, (style & ws_vscroll) ? cw - 16 : cw, 16}},
        {window->vscroll, ws_vscroll, ws_child | sbs_vert, {cw, 0, 16, (style & ws_hscroll) ? ch - 16 : ch}},
    };
    for (const bar_t& bar : bars) {
        live_handle_t<wnd_t> held = bar.slot.holder();
        if (!(style & bar.bit)) {
            // The bar is hidden, not destroyed, so setting the style bit again reuses it.
            if (held && (held->style() & ws_visible)) {
                held->set_style(held->style() & ~ws_visible);
                invalidate_window(held, true);
            }
            continue;
        }
        if (!held)
            held = create_scroll_bar(bar.create_style, window);
        if (!held)
            continue;
        // A visible bar already in place is skipped, which spares it a repaint and a message on
        // every recalculation.
        const bool shown = (held->style() & ws_visible) != 0;
        if (shown && held->rect[0] == bar.place[0] && held->rect[1] == bar.place[1] &&
            held->rect[2] == bar.place[2] && held->rect[3] == bar.place[3])
            continue;
        held->move_to(bar.place[0], bar.place[1]);
        held->set_size(bar.place[2], bar.place[3]);
        held->set_style(held->style() | ws_visible);
        invalidate_window(held, true);
        // A WINDOWPOS: window, insert-after, x, y, width, height and flags, where 4 is
        // SWP_NOZORDER.
        uint32_t position[7] = {held.handle(), 0, uint32_t(bar.place[0]), uint32_t(bar.place[1]),
                                uint32_t(bar.place[2]), uint32_t(bar.place[3]), 4};
        guest_stack_buffer_t block(*cpu, sizeof position, position, sizeof position, false);
        send_message<false>(held.handle(), wm_windowposchanged, 0, block.address());
    }
}

// Makes a bar without create_window, so neither the CBT hook nor the size messages run for it.
// Gives an empty handle if no class named scrollbar is registered or the window cannot be made.
live_handle_t<wnd_t> windows_process_t::create_scroll_bar(uint32_t style, const live_handle_t<wnd_t>& parent)
{
    const live_handle_t<windowclass_t> bar_class = find_class_by_name(u"scrollbar");
    if (!bar_class)
        return {};
    const live_handle_t<wnd_t> bar =
        handles->create<wnd_t>(main_module, parent->thread, bar_class.handle(), zul::string_t<char16_t>());
    if (!bar)
        return {};
    // The slot is filled before any message goes out, so an update started from one of them finds
    // the bar instead of making a second.
    if (style & sbs_vert)
        parent->vscroll = bar;
    else
        parent->hscroll = bar;
    bar->release(bar.handle());
    // The bar joins the thread of its parent, which need not be the calling one.
    if (parent->thread)
        parent->thread->thread_windows.push_back(bar);
    // A provisional square; update_scroll_bars gives the bar its real place and makes it visible.
    bar->move_to(0, 0);
    bar->set_size(bar_thickness, bar_thickness);
    bar->set_style(style);
    if (uint32_t* entry = bar->long_entry(gwl_exstyle))
        *entry = 0;
    if (style & ws_child) {
        bar->parent_or_owner = parent.handle();
        bar->nonclient = 1;
    }
    create_struct_t record{};
    guest_stack_buffer_t block(*cpu, sizeof record, &record, sizeof record, false);
    // Both messages carry an all-zero CREATESTRUCT, and their answers cannot cancel the bar.
    send_message<false>(bar.handle(), wm_nccreate, 0, block.address());
    send_message<false>(bar.handle(), wm_create, 0, block.address());
    return bar;
}

// The checks and the hook that open a destroy; the window is marked as
// being destroyed from here on, so that a second DestroyWindow from its
// messages (or its hook) fails as one of a window gone, and sends nothing.
bool windows_process_t::begin_destroy(const live_handle_t<wnd_t>& window)
{
    if (!window || !window->thread || window->destroying)
        return set_last_error(error_invalid_window_handle, 0);
    // While the process is stopping, a window of another thread may be destroyed too.
    if (window->thread.base() != calling_thread.base() && !stopping)
        return set_last_error(error_window_of_other_thread, 0);
    window->destroying = 1;
    // A nonzero answer vetoes the destroy; the mark is taken back so that a later attempt can
    // succeed.
    if (call_hook(wh_cbt, hcbt_destroywnd, window.handle(), 0)) {
        window->destroying = 0;
        return false;
    }
    return true;
}

// A top-level window first destroys the windows it owns of its thread,
// each of them its own first, and so on down the owner chain, which a game
// may make as long as it has windows: a list of frames stands in for
// recursion, since calls run on small cothread stacks. Each window of the
// chain is entered once, being marked from then on.
uint32_t windows_process_t::DestroyWindow(uint32_t hWnd)
{
    struct frame_t {
        live_handle_t<wnd_t> window;
        // The handle-table position of the last window looked at.
        uint32_t at = 0;
    };
    // If A owns B and B owns C, the frames grow to A, B, C and are finished as C, B, A. The result
    // returned is therefore that of the window asked for, which is popped last.
    std::vector<frame_t> frames;
    const live_handle_t<wnd_t> root = lookup_as<wnd_t>(*handles, hWnd);
    if (!begin_destroy(root))
        return 0;
    frames.push_back({root});
    uint32_t result = 0;
    while (!frames.empty()) {
        frame_t& top = frames.back();
        // Copied out of the frame, because the pop below destroys the frame while the window is
        // still needed.
        const live_handle_t<wnd_t> window = top.window;
        // Children own nothing and go straight to their end. For the others each pass looks at one
        // more window handle and remembers the position, so the scan resumes after an owned window
        // is gone; 0 means the table is done.
        if (!(window->style() & ws_child) &&
            (top.at = handles->find_next(wnd_t::handle_type, top.at, true)) != 0) {
            const live_handle_t<wnd_t> owned = lookup_as<wnd_t>(*handles, top.at);
            if (!owned || (owned->style() & ws_child) || owned->parent_or_owner != window.handle())
                continue;
            // A window of another thread, or of none, only loses its owner and lives on. One of
            // this thread whose hook vetoes the destroy is passed over.
            if (owned->thread.base() != calling_thread.base() || !owned->thread)
                owned->parent_or_owner = 0;
            else if (begin_destroy(owned))
                frames.push_back({owned});
            continue;
        }
        frames.pop_back();
        result = end_destroy(window);
    }
    return result;
}

// What follows the owned windows: the window's own messages, its children,
// and its removal; 1 when the window is gone, 0 when it vanished on the way.
uint32_t windows_process_t::end_destroy(const live_handle_t<wnd_t>& window)
{
    if (window->style() & ws_visible)
        show_window_core(window, 0);
    // Same form as at creation: id 5 gives 0x00050002 for WM_DESTROY.
    notify_parents(window, window->get_long(gwl_id) << 16 | wm_destroy, window.handle());
    destroy_subtree(window);
    // The handlers called above can run any guest code, so the window is looked up again before
    // finish_destroy relies on its thread.
    if (!lookup_as<wnd_t>(*handles, window.handle()) || !window->thread)
        return 0;
    finish_destroy(window);
    return 1;
}

// WM_DESTROY down the tree before any child is taken, WM_NCDESTROY back up
// after the last: the children of each window go front to back. A list of
// frames stands in for recursion, since a guest may nest thousands of
// windows and calls run on small cothread stacks.
void windows_process_t::destroy_subtree(const live_handle_t<wnd_t>& root)
{
    // A destroyed child is unlinked, so first_child moves on by itself. One that had to be left
    // stays first, and stuck_child keeps the loop from taking it again for ever.
    struct frame_t {
        live_handle_t<wnd_t> window;
        uint32_t stuck_child = 0;
    };
    std::vector<frame_t> frames;
    // With children A and B under the root and C under A, WM_DESTROY reaches root, A, C;
    // WM_NCDESTROY reaches C, A; then B gets both, and the root its WM_NCDESTROY last.
    send_message<false>(root.handle(), wm_destroy, 0, 0);
    frames.push_back({root});
    while (!frames.empty()) {
        frame_t& top = frames.back();
        const live_handle_t<wnd_t> window = top.window;
        const live_handle_t<wnd_t> child = window->thread ? lookup_as<wnd_t>(*handles, window->first_child)
                                                          : live_handle_t<wnd_t>();
        if (child && child.handle() != top.stuck_child) {
            // Once the process is stopping, every child is handled here, whichever thread it
            // belongs to.
            const bool here = stopping || (child->thread && child->thread.base() == calling_thread.base());
            if (!here) {
                // The owner thread destroys it from its mailbox; the sender
                // waits. A child it could not take is left to its close.
                top.stuck_child = child.handle();
                send_message<false>(child.handle(), wm_destroy, 0, 0);
                continue;
            }
            // A child being destroyed already (a call of its own outside
            // this one) is left to that call.
            if (!child->thread || child->destroying) {
                top.stuck_child = child.handle();
                continue;
            }
            // Marked before the hook runs, as in begin_destroy, so that a DestroyWindow from the
            // hook fails; a veto unmarks the child and leaves it.
            child->destroying = 1;
            if (call_hook(wh_cbt, hcbt_destroywnd, child.handle(), 0)) {
                child->destroying = 0;
                top.stuck_child = child.handle();
                continue;
            }
            if (child->style() & ws_visible)
                show_window_core(child, 0);
            notify_parents(child, child->get_long(gwl_id) << 16 | wm_destroy, child.handle());
            send_message<false>(child.handle(), wm_destroy, 0, 0);
            // Pushed after its own WM_DESTROY, so the next pass starts on its children before its
            // siblings.
            frames.push_back({child});
            continue;
        }
        frames.pop_back();
        // The bars are let go through their slots before WM_NCDESTROY is sent, not by the walk
        // over first_child.
        window->hscroll.reset();
        window->vscroll.reset();
        send_message<false>(window.handle(), wm_ncdestroy, 0, 0);
        // The handler may already have removed the window, hence the lookup. If so it is at least
        // unlinked, so that the parent's loop gets past it. The root is left to end_destroy.
        if (window.object() != root.object() && lookup_as<wnd_t>(*handles, window.handle()) && window->thread)
            finish_destroy(window);
        else if (window.object() != root.object())
            window->unlink_window();
    }
}

// Removes what still refers to the window, then the window itself, sending no destroy messages.
// The window must have a thread, which the callers check first.
void windows_process_t::finish_destroy(const live_handle_t<wnd_t>& window)
{
    // Taken first, since the window is detached from the thread before the end.
    const live_handle_t<thread_t> thread = window->thread;
    // Timers and messages may hold the handle with or without its process bits, so only the low 16
    // bits are compared.
    const uint32_t low = window.handle() & 0xFFFF;
    std::erase_if(thread->timers, [low](const thread_timer_t& t) { return (t.hwnd & 0xFFFF) == low; });
    if (window->menu)
        DestroyMenu(window->menu.handle());
    window->unlink_window();
    // The parent's list no longer reaches it; a later unlink must not cut
    // the list at a stale link.
    if (thread->capture_window.base() == window.base())
        thread->capture_window.reset();
    if (thread->focus_window.base() == window.base())
        thread->focus_window.reset();
    // Drops what was queued for the window, so that its messages cannot reach a later window with
    // the same low handle bits.
    for (std::deque<message_t>* queue : {&thread->posted_queue, &thread->input_queue})
        std::erase_if(*queue, [low](const message_t& m) { return (m.hwnd & 0xFFFF) == low; });
    window->detach_from_thread();
    // The handle closes last, once the thread no longer lists, focuses or queues for the window.
    handles->close(window.handle(), wnd_t::handle_type);
}

// Takes a window away without the hook or the WM_DESTROY and WM_NCDESTROY messages. One without a
// thread has no timers, queues or focus to clear, so closing its handle is enough.
void windows_process_t::abandon_window(const live_handle_t<wnd_t>& window)
{
    window->hscroll.reset();
    window->vscroll.reset();
    if (window->thread)
        finish_destroy(window);
    else
        handles->close(window.handle(), wnd_t::handle_type);
}

// Both widths are instantiated here because the template bodies are visible only in this .cpp.
#define VELMOX_WINDOW_CREATION(W)                                                                                  \
    template live_handle_t<wnd_t> windows_process_t::create_window<W>(                                            \
        uint32_t, uint32_t, uint32_t, const zul::string_t<char16_t>&, int32_t, int32_t, int32_t, int32_t, uint32_t, \
        uint32_t, uint32_t, uint32_t, zul::shared_budget_t::hold_t*);                                              \
    template uint32_t windows_process_t::CreateWindowExAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,    \
                                                             uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,    \
                                                             uint32_t, uint32_t);
VELMOX_WINDOW_CREATION(false)
VELMOX_WINDOW_CREATION(true)
#undef VELMOX_WINDOW_CREATION

} // namespace windows
