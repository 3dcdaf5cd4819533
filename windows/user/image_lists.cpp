// ImageList_Create, ImageList_Destroy, ImageList_ReplaceIcon, the drag
// calls and InitCommonControls. Dragging keeps no state and draws nothing.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/user/image_list.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t append_index = 0xFFFFFFFF;
constexpr uint32_t failed_index = 0xFFFFFFFF;

live_handle_t<imagelist_t> open_imagelist(const handle_table_t& table, uint32_t handle_value)
{
    live_handle_t<imagelist_t> list = lookup_as<imagelist_t>(table, handle_value);
    return list && list->ref_count > 0 ? list : live_handle_t<imagelist_t>();
}

} // namespace

live_handle_t<imagelist_t> windows_process_t::create_imagelist(uint32_t cx, uint32_t cy, uint32_t flags)
{
    return handles->create<imagelist_t>(cx, cy, flags);
}

void windows_process_t::imagelist_set_image(imagelist_t& list, uint32_t index, const live_handle_t<icon_t>& icon)
{
    while (list.images.size() <= index)
        list.images.emplace_back();
    list.images[index] = icon;
}

// The initial and grow counts are hints for a pixel store this list does
// not have.
uint32_t windows_process_t::ImageList_Create(uint32_t cx, uint32_t cy, uint32_t flags, uint32_t, uint32_t)
{
    return create_imagelist(cx, cy, flags).handle();
}

// Drops the creator's reference once; a control holding the list keeps it
// until it lets go, and a second Destroy cannot take that reference away.
uint32_t windows_process_t::ImageList_Destroy(uint32_t himl)
{
    const live_handle_t<imagelist_t> list = open_imagelist(*handles, himl);
    if (!list || list->destroyed)
        return 0;
    list->destroyed = true;
    handles->close(himl, imagelist_t::handle_type);
    return 1;
}

uint32_t windows_process_t::ImageList_ReplaceIcon(uint32_t himl, uint32_t i, uint32_t hicon)
{
    const live_handle_t<imagelist_t> list = open_imagelist(*handles, himl);
    const live_handle_t<icon_t> icon = lookup_as<icon_t>(*handles, hicon);
    if (!list || !icon || icon->ref_count <= 0)
        return failed_index;
    const uint32_t index = i == append_index ? list->count() : i;
    if (index >= imagelist_t::index_limit)
        return failed_index;
    imagelist_set_image(*list.object(), index, icon);
    return index;
}

uint32_t windows_process_t::ImageList_BeginDrag(uint32_t himlTrack, uint32_t iTrack, uint32_t, uint32_t)
{
    const live_handle_t<imagelist_t> list = open_imagelist(*handles, himlTrack);
    return list && iTrack < list->count() ? 1 : 0;
}

uint32_t windows_process_t::ImageList_DragEnter(uint32_t hwndLock, uint32_t, uint32_t)
{
    return lookup_as<wnd_t>(*handles, hwndLock) ? 1 : 0;
}

uint32_t windows_process_t::ImageList_DragLeave(uint32_t hwndLock)
{
    return lookup_as<wnd_t>(*handles, hwndLock) ? 1 : 0;
}

uint32_t windows_process_t::ImageList_DragMove(uint32_t, uint32_t)
{
    return 1;
}

// Declared void in comctl32: what EAX holds afterwards is what programs saw.
uint32_t windows_process_t::ImageList_EndDrag()
{
    return 1;
}

uint32_t windows_process_t::InitCommonControls()
{
    return 0;
}

} // namespace windows
