#pragma once

#include "windows/controls/listview_data.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include <cstdint>
#include <initializer_list>

namespace windows {

class dc_t;
class imagelist_t;

// One message's view of a list view window. Every notification runs guest
// code that may change the items, replace the state or destroy the window,
// so the state is looked up afresh after each one and items only by index.
class listview_control_t {
public:
    listview_control_t(windows_process_t& owner, const live_handle_t<wnd_t>& target)
        : process(owner), window(target), hwnd(target.handle())
    {
    }

    // Null once the window holds no list-view state.
    listview_data_t* state() const { return dynamic_cast<listview_data_t*>(window->extra.get()); }
    uint32_t style() const { return window->style(); }

    // Notifications to the parent: one carrying an item (NMLISTVIEW words
    // after the header: iItem, iSubItem, uNewState, uOldState, uChanged,
    // ptAction, lParam, and NMITEMACTIVATE's uKeyFlags) through
    // `listview_send`, a bare NMHDR through `send_wm_notify`. The parent's
    // answer.
    uint32_t notify_item(uint32_t code, std::initializer_list<uint32_t> words, uint32_t size);
    uint32_t notify(uint32_t code);

    // Repaints the client area at once, except while deleting all items.
    void repaint();
    // The font's height, the small image list when it holds a list, and
    // the layout they give in the current client area.
    imagelist_t* small_images() const;
    listview::layout_t metrics() const;
    // The vertical bar's range after a change; `force` repaints even when
    // the bar's visibility stays.
    void scroll_update(bool force);

    // One item's state under the mask with LVN_ITEMCHANGING (whose non-zero
    // answer keeps it) and LVN_ITEMCHANGED; index -1 sets every item at
    // once and tells only the change.
    void set_item_state(int32_t index, uint32_t new_state, uint32_t mask);
    // The item alone selected and focused (none for an index outside the
    // items) through LVM_SETITEMSTATE sent to the control; whether any item
    // was asked to change.
    bool select_only(int32_t index);
    // The top row moved to show the item, and the bar's thumb with it.
    void ensure_visible(int32_t index);

    void paint();
    // LVM_HITTEST or LVM_SUBITEMHITTEST on the guest's LVHITTESTINFO.
    uint32_t hit_test(uint32_t info, bool subitem);
    uint32_t key_down(uint32_t key);
    uint32_t mouse(uint32_t msg, uint32_t lparam);
    uint32_t vertical_scroll(uint32_t wparam);

    windows_process_t& process;
    const live_handle_t<wnd_t> window;
    const uint32_t hwnd;
};

} // namespace windows
