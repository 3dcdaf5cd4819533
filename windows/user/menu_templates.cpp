// LoadMenu and LoadMenuIndirect: the template is read whole into host
// records first (within the resource's bytes, or from guest memory with
// its faults), then the menu tree is made from them. A template of more
// than 65,536 items, or of more than the menus' budget has room for, makes
// nothing: 0 with ERROR_NOT_ENOUGH_MEMORY.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/module.h"
#include "windows/core/resource.h"
#include "windows/core/windows_process.h"
#include "windows/user/menu.h"
#include "windows/user/menu_template.h"
#include "windows/user/template_source.h"
#include "windows/user/window.h"

#include "board/system.h"

namespace windows {

namespace {

constexpr uint32_t rt_menu = 4;

// The menu of the template read: an extended one stops the machine, one
// too long makes nothing.
uint32_t template_menu(windows_process_t& process, menu_template_read_t read,
                       const std::vector<menu_template_item_t>& items)
{
    if (read == menu_template_read_t::extended)
        process.machine->fatal_error("Extended menu template");
    if (read != menu_template_read_t::items)
        return process.set_last_error(error_not_enough_memory, 0);
    return process.build_menu(items);
}

} // namespace

uint32_t windows_process_t::build_menu(const std::vector<menu_template_item_t>& items)
{
    // The open menu of each depth; a popup opens the next one.
    std::vector<live_handle_t<menu_t>> open{handles->create<menu_t>()};
    if (!open[0])
        return 0;
    const uint32_t root = open[0].handle();
    for (const menu_template_item_t& item : items) {
        open.resize(item.depth + 1);
        const live_handle_t<menu_t> target = open[item.depth];
        uint32_t id = item.id;
        if (item.flags & mf_popup) {
            open.push_back(handles->create<menu_t>());
            if (!open.back()) {
                DestroyMenu(root);
                return 0;
            }
            id = open.back().handle();
        }
        // The budget is shared with other machines, which may have taken
        // what the template's walk found.
        if (!target->append_item(item.flags, id, 0, item.text)) {
            if (item.flags & mf_popup)
                DestroyMenu(id);
            DestroyMenu(root);
            return set_last_error(error_not_enough_memory, 0);
        }
    }
    return root;
}

template <bool wide>
uint32_t windows_process_t::LoadMenuAW(uint32_t hInstance, uint32_t lpMenuName)
{
    const live_handle_t<resource_t> resource =
        find_resource<wide>(hInstance ? hInstance : main_module, rt_menu, lpMenuName, 0);
    if (!resource)
        return 0;
    const zul::safe_buffer_t data = resource->module->resource_data_span(resource->data_entry_offset);
    std::vector<menu_template_item_t> items;
    return template_menu(
        *this, read_menu_template(span_template_source_t{data}, is_16bit != 0, menu_t::budget_room(), items), items);
}

template <bool wide>
uint32_t windows_process_t::LoadMenuIndirectAW(uint32_t lpMenuTemplate)
{
    // Unmapped template bytes raise the guest's page fault.
    const auto read = [this](uint32_t at, void* field, uint32_t size) { read_guest(at, field, size); };
    std::vector<menu_template_item_t> items;
    const menu_template_read_t outcome =
        read_menu_template(guest_template_source_t<decltype(read)>{read, lpMenuTemplate}, is_16bit != 0,
                           menu_t::budget_room(), items);
    return template_menu(*this, outcome, items);
}

#define VELMOX_MENU_TEMPLATE_FORMS(W)                                                                                  \
    template uint32_t windows_process_t::LoadMenuAW<W>(uint32_t, uint32_t);                                          \
    template uint32_t windows_process_t::LoadMenuIndirectAW<W>(uint32_t);
VELMOX_MENU_TEMPLATE_FORMS(false)
VELMOX_MENU_TEMPLATE_FORMS(true)
#undef VELMOX_MENU_TEMPLATE_FORMS

} // namespace windows
