// The list view's keys, mouse and vertical scrolling. Every change of the
// selection goes through LVM_SETITEMSTATE sent to the control itself, so a
// subclass sees it and the parent gets both state notifications.

#include "windows/controls/listview_control.h"
#include "windows/core/messages.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/guest_stack_buffer.h"

namespace windows {

using namespace listview;

namespace {

// Each size is the 12-byte NMHDR plus the words passed: nine for an item activation, two for a
// key.
constexpr uint32_t nmitemactivate_size = 48, nmlvkeydown_size = 20;
constexpr uint32_t lvif_state = 8, sb_vert = 1;

} // namespace

bool listview_control_t::select_only(int32_t index)
{
    bool changed = false;
    for (int64_t i = 0;; ++i) {
        // Looked up on every round, as the message sent below can change the count or remove the
        // state.
        const listview_data_t* list = state();
        if (!list || i >= list->count())
            break;
        const uint32_t wanted = i == index ? lvis_focused | lvis_selected : 0;
        // Items already as wanted get no message, so reselecting the sole selected item returns
        // false and neither scrolls nor repaints.
        if ((list->items[size_t(i)].state() & (lvis_focused | lvis_selected)) == wanted)
            continue;
        // The state is all ones or zero, and the mask in the fifth word limits the change to focus
        // and selection.
        uint32_t lvitem[15] = {lvif_state, uint32_t(i), 0, wanted ? 0xFFFFFFFF : 0, lvis_focused | lvis_selected};
        {
            guest_stack_buffer_t buffer(*process.cpu, sizeof lvitem, lvitem, sizeof lvitem, false);
            process.listview_send(hwnd, lvm_setitemstate, uint32_t(i), buffer.address());
        }
        changed = true;
        if (i == index)
            ensure_visible(index);
    }
    return changed;
}

// Only moves the top row and the thumb; repainting is left to the caller.
void listview_control_t::ensure_visible(int32_t index)
{
    listview_data_t* list = state();
    if (list && list->ensure_visible(index, metrics().count_per_page))
        process.SetScrollPos(hwnd, sb_vert, uint32_t(list->top_index), 1);
}

uint32_t listview_control_t::key_down(uint32_t key)
{
    notify_item(lvn_keydown, {key & 0xFFFF, 0}, nmlvkeydown_size);
    // Read after the notification, whose answer is ignored, so the key acts on whatever the
    // parent's handler left.
    const listview_data_t* list = state();
    if (!list)
        return 0;
    const int32_t sel = list->selection();
    if (key == vk_return) {
        notify(nm_return);
        return 0;
    }
    if (const std::optional<int32_t> target = list->key_target(key, sel, metrics().count_per_page))
        if (select_only(*target))
            repaint();
    return 0;
}

uint32_t listview_control_t::mouse(uint32_t msg, uint32_t lparam)
{
    // The cast keeps the sign: with the mouse captured, a point left of the window arrives as
    // FFFBh and means -5.
    const int32_t x = int16_t(lparam & 0xFFFF), y = int16_t(lparam >> 16);
    int32_t info[6] = {x, y, 0, 0, 0, 0};
    int32_t hit;
    {
        // Sent as a message rather than called, so a subclass can answer it; `activate` reports
        // the item and subitem it leaves in info[3] and info[4].
        guest_stack_buffer_t buffer(*process.cpu, sizeof info, info, sizeof info, true);
        hit = int32_t(process.listview_send(hwnd, lvm_subitemhittest, 0, buffer.address()));
    }
    const auto activate = [&](uint32_t code) {
        notify_item(code, {uint32_t(info[3]), uint32_t(info[4]), 0, 0, 0, uint32_t(x), uint32_t(y), 0, 0},
                    nmitemactivate_size);
    };
    switch (msg) {
    case wm_lbuttondblclk: activate(nm_dblclk); return 0;
    case wm_rbuttondown: activate(nm_rclick); return 0;
    case wm_rbuttondblclk: activate(nm_rdblclk); return 0;
    default: break;
    }
    bool changed = false;
    if (msg == wm_lbuttondown) {
        process.SetFocus(hwnd);
        process.SetCapture(hwnd);
        activate(nm_click);
        // `hit` dates from before the click notification. A click off the items gives -1, which
        // deselects everything.
        changed = select_only(hit);
    }
    // Checking that this window holds the capture keeps a button release that follows no captured
    // press from reporting one.
    if ((msg == wm_lbuttonup || msg == wm_cancelmode) &&
        process.owner->thread_capture_window().base() == window.base()) {
        process.ReleaseCapture();
        notify(nm_releasedcapture);
    }
    if (changed)
        repaint();
    return 0;
}

uint32_t listview_control_t::vertical_scroll(uint32_t wparam)
{
    listview_data_t* list = state();
    if (!list)
        return 0;
    // The low word is the scroll code and the high word the thumb position, which therefore
    // arrives as 16 bits.
    list->top_index = list->scrolled_top(wparam & 0xFFFF, wparam >> 16, metrics().count_per_page);
    process.SetScrollPos(hwnd, sb_vert, uint32_t(list->top_index), 1);
    process.repaint_client_now(window);
    return 0;
}

} // namespace windows
